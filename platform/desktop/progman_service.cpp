#include "platform/desktop/progman_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/change_hook.h"
#include "platform/core/command_line.h"
#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/product.h"
#include "platform/core/text_encoding.h"
#include "platform/core/xdg.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/progman_command.h"
#include "platform/desktop/shell.h"
#include "platform/gfx/icon_picture.h"

namespace aqx {
namespace {

// The group that AddItem and ReplaceItem work on, as in Program Manager: the one last
// created or shown.
std::mutex g_mutex;
std::string g_currentGroup;

constexpr std::size_t kReadableLength = 24;

std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char ch : name) {
        hash ^= static_cast<unsigned char>(AsciiLower(ch));
        hash *= 16777619u;
    }
    return hash;
}

bool IsAsciiAlphanumeric(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

// A file-name part for a name: its ASCII letters and digits, lower-cased, runs of anything
// else as one dash, then the hash that keeps apart names that read alike ("C++" and "C").
std::string Slug(std::string_view name) {
    std::string readable;
    bool gap = false;
    for (char ch : name) {
        if (!IsAsciiAlphanumeric(ch)) {
            gap = true;
            continue;
        }
        if (readable.size() >= kReadableLength)
            break;
        if (gap && !readable.empty())
            readable += '-';
        gap = false;
        readable += AsciiLower(ch);
    }
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", NameHash(name));
    return readable.empty() ? std::string(hash) : readable + "-" + hash;
}

std::string GroupId(std::string_view group) {
    return ProductName() + "-" + Slug(group);
}

std::string DirectoryPath(std::string_view group) {
    return XdgDataHome() + "/desktop-directories/" + GroupId(group) + ".directory";
}

std::string MenuPath(std::string_view group) {
    return XdgConfigHome() + "/menus/applications-merged/" + GroupId(group) + ".menu";
}

// The desktop file ID of an item without its ".desktop": also the name of its icon.
std::string ItemId(std::string_view group, std::string_view title) {
    return GroupId(group) + "-" + Slug(title);
}

std::string ItemPath(std::string_view group, std::string_view title) {
    return XdgDataHome() + "/applications/" + ItemId(group, title) + ".desktop";
}

std::string IconFolder() {
    return XdgDataHome() + "/icons/hicolor";
}

std::string Category(std::string_view group) {
    return "X-" + GroupId(group);
}

// Names come from the setup script in the Windows ANSI code page unless they are UTF-8
// already; desktop entries hold UTF-8 without control characters.
std::string DisplayText(std::string_view text) {
    std::string utf8 = TextToUtf8(text);
    for (char& ch : utf8) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = ' ';
    }
    return utf8;
}

bool WriteWholeFile(const std::string& hostPath, std::string_view contents) {
    if (!AnnounceFileChange(hostPath)) {
        Log(LogLevel::warning, "cannot write %s: refused", hostPath.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path(), error);
    try {
        CFile file;
        CFileException failure;
        if (!file.Open(hostPath.c_str(),
                       CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose,
                       &failure)) {
            Log(LogLevel::warning, "cannot write %s: %s", hostPath.c_str(), failure.what());
            return false;
        }
        file.Write(contents.data(), static_cast<UINT>(contents.size()));
        file.Close();
        return true;
    } catch (const CFileException& failure) {
        Log(LogLevel::warning, "cannot write %s: %s", hostPath.c_str(), failure.what());
        return false;
    }
}

bool RemoveFile(const std::string& hostPath) {
    if (!AnnounceFileChange(hostPath)) {
        Log(LogLevel::warning, "PROGMAN: cannot remove %s: refused", hostPath.c_str());
        return false;
    }
    if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
        Log(LogLevel::warning, "PROGMAN: cannot remove %s: %s", hostPath.c_str(),
            std::strerror(errno));
        return false;
    }
    return true;
}

// The pictures made for an item, one a size folder of the icon theme.
std::vector<std::string> ItemIcons(const std::string& id) {
    std::vector<std::string> icons;
    std::error_code error;
    for (const auto& size : std::filesystem::directory_iterator(IconFolder(), error)) {
        std::string icon = size.path().string() + "/apps/" + id + ".png";
        if (IsHostFile(icon))
            icons.push_back(icon);
    }
    return icons;
}

