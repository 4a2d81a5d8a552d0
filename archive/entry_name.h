// Entry names: the path of an entry's file relative to the folder it is extracted into,
// with "\" between folder names.
#pragma once

#include <string>
#include <string_view>

namespace aqx {

// The longest name the name table holds (the installer reads names into 256 bytes).
inline constexpr std::size_t kMaxEntryName = 255;

// Why a name may not be written under a target folder, or empty when it may. Refused: an
// empty name, an absolute one, one with a drive (any ":"), one with a ".." step, and one
// holding a NUL byte (the file system would see a shorter name than the one checked).
std::string UnsafeNameReason(std::string_view name);

}  // namespace aqx
