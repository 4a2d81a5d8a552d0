// The archive format keeps no file modes, so what an installed file is decides its
// permissions: a program (an ELF header or a "#!" line at its start) gets execute
// permission wherever it is readable; anything else keeps what it was given.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace aqx {

// Bytes of a file's start that tell whether it is a program.
inline constexpr std::size_t kProgramHeadSize = 4;

inline bool IsProgramHead(std::string_view head) {
    return head.substr(0, 4) == "\177ELF" || head.substr(0, 2) == "#!";
}

// mode with execute permission wherever it grants reading.
inline mode_t WithExecute(mode_t mode) {
    return mode | ((mode & 0444) >> 2);
}

// Makes the file at hostPath executable when it is a program (never following a symlink).
// True when it is one and now executable.
bool MarkExecutableIfProgram(const std::string& hostPath);

}  // namespace aqx
