/*
 * Maps Windows paths onto the host file system. Each drive letter has a host root: Z: is "/", C:
 * defaults to a folder under the XDG data home, and other letters come from AQX_DRIVE_ variables.
 * Names below a root are matched to host entries without regard to case. Parse splits a Windows
 * path into a drive and a list of names, filling in the current folder for relative paths.
 * ToHostPath resolves those names on disk, and ToWindowsPath goes back by picking the longest
 * drive root that contains a host path. The Win32 and C runtime functions below, covering folders,
 * temporary files, attributes, free space and wildcard searches, rest on these conversions, and
 * _findfirst handles live in a map guarded by a mutex.
 */
#include "platform/core/path.h"

#include "platform/core/bundle.h"
#include "platform/core/cstring.h"
#include "platform/core/product.h"
#include "platform/core/xdg.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace aqx {
namespace {

bool IsSeparator(char ch) {
    return ch == '\\' || ch == '/';
}
bool LessNoCase(const std::string& a, const std::string& b) {
    // Sorts search results by comparing byte by byte after AsciiLower, so "a" sorts before "B".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return AsciiLower(x) < AsciiLower(y);
    });
}

// A Windows path taken apart: the drive letter and the folder names below its root.
struct ParsedPath {
    // Z is the default drive, and Parse keeps it for host paths that start with '/'.
    char drive = 'Z';
    std::vector<std::string> names;
};

void AppendNames(std::string_view text, std::vector<std::string>& names) {
    std::size_t start = 0;
    // The loop runs while start <= size so that the text after the last separator is taken too.
    // Doubled separators and "." are skipped, and ".." drops one name but never climbs above the
    // root: "a\b\..\c" gives [a, c].
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        std::string_view name = text.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        start = end + 1;
    }
}

std::string FormatWindowsPath(const ParsedPath& path) {
    // Writes the drive and a colon, then "\name" for each name; a drive root on its own becomes
    // "C:\".
    std::string text{path.drive, ':'};
    for (const auto& name : path.names)
        text += "\\" + name;
    if (path.names.empty())
        text += '\\';
    return text;
}

std::string HostCurrentFolder() {
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    // Falls back to "/" when the current folder cannot be read.
    return error ? std::string("/") : current.string();
}

ParsedPath CurrentFolder() {
    ParsedPath current;
    std::string windows = ToWindowsPath(HostCurrentFolder());
    // ToWindowsPath always returns at least a drive, a colon and a backslash, so index 0 and
    // substr(2) are in range.
    current.drive = windows[0];
    AppendNames(std::string_view(windows).substr(2), current.names);
    return current;
}

std::optional<ParsedPath> Parse(std::string_view path) {
    if (path.empty())
        return std::nullopt;
    ParsedPath parsed;
    // A leading '/' marks a host path, mapped name for name onto Z:. "/tmp/x" becomes Z: with
    // [tmp, x] even when that host path lies inside another drive's root.
    if (path[0] == '/') {
        // A host path as a user types it: the same path on Z:.
        AppendNames(path, parsed.names);
        return parsed;
    }
    // Paths that start with two separators, as UNC paths do, are refused.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return std::nullopt;

    std::string_view rest = path;
    bool hasDrive =
        path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    if (hasDrive) {
        parsed.drive = AsciiUpper(path[0]);
        rest = path.substr(2);
        // A letter with no root, such as D: with no AQX_DRIVE_D set, makes the path unusable. The
        // call to DriveRoot here also creates that drive's root folder on first use.
        if (!DriveRoot(parsed.drive))
            return std::nullopt;
    }
    bool absolute = !rest.empty() && IsSeparator(rest[0]);
    // The current folder only matters to a path without a drive or relative to its drive.
    if (!hasDrive || !absolute) {
        ParsedPath current = CurrentFolder();
        if (!hasDrive)
            parsed.drive = current.drive;
        // Only one current folder is known, so a relative path on another drive starts at that
        // drive's root: "D:x" with the current folder on C: gives D:\x.
        if (!absolute && parsed.drive == current.drive)
            parsed.names = current.names;
    }
    AppendNames(rest, parsed.names);
    return parsed;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
    // folder must not be empty. A root of "/" is joined without doubling the slash.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name in folder that equals name without regard to case, preferring the exact one.
std::optional<std::string> FindNameNoCase(const std::string& folder, const std::string& name) {
    struct stat info;
    // The exact spelling is tried first with lstat, so a symbolic link counts as present even when
    // its target is missing.
    if (::lstat(JoinHost(folder, name).c_str(), &info) == 0)
        return name;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = ::readdir(dir)) {
        std::string candidate = entry->d_name;
        // Among several matches that differ only in case, the one smallest in byte order wins, so
        // the result does not depend on the order readdir returns.
        if (EqualsNoCase(candidate, name) && (!best || candidate < *best))
            best = candidate;
    }
    ::closedir(dir);
    return best;
}

