// Windows paths on a Linux host.
//
// The system speaks Windows paths ("C:\Program Files\App"). At the boundary they map to
// host paths through a drive map: Z: is the host root "/", C: is the folder named by
// AQX_DRIVE_C (by default $XDG_DATA_HOME/PRODUCT/drive_c, product.h), and any other letter X: is
// the folder named by AQX_DRIVE_X when that is set. A host path such as "/opt/app" is taken as
// Z:\opt\app. Existing names are found whatever their case, as on Windows; names that do
// not exist yet keep the case given. "." and ".." are resolved before mapping and never
// climb above a drive's root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/win32.h"

namespace aqx {

// The host folder a drive letter stands for, or nullopt for an unmapped drive.
std::optional<std::string> DriveRoot(char letter);

// The absolute, normalised Windows form of path ("C:\Dir\Name", "C:\" for a root),
// resolved against the current folder; nullopt for an unmapped drive or a UNC path.
std::optional<std::string> FullWindowsPath(std::string_view path);

// The host path of a Windows path, found without regard to case; nullopt when the path
// cannot be mapped.
std::optional<std::string> ToHostPath(std::string_view windowsPath);

// The Windows path of an absolute host path, under the drive whose root holds it most
// closely (Z: for anything outside the other drives).
std::string ToWindowsPath(std::string_view hostPath);

// The Windows path of a path as a user types it: a Windows path ("C:\Apps", "\Apps"), a
// host path ("/opt/app", on the drive whose folder holds it most closely), "~" or "~/apps"
// in the home folder, or a path relative to the current folder. nullopt when it names no
// place on this machine (an unmapped drive, "~" without a home).
std::optional<std::string> TypedPathToWindows(std::string_view typed);

// Windows wildcard match without regard to case: "*" and "?", "*.*" matches every name,
// a pattern ending in "." matches only names without a dot, "name.*" also matches "name".
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The parts of a path as the C library's _splitpath gives them: drive ("C:"), folder with
// its leading and trailing separator, file title, extension with its dot.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string title;
    std::string extension;
};
PathParts SplitPath(std::string_view path);

// The host path of the running program's file, as it was when the program started (a
// program that removes itself still knows it): /proc/self/exe, or where /proc is not
// mounted (a chroot), the path the kernel started it by, made absolute. Empty if unknown.
const std::string& ProgramFile();

// For tests: the path GetModuleFileNameA reports instead of the running binary's (an empty
// path restores the real one), so a test can stand an installer in a distribution folder.
void SetModulePathOverride(std::string windowsPath);

// Free bytes for an unprivileged user on the drive that holds path; nullopt if unknown.
std::optional<std::uint64_t> FreeDiskBytes(std::string_view windowsPath);

}  // namespace aqx

// Win32 and C run-time calls over the drive map.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
DWORD GetTempPathA(DWORD size, LPSTR buffer);
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters);
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The current drive: 1 for A:, 3 for C:, 26 for Z:.
int _getdrive();
int _mkdir(const char* path);
int _chdir(const char* path);

// find-first/find-next: entries of one folder that match a wildcard, in the order of their
// names without regard to case (as NTFS lists them). Returns -1 (errno ENOENT) when nothing
// matches or the folder cannot be read.
inline constexpr unsigned _A_NORMAL = 0x00;
inline constexpr unsigned _A_RDONLY = 0x01;
inline constexpr unsigned _A_SUBDIR = 0x10;
struct _finddata_t {
    unsigned attrib;
    std::int64_t time_create;
    std::int64_t time_access;
    std::int64_t time_write;
    std::uint64_t size;
    char name[260];
};
std::intptr_t _findfirst(const char* filespec, _finddata_t* data);
int _findnext(std::intptr_t handle, _finddata_t* data);
int _findclose(std::intptr_t handle);

class CString;

// The folder of the running program with a trailing backslash; for the installer, the
// distribution folder (a bundle's too: its program's path runs through the bundle).
void GetSourceFolder(CString& out);
