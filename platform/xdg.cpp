#include "platform/xdg.h"

#include <cstdlib>
#include <string_view>

namespace aqx {
namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? home : "/tmp";
}

// The value of an absolute-path variable, or the fallback.
std::string Single(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    return value && *value == '/' ? value : fallback;
}

std::vector<std::string> SplitFolders(std::string_view text) {
    std::vector<std::string> folders;
    while (!text.empty()) {
        std::size_t colon = text.find(':');
        std::string_view entry = text.substr(0, colon);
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
    return folders.empty() ? SplitFolders(fallback) : folders;
}

}  // namespace

std::string XdgDataHome() {
    return Single("XDG_DATA_HOME", Home() + "/.local/share");
}

std::string XdgConfigHome() {
    return Single("XDG_CONFIG_HOME", Home() + "/.config");
}

std::vector<std::string> XdgDataDirs() {
    return List("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> XdgConfigDirs() {
    return List("XDG_CONFIG_DIRS", "/etc/xdg");
}

std::vector<std::string> XdgDataSearchPath() {
    std::vector<std::string> folders{XdgDataHome()};
    for (auto& folder : XdgDataDirs())
        folders.push_back(std::move(folder));
    return folders;
}

}  // namespace aqx
