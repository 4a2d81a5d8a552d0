// Opening names below a held folder without ever following a symlink.
//
// Every file the installation writes, replaces or removes is reached from a folder it holds
// open, by plain names, so a symlink planted anywhere below that folder (as a folder on the
// way or as the file itself) is met, not followed. The kernel does it in one step where it
// can (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS); elsewhere each name is opened
// on its own with O_NOFOLLOW.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string_view>

namespace aqx {

// Opens relative, plain names joined by "/" (never "." or ".."), below the open folder.
// flags are openat's; O_NOFOLLOW and O_CLOEXEC are added. Returns the descriptor, or -1 with
// errno set: ELOOP when a symlink stands on the way or at the end.
int OpenBeneath(int folder, std::string_view relative, int flags, mode_t mode = 0);

// The same, name by name with O_NOFOLLOW: the way taken where openat2 is missing.
int OpenBeneathNameByName(int folder, std::string_view relative, int flags, mode_t mode = 0);

// The folder relative names below folder, opened for listing and for *at calls.
inline int OpenFolderBeneath(int folder, std::string_view relative) {
    return OpenBeneath(folder, relative, O_RDONLY | O_DIRECTORY);
}

}  // namespace aqx