std::string MakeAbsolute(std::string folder) {
    // Strips trailing slashes, keeping a lone "/", and resolves a relative folder against the
    // current folder; ".." parts stay as they are.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder[0] != '/')
        folder = JoinHost(HostCurrentFolder(), folder);
    return folder;
}

void EnsureFolder(const std::string& host) {
    static std::mutex mutex;
    static std::set<std::string> made;
    std::lock_guard lock(mutex);
    // Each host folder is created at most once per process. Errors from create_directories are
    // ignored, and a folder whose creation failed is not tried again.
    if (made.insert(host).second) {
        std::error_code ignored;
        std::filesystem::create_directories(host, ignored);
    }
}

}  // namespace

// Letters are matched without regard to case, and anything outside A to Z has no root.
std::optional<std::string> DriveRoot(char letter) {
    letter = AsciiUpper(letter);
    if (letter < 'A' || letter > 'Z')
        return std::nullopt;
    if (letter == 'Z')
        return std::string("/");
    // AQX_DRIVE_ followed by the letter gives the root for any letter but Z; a relative value is
    // resolved against the current folder.
    std::string variable = std::string("AQX_DRIVE_") + letter;
    const char* configured = std::getenv(variable.c_str());
    std::string root;
    if (configured && *configured) {
        root = MakeAbsolute(configured);
    } else if (letter == 'C') {
        std::string data = XdgDataHome();
        if (data.empty())
            return std::nullopt;  // no home to hold it: never a shared folder instead
        // When no value is configured, C: becomes the data home plus "/<product>/drive_c", and
        // every other letter has no root.
        root = data + "/" + ProductName() + "/drive_c";
    } else {
        return std::nullopt;
    }
    // A drive is always there, as on Windows: its root is made on first use. Nothing is made
    // inside it before an installation starts, so a user who leaves early leaves no trace.
    EnsureFolder(root);
    return root;
}

std::optional<std::string> FullWindowsPath(std::string_view path) {
    auto parsed = Parse(path);
    if (!parsed)
        return std::nullopt;
    return FormatWindowsPath(*parsed);
}

std::optional<std::string> ToHostPath(std::string_view windowsPath) {
    auto parsed = Parse(windowsPath);
    if (!parsed)
        return std::nullopt;
    auto root = DriveRoot(parsed->drive);
    if (!root)
        return std::nullopt;
    std::string host = *root;
    // Mostly the name is spelled as it is on disk, or only its last part is new: one or two
    // status calls then decide it instead of one per folder of the path.
    if (!parsed->names.empty()) {
        // parent joins every name but the last, spelled as given. If that folder exists, only the
        // last name needs a lookup that ignores case, and a last name not found there keeps its
        // given spelling, as for a file about to be made.
        std::string parent = host;
        for (std::size_t i = 0; i + 1 < parsed->names.size(); ++i)
            parent = JoinHost(parent, parsed->names[i]);
        std::string exact = JoinHost(parent, parsed->names.back());
        struct stat info;
        if (::lstat(exact.c_str(), &info) == 0)
            return exact;
        if (::lstat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            auto found = FindNameNoCase(parent, parsed->names.back());
            return JoinHost(parent, found ? *found : parsed->names.back());
        }
    }
    // This path is taken when the parent does not exist as spelled. Each name is looked up from
    // the root down without regard to case; once one is missing, the rest are appended as given,
    // since nothing can exist below a missing folder.
    bool resolving = true;
    for (const auto& name : parsed->names) {
        if (resolving) {
            auto found = FindNameNoCase(host, name);
            resolving = found.has_value();
            host = JoinHost(host, found ? *found : name);
        } else {
            host = JoinHost(host, name);
        }
    }
    return host;
}

