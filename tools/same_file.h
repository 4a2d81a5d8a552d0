// Whether two paths a user gave are one file, so that a command never writes over its input.
#pragma once

#include <optional>
#include <string>

// The host path of a user's path (a host path, or a Windows one on a mapped drive), found
// as the file calls find it: whatever its case.
std::optional<std::string> HostPathOf(const std::string& path);

// Whether a and b are one existing regular file, however they name it: the same name, names
// that differ in case, a symlink or a hard link (the device and inode decide, not names).
bool IsSameFile(const std::string& a, const std::string& b);

// Why a command refuses to write output when it is input: names both when they differ.
std::string SameFileRefusal(const std::string& input, const std::string& output);
