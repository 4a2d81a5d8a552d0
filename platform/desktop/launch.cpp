/*
 * Decides how a host file starts and describes it as a Launch. PlanLaunch stats the path, KindOf
 * classifies it by its file type, its first bytes, its name's ending and its executable bit, and
 * each kind takes its own route. Desktop entries go through ThroughDesktopEntry, and documents
 * reach it too after OpenDocument's MIME lookup. Programs run directly or through wine. Every
 * refusal carries a WinExec error code and a clause built by Refused. CommandInTerminal and
 * ShellCommandText turn a finished command into a terminal-wrapped command or a line of shell
 * text.
 */
#include "platform/desktop/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/cstring.h"
#include "platform/core/process.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/mime.h"
#include "platform/desktop/shell.h"

namespace aqx {
namespace {

enum class FileKind { folder, desktopEntry, nativeProgram, windowsProgram, document };

// The size check comes first, so substr never starts before the beginning of the text.
bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           EqualsNoCase(text.substr(text.size() - ending.size()), ending);
}

// The first bytes of a file, as many as it has up to four.
std::string FolderOf(const std::string& hostPath) {
    // "/opt/app/tool" gives "/opt/app"; "/tool" (slash at index 0) and a name without any slash
    // both give "/".
    std::size_t slash = hostPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
}

// Reads at most four bytes and retries only while a signal interrupts the read; an open or read
// failure or an empty file gives an empty string, which matches none of the headers KindOf tests.
std::string Head(const std::string& hostPath) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char bytes[4];
    ssize_t got;
    while ((got = ::read(fd, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

// The order of the tests matters: a directory ending in ".desktop" is a folder, a ".desktop" file
// is an entry whatever its bytes, and an ELF or "#!" header wins over a ".com" name.
FileKind KindOf(const std::string& hostPath, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return FileKind::folder;
    if (EndsWithNoCase(hostPath, ".desktop"))
        return FileKind::desktopEntry;
    std::string head = Head(hostPath);
    // The literal is split so that the hex escape \x7f does not take the following "E" as a
    // further hex digit.
    if (head.starts_with("\x7f"
                         "ELF") ||
        head.starts_with("#!"))
        return FileKind::nativeProgram;
    if (head.starts_with("MZ") || EndsWithNoCase(hostPath, ".com"))
        return FileKind::windowsProgram;
    // A file copied from a medium that marks everything executable is still a document when
    // an application opens its type; one that none opens may be a program of another kind
    // the kernel knows.
    if (::access(hostPath.c_str(), X_OK) == 0 && !DefaultApplicationEntry(MimeTypeOfName(hostPath)))
        return FileKind::nativeProgram;
    return FileKind::document;
}

// Only error and failure are set, so a refusal has no arguments and no folder.
Launch Refused(UINT error, std::string failure) {
    Launch launch;
    launch.error = error;
    launch.failure = std::move(failure);
    return launch;
}

// Leaves folder and document unset for the caller; an unreadable entry and one whose Type is not
// "Application" are both refused with ERROR_BAD_FORMAT.
Launch ThroughDesktopEntry(const std::string& entryPath, const std::vector<std::string>& files) {
    auto entry = ReadDesktopEntry(entryPath);
    if (!entry || entry->Get("Type") != "Application")
        return Refused(ERROR_BAD_FORMAT, entryPath + " is no application's desktop entry");
    ExecContext context{files, entry->Get("Icon"), entry->Get("Name"), entryPath};
    auto command = ExpandExec(entry->Get("Exec"), context);
    if (!command)
        return Refused(ERROR_BAD_FORMAT, "the Exec key of " + entryPath + " is malformed");
    Launch launch;
    launch.arguments = std::move(*command);
    launch.terminal = entry->Get("Terminal") == "true";
    return launch;
}

Launch OpenDocument(const std::string& hostPath, const std::vector<std::string>& arguments) {
    std::string type = MimeTypeOfName(hostPath);
    Launch launch;
    if (auto application = DefaultApplicationEntry(type)) {
        // The document comes first, followed by the further files given as arguments.
        std::vector<std::string> files{hostPath};
        files.insert(files.end(), arguments.begin(), arguments.end());
        launch = ThroughDesktopEntry(*application, files);
    } else if (FindProgram("xdg-open")) {
        // The desktop's own opener may know associations of its own.
        launch.arguments = {"xdg-open", hostPath};
    } else {
        launch = Refused(ERROR_BAD_FORMAT,
                         type.empty() ? "no application opens files of its kind"
                                      : "no application is installed for its type (" + type + ")");
        launch.lacking = true;
    }
    // Set on every route, the refusal included, so the caller always learns the document's folder.
    launch.document = true;
    launch.folder = FolderOf(hostPath);
    return launch;
}

bool IsShellSafe(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::strchr("_-./=:,+@%", ch) != nullptr;
}

}  // namespace

Launch PlanLaunch(const std::string& hostPath, const std::vector<std::string>& arguments) {
    struct stat info;
    // A path that cannot be stat'ed is told apart by its folder: "/a/missing" with "/a" present
    // gives ERROR_FILE_NOT_FOUND, with "/a" absent ERROR_PATH_NOT_FOUND.
    if (::stat(hostPath.c_str(), &info) != 0) {
        struct stat folderInfo;
        bool folderExists = ::stat(FolderOf(hostPath).c_str(), &folderInfo) == 0;
        return folderExists ? Refused(ERROR_FILE_NOT_FOUND, "it does not exist")
                            : Refused(ERROR_PATH_NOT_FOUND, "its folder does not exist");
    }
    FileKind kind = KindOf(hostPath, info);
    switch (kind) {
        case FileKind::folder:
            return Refused(ERROR_ACCESS_DENIED, "it is a folder");
        case FileKind::desktopEntry: {
            // With files it opens documents (what FindExecutableA's answer is used for).
            Launch launch = ThroughDesktopEntry(hostPath, arguments);
            launch.document = !arguments.empty();
            // The folder is taken only from an absolute first file; otherwise it stays empty.
            if (launch.document && arguments.front().starts_with("/"))
                launch.folder = FolderOf(arguments.front());
            return launch;
        }
        case FileKind::document:
            return OpenDocument(hostPath, arguments);
        case FileKind::windowsProgram:
            if (!FindProgram("wine")) {
                Launch refused =
                    Refused(ERROR_BAD_FORMAT, "it is a Windows program and wine is not installed");
                refused.lacking = true;
                return refused;
            }
            break;
        case FileKind::nativeProgram:
            break;
    }
    // Only native programs and Windows programs with wine present get here: "/opt/app/Tool.EXE"
    // with "x" becomes {"wine", "/opt/app/Tool.EXE", "x"} run in "/opt/app".
    Launch launch;
    launch.folder = FolderOf(hostPath);
    if (kind == FileKind::windowsProgram)
        launch.arguments.push_back("wine");
    launch.arguments.push_back(hostPath);
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    return launch;
}

std::optional<std::vector<std::string>> CommandInTerminal(const std::vector<std::string>& command) {
    constexpr const char* kEmulator = "x-terminal-emulator";
    if (!FindProgram(kEmulator))
        return std::nullopt;
    // {"vim", "a.txt"} becomes {"x-terminal-emulator", "-e", "vim", "a.txt"}.
    std::vector<std::string> wrapped{kEmulator, "-e"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

std::string ShellCommandText(const std::vector<std::string>& command) {
    std::string text;
    for (const auto& argument : command) {
        if (!text.empty())
            text += ' ';
        // An empty argument is never plain, so it comes out as ''.
        bool plain = !argument.empty();
        for (char ch : argument)
            plain = plain && IsShellSafe(ch);
        if (plain) {
            text += argument;
            continue;
        }
        // Inside single quotes nothing is special except the quote itself, which closes, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'.
        text += '\'';
        for (char ch : argument)
            text += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        text += '\'';
    }
    return text;
}

}  // namespace aqx