std::string ToWindowsPath(std::string_view hostPath) {
    // ".." resolved on the host path first: it may leave a drive's folder, which the names
    // under the drive alone could not show.
    std::string host =
        std::filesystem::path(MakeAbsolute(std::string(hostPath))).lexically_normal().string();
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    // Z: with root "/" is the default. bestLength starts at 1, the size of that root, so only
    // longer roots compete with it.
    char bestDrive = 'Z';
    std::size_t bestLength = 1;
    // Only C: and letters that have an AQX_DRIVE_ variable are tried. DriveRoot may create the
    // root folder of each letter it is asked about.
    for (char letter = 'A'; letter < 'Z'; ++letter) {
        std::string variable = std::string("AQX_DRIVE_") + letter;
        if (letter != 'C' && !std::getenv(variable.c_str()))
            continue;
        auto root = DriveRoot(letter);
        if (!root || root->size() <= bestLength)
            continue;
        bool inside = host == *root || (host.compare(0, root->size(), *root) == 0 &&
                                        (root->back() == '/' || host[root->size()] == '/'));
        if (inside) {
            bestDrive = letter;
            bestLength = root->size();
        }
    }
    ParsedPath parsed;
    parsed.drive = bestDrive;
    // For a drive, the root part of the path is cut off before splitting; for Z: the whole path is
    // kept.
    AppendNames(std::string_view(host).substr(bestDrive == 'Z' ? 0 : bestLength), parsed.names);
    return FormatWindowsPath(parsed);
}

std::optional<std::string> TypedPathToWindows(std::string_view typed) {
    std::string text(typed);
    // "~" on its own, or "~/" at the start, is replaced by the home folder; "~user" is not
    // expanded.
    if (text == "~" || text.starts_with("~/")) {
        auto home = HomeFolder();
        if (!home)
            return std::nullopt;
        text = *home + text.substr(1);
    }
    // A single leading '/' marks a host path, which goes through ToWindowsPath and may therefore
    // land on a drive such as C:. Anything else, including "//", is parsed as a Windows path, and
    // Parse refuses a doubled separator.
    if (text.starts_with('/') && !text.starts_with("//"))
        return ToWindowsPath(text);
    return FullWindowsPath(text);
}

namespace {

// "*" and "?" over names already lower-cased; iterative, with one backtrack point.
bool Glob(std::string_view pattern, std::string_view name) {
    // starP and starN record the last '*' and the name position it was last tried at. On a
    // mismatch, the '*' takes one more character and matching resumes after it. For "*.txt"
    // against "a.b.txt", the star grows until ".txt" lines up with the end of the name.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern may match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    // "." and ".." match only the patterns "*", "*.*" and "*.".
    if (name == "." || name == "..")
        return pattern == "*" || pattern == "*.*" || pattern == "*.";
    std::string p = LowerCopy(pattern), n = LowerCopy(name);
    // Both sides are lower-cased, so case is ignored. "*" and "*.*" then match every name, even
    // one without a dot.
    if (p == "*" || p == "*.*")
        return true;
    bool hasDot = n.find('.') != std::string::npos;
    // A pattern ending in '.' matches only names without a dot: "readme." matches "README" but not
    // "readme.txt".
    if (p.size() > 1 && p.back() == '.')
        return !hasDot && Glob(std::string_view(p).substr(0, p.size() - 1), n);
    if (Glob(p, n))
        return true;
    // A pattern ending in ".*" also matches a name without a dot against what comes before ".*":
    // "setup.*" matches "setup" as well as "setup.exe".
    return p.size() > 2 && p.ends_with(".*") && !hasDot &&
           Glob(std::string_view(p).substr(0, p.size() - 2), n);
}

// The drive is the first two characters when the second is ':'. The folder keeps its trailing
// separator, and the extension starts at the last dot after the folder. "C:\a\b.tar.gz" gives
// "C:", "\a\", ".gz" and "b.tar".
PathParts SplitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t lastSeparator = path.find_last_of("\\/");
    if (lastSeparator != std::string_view::npos) {
        parts.folder = std::string(path.substr(0, lastSeparator + 1));
        path.remove_prefix(lastSeparator + 1);
    }
    std::size_t lastDot = path.rfind('.');
    if (lastDot != std::string_view::npos) {
        parts.extension = std::string(path.substr(lastDot));
        path = path.substr(0, lastDot);
    }
    parts.title = std::string(path);
    return parts;
}

