// Fuzz inputs as files: the archive classes read files by path, so each input is written
// to one temporary file per process and target, rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace aqx::fuzz {

inline std::string WriteInputFile(const char* target, const std::string& bytes) {
    const std::string path =
        std::string("/tmp/aqx-") + target + "-" + std::to_string(::getpid()) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        __builtin_trap();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

inline std::string Dword(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

}  // namespace aqx::fuzz