bool RemoveItemIcons(const std::string& group, const std::string& title) {
    for (const auto& icon : ItemIcons(ItemId(group, title))) {
        if (!RemoveFile(icon))
            return false;
    }
    return true;
}

bool RemoveItem(const std::string& group, const std::string& title) {
    std::string path = ItemPath(group, title);
    return (!IsHostFile(path) || RemoveFile(path)) && RemoveItemIcons(group, title);
}

constexpr std::size_t kMaximumIconBytes = 4 << 20;

// The Icon value of an item: its icon file (an .ico or a bitmap) as a PNG picture in the
// user's icon theme folder, named after the item; else a theme icon for its kind. nullopt
// when the picture could not be written.
std::optional<std::string> ItemIcon(const std::string& iconFile, const std::string& id,
                                    bool document) {
    std::string themeIcon = document ? "text-x-generic" : "application-x-executable";
    auto host = iconFile.empty() ? std::nullopt : ToHostPath(iconFile);
    auto data = host && IsHostFile(*host) ? ReadSmallFile(*host, kMaximumIconBytes) : std::nullopt;
    auto picture = data ? ReadPicture(*data) : std::nullopt;
    auto png = picture ? EncodePicturePng(*picture) : std::nullopt;
    if (!png) {
        if (!iconFile.empty())
            Log(LogLevel::info, "PROGMAN: no picture in \"%s\"; the item shows %s",
                iconFile.c_str(), themeIcon.c_str());
        return themeIcon;
    }
    std::string path = IconFolder() + "/" + std::to_string(picture->image.width) + "x" +
                       std::to_string(picture->image.height) + "/apps/" + id + ".png";
    if (!IsValidUtf8(path))
        return themeIcon;
    std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (!WriteWholeFile(path, bytes))
        return std::nullopt;
    return path;
}

// An Exec argument as UTF-8: text of the script in its code page is converted, but a host
// path must stay as the file system spells it, so one that is not UTF-8 cannot be named.
std::optional<std::string> ExecArgument(const std::string& argument) {
    if (IsValidUtf8(argument))
        return argument;
    struct stat info;
    if (argument.starts_with("/") && ::stat(argument.c_str(), &info) == 0)
        return std::nullopt;
    return TextToUtf8(argument);
}

std::string Argument(const std::vector<std::string>& arguments, std::size_t index) {
    return index < arguments.size() ? ProgmanName(arguments[index]) : std::string();
}

bool CreateGroup(const std::vector<std::string>& arguments) {
    std::string name = Argument(arguments, 0);
    if (name.empty()) {
        Log(LogLevel::warning, "PROGMAN: CreateGroup without a name");
        return false;
    }
    std::string directory = "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=" +
                            EscapeDesktopValue(DisplayText(name)) + "\n";
    std::string id = GroupId(name);
    std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n"
        "    <Name>" +
        id +
        "</Name>\n"
        "    <Directory>" +
        id +
        ".directory</Directory>\n"
        "    <Include>\n"
        "      <Category>" +
        Category(name) +
        "</Category>\n"
        "    </Include>\n"
        "  </Menu>\n"
        "</Menu>\n";
    if (!WriteWholeFile(DirectoryPath(name), directory) || !WriteWholeFile(MenuPath(name), menu))
        return false;
    g_currentGroup = name;
    Log(LogLevel::info, "PROGMAN: group \"%s\" is the menu %s", name.c_str(),
        MenuPath(name).c_str());
    return true;
}

bool ShowGroup(const std::vector<std::string>& arguments) {
    std::string name = Argument(arguments, 0);
    if (name.empty() || !IsHostFile(DirectoryPath(name))) {
        Log(LogLevel::warning, "PROGMAN: ShowGroup of a group that does not exist: \"%s\"",
            name.c_str());
        return false;
    }
    g_currentGroup = name;
    return true;
}

bool HasCurrentGroup(const char* command) {
    if (!g_currentGroup.empty())
        return true;
    Log(LogLevel::warning, "PROGMAN: %s before any CreateGroup or ShowGroup", command);
    return false;
}

