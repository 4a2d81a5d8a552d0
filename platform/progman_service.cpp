/*
 * Carries out Program Manager DDE commands by writing freedesktop menu files.
 * ExecuteProgmanCommands checks the topic, parses the execute string and runs each command through
 * Execute's table under g_mutex, stopping at the first failure. CreateGroup and ShowGroup set
 * g_currentGroup, which AddItem and ReplaceItem require and write under; the lock spans a whole
 * execute string, so a CreateGroup and the AddItems after it see the same current group. Every
 * file name comes from GroupId and Slug, so one group and title always map to the same path.
 */
#include "platform/progman_service.h"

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

#include "platform/change_hook.h"
#include "platform/command_line.h"
#include "platform/cstring.h"
#include "platform/desktop_entry.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/path.h"
#include "platform/progman_command.h"
#include "platform/shell.h"
#include "platform/xdg.h"

namespace aqx {
namespace {

// The group that AddItem and ReplaceItem work on, as in Program Manager: the one last
// created or shown.
std::mutex g_mutex;
// Kept as the command gave it, not as a slug, so it serves both file names and display text; it is
// empty until a CreateGroup or ShowGroup succeeds.
std::string g_currentGroup;

constexpr std::size_t kReadableLength = 24;

// Lower-cases each byte before mixing it in, so names that differ only in ASCII case hash alike
// and share their files.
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
        // Letters stop being added once kReadableLength characters are kept; the hash still covers
        // the whole name, so long names with a shared beginning stay apart.
        if (readable.size() >= kReadableLength)
            break;
        // A run of other characters becomes one dash only between kept characters: "  My  App!"
        // reads "my-app", with no dash at either end.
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
    return "aqx-" + Slug(group);
}

std::string DirectoryPath(std::string_view group) {
    return XdgDataHome() + "/desktop-directories/" + GroupId(group) + ".directory";
}

std::string MenuPath(std::string_view group) {
    return XdgConfigHome() + "/menus/applications-merged/" + GroupId(group) + ".menu";
}

std::string ItemPath(std::string_view group, std::string_view title) {
    return XdgDataHome() + "/applications/" + GroupId(group) + "-" + Slug(title) + ".desktop";
}

std::string Category(std::string_view group) {
    return "X-" + GroupId(group);
}

// Names come from the setup script in the Windows ANSI code page unless they are UTF-8
// already; desktop entries hold UTF-8 without control characters.
std::string DisplayText(std::string_view text) {
    // Control characters, tab and newline among them, become spaces so that a name cannot end a
    // line of the desktop entry early.
    std::string utf8 = TextToUtf8(text);
    for (char& ch : utf8) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = ' ';
    }
    return utf8;
}

bool IsFolder(const std::string& hostPath) {
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& hostPath) {
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteWholeFile(const std::string& hostPath, const std::string& contents) {
    // Asks AnnounceFileChange before touching the file; a refusal leaves it as it was.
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
            // Both an Open failure and an exception from Write or Close are logged and give false.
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

std::string Argument(const std::vector<std::string>& arguments, std::size_t index) {
    return index < arguments.size() ? ProgmanName(arguments[index]) : std::string();
}

bool CreateGroup(const std::vector<std::string>& arguments) {
    std::string name = Argument(arguments, 0);
    if (name.empty()) {
        Log(LogLevel::warning, "PROGMAN: CreateGroup without a name");
        return false;
    }
    // The directory entry gives the submenu its display name; the menu file below names the
    // submenu by GroupId and includes the items whose Categories hold Category(name), the same
    // value AddItem writes.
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
    // The group becomes current only after both files are written.
    if (!WriteWholeFile(DirectoryPath(name), directory) || !WriteWholeFile(MenuPath(name), menu))
        return false;
    g_currentGroup = name;
    Log(LogLevel::info, "PROGMAN: group \"%s\" is the menu %s", name.c_str(),
        MenuPath(name).c_str());
    return true;
}

bool ShowGroup(const std::vector<std::string>& arguments) {
    std::string name = Argument(arguments, 0);
    // A group counts as existing when its directory entry is a regular file; the show argument is
    // not used.
    if (name.empty() || !IsFile(DirectoryPath(name))) {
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
    std::string path = ItemPath(g_currentGroup, Argument(arguments, 0));
    // An item that does not exist counts as replaced, so the command succeeds.
    if (!IsFile(path))
        return true;
    if (!AnnounceFileChange(path)) {
        Log(LogLevel::warning, "PROGMAN: cannot remove %s: refused", path.c_str());
        return false;
    }
    // ENOENT is accepted as well, for an entry removed between the check and the unlink.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        Log(LogLevel::warning, "PROGMAN: cannot remove %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool AddItem(const std::vector<std::string>& arguments) {
    if (!HasCurrentGroup("AddItem"))
        return false;
    // The command line is taken as written, quotes kept, not through ProgmanName, so
    // ResolveCommandLine can split it.
    std::string commandLine(arguments.empty() ? std::string() : arguments[0]);
    HostCommand command = ResolveCommandLine(commandLine);
    // Only a program that cannot be mapped or whose folder is missing is refused; other errors,
    // such as a missing program file, are logged and the entry is still written.
    if (command.arguments.empty() || command.error == ERROR_PATH_NOT_FOUND) {
        Log(LogLevel::warning, "PROGMAN: AddItem with a command that cannot be mapped: \"%s\"",
            commandLine.c_str());
        return false;
    }
    if (command.error != 0)
        Log(LogLevel::warning, "PROGMAN: the item command \"%s\" does not run yet (error %u)",
            commandLine.c_str(), command.error);
    std::string title = Argument(arguments, 1);
    // Without a title, the item is named after the program's file name as SplitPath gives it.
    if (title.empty())
        title = SplitPath(ReadCommandLine(commandLine).program).title;
    std::string icon = Argument(arguments, 2);
    auto iconHost = icon.empty() ? std::nullopt : ToHostPath(icon);

    std::string entry = "[Desktop Entry]\nVersion=1.0\nType=Application\n";
    entry += "Name=" + EscapeDesktopValue(DisplayText(title)) + "\n";
    entry += "Exec=" + FormatExecValue(command.arguments) + "\n";
    // Path and Icon are written only for a folder and file that exist on the host now.
    if (!command.programFolder.empty() && IsFolder(command.programFolder))
        entry += "Path=" + EscapeDesktopValue(command.programFolder) + "\n";
    if (iconHost && IsFile(*iconHost))
        entry += "Icon=" + EscapeDesktopValue(*iconHost) + "\n";
    entry += "Terminal=false\n";
    entry += "Categories=" + Category(g_currentGroup) + ";\n";
    entry += "X-Aqx-Group=" + EscapeDesktopValue(DisplayText(g_currentGroup)) + "\n";

    // The same title in the same group gives the same path, so adding it again overwrites the
    // entry.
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
        // Verbs match without regard to case; an unknown verb fails the whole execute string.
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
    // Parsing happens before the lock, so a malformed string runs no command at all.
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
