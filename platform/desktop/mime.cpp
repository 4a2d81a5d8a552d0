/*
 * Looks up MIME types and default applications from files under the XDG data and config folders,
 * each read as trimmed lines by ReadLines. MimeTypeOfName reads every folder's globs2 through
 * ReadGlobs, drops the globs that an earlier folder's __NOGLOBS__ hides, and picks the best
 * extension match. DefaultApplicationEntry walks the list files that MimeAppsLists orders, then
 * defaults.list and mimeinfo.cache, gathering desktop file IDs with ListedIds. FirstUsable
 * resolves each ID through FindDesktopFile and keeps the first entry that IsUsableApplication
 * accepts. Nothing is cached, so every lookup reads the files again.
 */
#include "platform/desktop/mime.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/process.h"
#include "platform/core/strings.h"
#include "platform/core/xdg.h"
#include "platform/desktop/desktop_entry.h"

namespace aqx {
namespace {

constexpr std::size_t kMaximumListBytes = 16 << 20;

std::vector<std::string> ReadLines(const std::string& hostPath) {
    std::vector<std::string> lines;
    FILE* stream = std::fopen(hostPath.c_str(), "rb");
    if (!stream)
        return lines;
    std::string data;
    char chunk[16384];
    std::size_t got;
    // Reading stops at end of file or once the collected data reaches the limit; the chunk read
    // last can still take it up to 16 KiB past the limit.
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0 &&
           data.size() < kMaximumListBytes)
        data.append(chunk, got);
    std::fclose(stream);
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        // A final line without '\n' is still kept, and every line is trimmed, so callers can test
        // front() for '#' or '[' directly.
        lines.emplace_back(TrimLine(std::string_view(data).substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

struct Glob {
    int weight = 0;
    std::string suffix;  // lower-cased, with its dot: ".tar.gz"
    std::string type;
};

// The globs of one globs2 file that are plain extensions ("*.txt"); others need the whole
// name or wildcards and say nothing about an extension.
void ReadGlobs(const std::string& path, std::vector<Glob>& globs, std::set<std::string>& noGlobs) {
    for (const auto& line : ReadLines(path)) {
        if (line.empty() || line.front() == '#')
            continue;
        // A globs2 line is "weight:type:pattern", optionally followed by ":flags"; a line with
        // fewer than two colons is skipped.
        std::size_t first = line.find(':');
        std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        std::string type = line.substr(first + 1, second - first - 1);
        // When no third colon follows, find gives npos and substr takes the rest of the line.
        std::string pattern = line.substr(second + 1, line.find(':', second + 1) - second - 1);
        if (pattern == "__NOGLOBS__") {
            noGlobs.insert(type);
            continue;
        }
        // Only "*.ext" patterns with no further wildcard are kept, so "*.txt" is kept but "*.[ch]"
        // and "README" are not.
        if (type.empty() || pattern.size() < 3 || pattern[0] != '*' || pattern[1] != '.' ||
            pattern.find_first_of("*?[", 1) != std::string::npos)
            continue;
        // atoi reads the leading weight: "50:text/plain:*.txt" gives weight 50, suffix ".txt" and
        // type "text/plain".
        globs.push_back({std::atoi(line.c_str()), LowerCopy(pattern.substr(1)), type});
    }
}

// The mimeapps.list files in their order of precedence.
std::vector<std::string> MimeAppsLists() {
    std::vector<std::string> desktops;
    if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string_view names = current;
        while (!names.empty()) {
            std::size_t colon = names.find(':');
            // Empty names are skipped, so "A::B" gives "a" and "b".
            if (colon != 0)
                desktops.push_back(LowerCopy(names.substr(0, colon)));
            if (colon == std::string_view::npos)
                break;
            names.remove_prefix(colon + 1);
        }
    }
    std::vector<std::string> folders{XdgConfigHome()};
    for (const auto& folder : XdgConfigDirs())
        folders.push_back(folder);
    for (const auto& folder : XdgDataSearchPath())
        folders.push_back(folder + "/applications");
    std::vector<std::string> lists;
    // Within each folder the desktop-specific lists come first, with XDG_CURRENT_DESKTOP "KDE"
    // giving "kde-mimeapps.list" before "mimeapps.list".
    for (const auto& folder : folders) {
        for (const auto& desktop : desktops)
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

// The desktop file IDs that a group of a list file gives the MIME type, in order.
std::vector<std::string> ListedIds(const std::vector<std::string>& lines, std::string_view group,
                                   const std::string& mimeType) {
    std::vector<std::string> ids;
    bool inGroup = false;
    for (const auto& line : lines) {
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Each "[...]" line sets whether the lines after it are read, and only an exact group
            // name matches: "[Default Applications]" has exactly group.size() + 2 characters.
            inGroup = line.size() == group.size() + 2 && line.compare(1, group.size(), group) == 0;
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos ||
            TrimLine(std::string_view(line).substr(0, equals)) != mimeType)
            continue;
        std::string_view values = std::string_view(line).substr(equals + 1);
        // "text/plain=a.desktop; b.desktop;" gives "a.desktop" and "b.desktop"; a trailing ';' and
        // empty items add nothing.
        while (!values.empty()) {
            std::size_t semicolon = values.find(';');
            std::string_view id = TrimLine(values.substr(0, semicolon));
            if (!id.empty())
                ids.emplace_back(id);
            if (semicolon == std::string_view::npos)
                break;
            values.remove_prefix(semicolon + 1);
        }
    }
    return ids;
}

bool IsUsableApplication(const std::string& entryPath) {
    auto entry = ReadDesktopEntry(entryPath);
    if (!entry || entry->Get("Type") != "Application" || entry->Get("Hidden") == "true")
        return false;
    // An empty context is enough to learn the program; ExpandExec gives nullopt for an empty
    // command, so front() exists whenever command is set.
    auto command = ExpandExec(entry->Get("Exec"), ExecContext{});
    return command && FindProgram(command->front()).has_value();
}

std::optional<std::string> FirstUsable(const std::vector<std::string>& ids,
                                       const std::set<std::string>& removed) {
    for (const auto& id : ids) {
        // An ID removed by an earlier list is skipped even when a later list or the cache names
        // it.
        if (removed.count(id))
            continue;
        auto path = FindDesktopFile(id);
        if (path && IsUsableApplication(*path))
            return path;
    }
    return std::nullopt;
}

}  // namespace

std::string MimeTypeOfName(std::string_view name) {
    std::size_t slash = name.find_last_of("\\/");
    std::string lower = LowerCopy(slash == std::string_view::npos ? name : name.substr(slash + 1));
    std::set<std::string> hidden;
    // Points into folders, which is complete before matching starts, so the pointer stays valid.
    const Glob* best = nullptr;
    std::vector<std::vector<Glob>> folders;
    for (const auto& folder : XdgDataSearchPath()) {
        std::vector<Glob> globs;
        std::set<std::string> noGlobs;
        ReadGlobs(folder + "/mime/globs2", globs, noGlobs);
        // Only earlier folders' __NOGLOBS__ hide globs here; this folder's own are added
        // afterwards, so they hide only the folders after it.
        std::erase_if(globs, [&](const Glob& glob) { return hidden.count(glob.type) > 0; });
        hidden.insert(noGlobs.begin(), noGlobs.end());
        folders.push_back(std::move(globs));
    }
    for (const auto& globs : folders) {
        for (const auto& glob : globs) {
            if (!lower.ends_with(glob.suffix))
                continue;
            // Since a match replaces best only when strictly better, a tie keeps the match found
            // first, the one from the earlier folder of the search path.
            bool better = !best || glob.weight > best->weight ||
                          (glob.weight == best->weight && glob.suffix.size() > best->suffix.size());
            if (better)
                best = &glob;
        }
    }
    return best ? best->type : std::string();
}

std::optional<std::string> FindDesktopFile(std::string_view id) {
    // IDs with a slash are refused, so no ID can climb out of the applications folder.
    if (id.empty() || id.find('/') != std::string_view::npos || !id.ends_with(".desktop"))
        return std::nullopt;
    for (const auto& folder : XdgDataSearchPath()) {
        std::string base = folder + "/applications/";
        if (IsHostFile(base + std::string(id)))
            return base + std::string(id);
        // "kde-org.example.App.desktop" may be applications/kde/org.example.App.desktop.
        for (std::size_t dash = id.find('-'); dash != std::string_view::npos;
             dash = id.find('-', dash + 1)) {
            // "a-b-c.desktop" tries applications/a/b-c.desktop, then applications/a-b/c.desktop;
            // only one subfolder level is tried.
            std::string_view subfolder = id.substr(0, dash);
            if (subfolder == "." || subfolder == "..")
                continue;
            std::string candidate =
                base + std::string(subfolder) + "/" + std::string(id.substr(dash + 1));
            if (IsHostFile(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DefaultApplicationEntry(const std::string& mimeType) {
    if (mimeType.empty())
        return std::nullopt;
    // Each list file is read once, because the Default Applications pass and the Added
    // Associations pass both walk every list.
    std::vector<std::vector<std::string>> lists;
    for (const auto& path : MimeAppsLists())
        lists.push_back(ReadLines(path));

    // The default groups and defaults.list are not filtered by any removal.
    const std::set<std::string> none;
    for (const auto& lines : lists) {
        if (auto found = FirstUsable(ListedIds(lines, "Default Applications", mimeType), none))
            return found;
    }
    for (const auto& folder : XdgDataSearchPath()) {
        auto lines = ReadLines(folder + "/applications/defaults.list");
        if (auto found = FirstUsable(ListedIds(lines, "Default Applications", mimeType), none))
            return found;
    }
    // A list removes associations of the lists below it, not the ones it adds itself.
    std::set<std::string> removed;
    // A list's own additions are checked before its removals are added, so they affect only the
    // lists after it and mimeinfo.cache.
    for (const auto& lines : lists) {
        if (auto found = FirstUsable(ListedIds(lines, "Added Associations", mimeType), removed))
            return found;
        for (auto& id : ListedIds(lines, "Removed Associations", mimeType))
            removed.insert(std::move(id));
    }
    for (const auto& folder : XdgDataSearchPath()) {
        auto lines = ReadLines(folder + "/applications/mimeinfo.cache");
        if (auto found = FirstUsable(ListedIds(lines, "MIME Cache", mimeType), removed))
            return found;
    }
    return std::nullopt;
}

}  // namespace aqx