bool ReplaceItem(const std::vector<std::string>& arguments) {
    if (!HasCurrentGroup("ReplaceItem"))
        return false;
    return RemoveItem(g_currentGroup, Argument(arguments, 0));
}

bool AddItem(const std::vector<std::string>& arguments) {
    if (!HasCurrentGroup("AddItem"))
        return false;
    std::string commandLine = Argument(arguments, 0);
    HostCommand command = ResolveCommandLine(commandLine);
    if (command.error != 0) {
        // An entry that cannot start would only fail later, in front of the user. What this
        // desktop lacks (wine, an application for the document) leaves the item out; a
        // command that names nothing is the script's fault, and refused.
        Log(LogLevel::warning, "PROGMAN: the item \"%s\" is %s: %s", Argument(arguments, 1).c_str(),
            command.lacking ? "left out" : "refused", StartFailureSentence(command).c_str());
        return command.lacking;
    }
    std::vector<std::string> exec;
    for (const auto& argument : command.arguments) {
        auto text = ExecArgument(argument);
        if (!text) {
            Log(LogLevel::warning,
                "PROGMAN: the item command \"%s\" names %s, which is not UTF-8: a desktop "
                "entry cannot name it",
                commandLine.c_str(), argument.c_str());
            return false;
        }
        exec.push_back(std::move(*text));
    }
    std::string title = Argument(arguments, 1);
    if (title.empty())
        title = SplitPath(ReadCommandLine(commandLine).program).title;
    // A picture of another size from an earlier item of that title would be left behind.
    if (!RemoveItemIcons(g_currentGroup, title))
        return false;
    std::string id = ItemId(g_currentGroup, title);
    auto icon = ItemIcon(Argument(arguments, 2), id, command.document);
    if (!icon)
        return false;

    std::string entry = "[Desktop Entry]\nVersion=1.0\nType=Application\n";
    entry += "Name=" + EscapeDesktopValue(DisplayText(title)) + "\n";
    entry += "Exec=" + FormatExecValue(exec) + "\n";
    if (!command.folder.empty() && IsHostFolder(command.folder) && IsValidUtf8(command.folder))
        entry += "Path=" + EscapeDesktopValue(command.folder) + "\n";
    entry += "Icon=" + EscapeDesktopValue(*icon) + "\n";
    entry += command.terminal ? "Terminal=true\n" : "Terminal=false\n";
    entry += "Categories=" + Category(g_currentGroup) + ";\n";
    entry += "X-Aqx-Group=" + EscapeDesktopValue(DisplayText(g_currentGroup)) + "\n";

    std::string path = ItemPath(g_currentGroup, title);
    if (!WriteWholeFile(path, entry))
        return false;
    Log(LogLevel::info, "PROGMAN: item \"%s\" of \"%s\" is %s", title.c_str(),
        g_currentGroup.c_str(), path.c_str());
    return true;
}

bool Execute(const ProgmanCommand& command) {
    struct Verb {
        const char* name;
        bool (*run)(const std::vector<std::string>&);
    };
    static constexpr Verb kVerbs[] = {
        {"CreateGroup", CreateGroup},
        {"ShowGroup", ShowGroup},
        {"ReplaceItem", ReplaceItem},
        {"AddItem", AddItem},
    };
    for (const auto& verb : kVerbs) {
        if (EqualsNoCase(command.name, verb.name))
            return verb.run(command.arguments);
    }
    Log(LogLevel::warning, "PROGMAN: %s is not supported", command.name.c_str());
    return false;
}

}  // namespace

bool ExecuteProgmanCommands(std::string_view topic, std::string_view text) {
    if (!EqualsNoCase(topic, "PROGMAN")) {
        Log(LogLevel::warning, "PROGMAN: no topic \"%.*s\"", static_cast<int>(topic.size()),
            topic.data());
        return false;
    }
    auto commands = ParseProgmanCommands(text);
    if (!commands) {
        Log(LogLevel::warning, "PROGMAN: malformed command \"%.*s\"", static_cast<int>(text.size()),
            text.data());
        return false;
    }
    std::lock_guard lock(g_mutex);
    for (const auto& command : *commands) {
        if (!Execute(command))
            return false;
    }
    return true;
}

}  // namespace aqx
