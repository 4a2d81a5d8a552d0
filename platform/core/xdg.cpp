/*
 * Works out the user's home folder and the freedesktop base folders. HomeFolder tries $HOME, then
 * the password database, and accepts only an absolute, existing folder that the process can write
 * and search. The data and configuration homes come from their variable when it is absolute,
 * otherwise from a subfolder of that home. The folder lists drop relative entries and fall back to
 * their defaults when nothing is left. MissingHomeReason builds its message from the same checks.
 */
#include "platform/core/xdg.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/core/file.h"

namespace aqx {
namespace {

bool IsWritableFolder(const char* path) {
    struct stat info;
    // Needs both W_OK and X_OK, so the folder must be writable and enterable. A null, empty or
    // relative path fails before stat.
    return path && *path == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(path, W_OK | X_OK) == 0;
}

#ifdef AQX_STATIC
// A statically linked program cannot load the system's name services: the user's line of
// /etc/passwd ("name:password:uid:gid:gecos:home:shell") is read instead.
std::string PasswordDatabaseHome() {
    // When the read gives nothing, the loop never runs and the result is empty.
    auto text = ReadSmallFile("/etc/passwd", 16u << 20);
    std::string uid = std::to_string(::getuid());
    std::size_t start = 0;
    while (text && start < text->size()) {
        // A last line without a newline ends at the end of the text, because npos is clamped to
        // the size.
        std::size_t end = std::min(text->find('\n', start), text->size());
        std::vector<std::string_view> fields;
        // The bound includes end, so a field that ends the line is kept: "a:" yields "a" and "".
        for (std::size_t at = start; at <= end;) {
            std::size_t colon = std::min(text->find(':', at), end);
            fields.emplace_back(text->data() + at, colon - at);
            at = colon + 1;
        }
        // The uid is compared as decimal text with the third field; the sixth field is the home.
        if (fields.size() >= 6 && fields[2] == uid)
            return std::string(fields[5]);
        start = end + 1;
    }
    return {};
}
#else
std::string PasswordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to report, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A nonzero return is an error, and a null found means the uid has no entry.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}
#endif

// A base folder under the home, or empty when there is no home to put it in.
std::string UnderHome(const char* relative) {
    auto home = HomeFolder();
    return home ? *home + relative : std::string();
}

// The value of an absolute-path variable, or the fallback.
std::string Single(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    // Empty and relative values take the fallback too, not only unset ones.
    return value && *value == '/' ? value : fallback;
}

std::vector<std::string> SplitFolders(std::string_view text) {
    std::vector<std::string> folders;
    while (!text.empty()) {
        std::size_t colon = text.find(':');
        std::string_view entry = text.substr(0, colon);
        // "/a::b:/c" yields "/a" and "/c"; the empty entry and the relative entry are skipped.
        if (!entry.empty() && entry.front() == '/')
            folders.emplace_back(entry);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    return folders;
}

// A colon-separated list of absolute paths; relative entries are ignored, as the base
// directory rules require, and a list left empty means the default.
std::vector<std::string> List(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    std::vector<std::string> folders = SplitFolders(value ? value : "");
    // A variable that holds only relative entries gets the default list, the same as an unset one.
    return folders.empty() ? SplitFolders(fallback) : folders;
}

}  // namespace

std::optional<std::string> HomeFolder() {
    const char* home = std::getenv("HOME");
    // IsWritableFolder rejects a null HOME, so an unset variable goes on to the password database.
    if (IsWritableFolder(home))
        return std::string(home);
    std::string recorded = PasswordDatabaseHome();
    if (IsWritableFolder(recorded.c_str()))
        return recorded;
    return std::nullopt;
}

std::string MissingHomeReason() {
    // Both folders may come from their variables alone, and then a missing home is no obstacle.
    if (!XdgDataHome().empty() && !XdgConfigHome().empty())
        return {};
    const char* home = std::getenv("HOME");
    std::string why = home && *home
                          ? "HOME (" + std::string(home) + ") is not a folder you can write"
                          : "HOME is not set";
    std::string recorded = PasswordDatabaseHome();
    why += recorded.empty() ? " and the user database gives no home folder"
                            : ", nor is the home folder " + recorded + " of the user database";
    return "there is no home folder to install into: " + why +
           ". Set HOME to your home folder, or XDG_DATA_HOME and XDG_CONFIG_HOME to folders "
           "you can write.";
}

std::string XdgDataHome() {
    return Single("XDG_DATA_HOME", UnderHome("/.local/share"));
}

std::string XdgConfigHome() {
    return Single("XDG_CONFIG_HOME", UnderHome("/.config"));
}

std::vector<std::string> XdgDataDirs() {
    return List("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> XdgConfigDirs() {
    return List("XDG_CONFIG_DIRS", "/etc/xdg");
}

std::vector<std::string> XdgDataSearchPath() {
    // The data home comes first even when it is empty for want of a home.
    std::vector<std::string> folders{XdgDataHome()};
    for (auto& folder : XdgDataDirs())
        folders.push_back(std::move(folder));
    return folders;
}

}  // namespace aqx