std::optional<std::uint64_t> FreeDiskBytes(std::string_view windowsPath) {
    auto host = ToHostPath(windowsPath);
    if (!host)
        return std::nullopt;
    // The path may not exist yet; its nearest existing parent is on the same file system.
    std::filesystem::path probe = *host;
    struct statvfs info;
    while (::statvfs(probe.c_str(), &info) != 0) {
        if (!probe.has_parent_path() || probe.parent_path() == probe)
            return std::nullopt;
        probe = probe.parent_path();
    }
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace aqx

namespace {

// Win32 convention: the length copied without the terminator, or the size needed
// with it when the buffer is too small (the buffer then stays as it was).
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // "C:\WINDOWS" needs 11 bytes: with size 11 it is copied and 10 is returned, while with size
    // 10 the call returns 11 and writes nothing.
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Creates the host folder behind path and returns path unchanged, so a folder that is asked for
// also exists.
std::string WindowsFolder(const char* path) {
    if (auto host = aqx::ToHostPath(path))
        aqx::EnsureFolder(*host);
    return path;
}

}  // namespace

namespace aqx {
namespace {
// When not empty, this Windows path is what GetModuleFileNameA reports instead of the program's
// own path.
std::string& ModulePathOverride() {
    static std::string path;
    return path;
}
}  // namespace

void SetModulePathOverride(std::string windowsPath) {
    ModulePathOverride() = std::move(windowsPath);
}
}  // namespace aqx

const std::string& aqx::ProgramFile() {
    // Computed once. It reads /proc/self/exe first and otherwise uses the path the program was
    // started with, made absolute and resolved as far as it exists; it is empty when neither
    // works.
    static const std::string self = [] {
        std::error_code error;
        auto link = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            return link.string();
        const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
        if (!started || !*started)
            return std::string();
        auto absolute =
            std::filesystem::weakly_canonical(std::filesystem::absolute(started, error), error);
        return error ? std::string() : absolute.string();
    }();
    return self;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    const std::string& self = aqx::ProgramFile();
    if (self.empty() || size == 0)
        return 0;
    const std::string& replaced = aqx::ModulePathOverride();
    // A bundle is the folder its program stands in: its files are members beside it.
    std::string path = !replaced.empty()      ? replaced
                       : aqx::ProgramBundle() ? aqx::ToWindowsPath(self + "/setup")
                                              : aqx::ToWindowsPath(self);
    // Unlike CopyOut, a short buffer still receives the first size - 1 characters and the call
    // returns size itself. For size 8 and a 20-character path, 7 characters and the terminator are
    // written and 8 is returned.
    if (path.size() + 1 > size) {
        // Truncated, as Windows does it.
        std::memcpy(buffer, path.c_str(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    return CopyOut(path, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return CopyOut(WindowsFolder("C:\\WINDOWS"), buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return CopyOut(WindowsFolder("C:\\WINDOWS\\SYSTEM32"), buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute host path, and the result always ends with '\'.
    std::string folder = aqx::ToWindowsPath(tmp && *tmp == '/' ? tmp : "/tmp");
    if (folder.back() != '\\')
        folder += '\\';
    return CopyOut(folder, buffer, size);
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name) {
    std::string base = folder ? folder : "";
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    // The name is at most three characters of prefix followed by four upper-case hex digits:
    // folder "C:\T", prefix "setup" and unique 0x1A give "C:\T\set001A.TMP".
    base += std::string(prefix ? prefix : "").substr(0, 3);
    auto format = [&](UINT number) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", number & 0xFFFF);
        return base + hex + ".TMP";
    };
    // A non-zero unique only formats the name. Nothing is created, no check is made for an
    // existing file, and the low 16 bits are returned.
    if (unique != 0) {
        std::string path = format(unique);
        if (path.size() >= MAX_PATH)
            return 0;
        CopyOut(path, name, MAX_PATH);
        return unique & 0xFFFF;
    }
    auto seed = static_cast<UINT>(::getpid()) ^
                static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (UINT attempt = 0; attempt < 0xFFFF; ++attempt) {
        // Numbers run from 1 to 0xFFFF, never 0, starting at a point derived from the process id
        // and the clock. O_EXCL makes a name count only when this call created the file.
        UINT number = (seed + attempt) % 0xFFFF + 1;
        std::string path = format(number);
        auto host = aqx::ToHostPath(path);
        if (!host || path.size() >= MAX_PATH)
            return 0;
        int fd = ::open(host->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            CopyOut(path, name, MAX_PATH);
            return number;
        }
        // Any error other than an existing name ends the search at once.
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return CopyOut(aqx::ToWindowsPath(aqx::HostCurrentFolder()), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    auto host = aqx::ToHostPath(path ? path : "");
    return host && ::chdir(host->c_str()) == 0;
}

int _chdir(const char* path) {
    return SetCurrentDirectoryA(path) ? 0 : -1;
}

int _getdrive() {
    std::string current = aqx::ToWindowsPath(aqx::HostCurrentFolder());
    // Returns 1 for A: and 26 for Z:.
    return current[0] - 'A' + 1;
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
    auto host = aqx::ToHostPath(path ? path : "");
    return host && ::mkdir(host->c_str(), 0777) == 0;
}

int _mkdir(const char* path) {
    return CreateDirectoryA(path, nullptr) ? 0 : -1;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    auto host = aqx::ToHostPath(path ? path : "");
    return host && ::rmdir(host->c_str()) == 0;
}

BOOL DeleteFileA(LPCSTR path) {
    auto host = aqx::ToHostPath(path ? path : "");
    struct stat info;
    // Windows does not delete folders through this call.
    if (!host || ::lstat(host->c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return FALSE;
    return ::unlink(host->c_str()) == 0;
}

namespace {

DWORD AttributesOf(const std::string& host, const struct stat& info) {
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // Read-only here means this process cannot write the path, not the mode bits alone. A writable
    // file that is not a folder reports FILE_ATTRIBUTE_NORMAL, which stands for no other
    // attribute.
    if (::access(host.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR path) {
    auto host = aqx::ToHostPath(path ? path : "");
    struct stat info;
    // stat follows symbolic links, so a link reports the attributes of its target.
    if (!host || ::stat(host->c_str(), &info) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(*host, info);
}

BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters) {
    // Without a root, the call uses the current drive.
    std::string drive =
        root && *root ? root : std::string(1, static_cast<char>('A' + _getdrive() - 1)) + ":\\";
    auto host = aqx::ToHostPath(drive);
    struct statvfs info;
    if (!host || ::statvfs(host->c_str(), &info) != 0)
        return FALSE;
    // Reports a fixed geometry of 512-byte sectors, 8 per cluster, and expresses the real sizes in
    // these 4096-byte clusters, capped at 0xFFFFFFFF. For example, 1,000,000 free blocks of 4096
    // bytes give 1,000,000 free clusters.
    constexpr std::uint64_t kSector = 512, kSectorsPerCluster = 8,
                            kCluster = kSector * kSectorsPerCluster;
    auto clusters = [&](std::uint64_t blocks) {
        return static_cast<DWORD>(
            std::min<std::uint64_t>(blocks * info.f_frsize / kCluster, 0xFFFFFFFF));
    };
    if (sectorsPerCluster)
        *sectorsPerCluster = kSectorsPerCluster;
    if (bytesPerSector)
        *bytesPerSector = kSector;
    if (freeClusters)
        *freeClusters = clusters(info.f_bavail);
    if (totalClusters)
        *totalClusters = clusters(info.f_blocks);
    return TRUE;
}

namespace {

struct Search {
    std::vector<_finddata_t> entries;
    std::size_t next = 0;
};

std::mutex g_searchMutex;
std::map<std::intptr_t, Search> g_searches;
std::intptr_t g_nextSearch = 1;

}  // namespace

std::intptr_t _findfirst(const char* filespec, _finddata_t* data) {
    std::string_view spec = filespec ? filespec : "";
    std::size_t separator = spec.find_last_of("\\/");
    // The folder is the spec up to and including its last separator, or "." when there is none;
    // the rest is the wildcard pattern.
    std::string folder =
        separator == std::string_view::npos ? "." : std::string(spec.substr(0, separator + 1));
    std::string_view pattern =
        separator == std::string_view::npos ? spec : spec.substr(separator + 1);
    auto host = aqx::ToHostPath(folder);
    DIR* dir = host ? ::opendir(host->c_str()) : nullptr;
    if (!dir) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        // All matches are read at once and then sorted without regard to case, so a search sees a
        // snapshot in a fixed order.
        if (aqx::MatchesWildcard(pattern, entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), aqx::LessNoCase);

    Search search;
    for (const auto& name : names) {
        std::string path = aqx::JoinHost(*host, name);
        struct stat info;
        // Names too long for _finddata_t::name are skipped, as are entries that vanished or cannot
        // be stat'ed.
        if (name.size() >= sizeof(_finddata_t::name) || ::stat(path.c_str(), &info) != 0)
            continue;
        _finddata_t found{};
        DWORD attributes = AttributesOf(path, info);
        // A file with no other attributes is reported with _A_NORMAL instead of
        // FILE_ATTRIBUTE_NORMAL; other attribute bits pass through.
        found.attrib = attributes == FILE_ATTRIBUTE_NORMAL ? _A_NORMAL : attributes;
        found.time_create = info.st_ctime;
        found.time_access = info.st_atime;
        found.time_write = info.st_mtime;
        found.size = static_cast<std::uint64_t>(info.st_size);
        std::memcpy(found.name, name.c_str(), name.size() + 1);
        search.entries.push_back(found);
    }
    // No handle is made when nothing matches. The first entry goes straight to the caller, and the
    // handle's cursor starts at the second entry.
    if (search.entries.empty()) {
        errno = ENOENT;
        return -1;
    }
    *data = search.entries[0];
    search.next = 1;
    std::lock_guard lock(g_searchMutex);
    // Handles count up from 1 and are not given out again, so a closed handle stays unknown.
    std::intptr_t handle = g_nextSearch++;
    g_searches.emplace(handle, std::move(search));
    return handle;
}

int _findnext(std::intptr_t handle, _finddata_t* data) {
    std::lock_guard lock(g_searchMutex);
    auto found = g_searches.find(handle);
    // An unknown or exhausted handle reports ENOENT; its entries stay in the map until _findclose.
    if (found == g_searches.end() || found->second.next >= found->second.entries.size()) {
        errno = ENOENT;
        return -1;
    }
    *data = found->second.entries[found->second.next++];
    return 0;
}

int _findclose(std::intptr_t handle) {
    std::lock_guard lock(g_searchMutex);
    return g_searches.erase(handle) ? 0 : -1;
}

void GetSourceFolder(CString& out) {
    // Room for any host path: a cut-off module path would name the wrong folder.
    std::vector<char> module(4096);
    DWORD length = GetModuleFileNameA(nullptr, module.data(), static_cast<DWORD>(module.size()));
    CString path(module.data(), static_cast<int>(length));
    // The folder keeps its trailing '\': "C:\Setup\setup.exe" gives "C:\Setup\". A path without a
    // backslash is returned whole, and a failed lookup gives an empty string.
    int lastSeparator = path.ReverseFind('\\');
    out = lastSeparator < 0 ? path : path.Left(lastSeparator + 1);
}
