/*
 * Turns a Windows command line into a host program and arguments, and serves FindExecutableA and
 * WinExec on top of that. ResolveCommandLine splits the line, finds the program (a bare name
 * through the Windows folders and then the host PATH), maps arguments naming existing files to
 * host paths, and either expands a desktop entry's Exec or puts the program first, behind wine for
 * .exe and .com files. It reports problems as Windows error codes in HostCommand.error; WinExec
 * logs and returns them, and otherwise looks the first argument up with FindProgram and starts it.
 * MarkExecutableIfProgram separately sets execute bits on ELF binaries and scripts.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/command_line.h"
#include "platform/cstring.h"
#include "platform/desktop_entry.h"
#include "platform/log.h"
#include "platform/mime.h"
#include "platform/path.h"
#include "platform/process.h"

namespace aqx {
namespace {

// The callers' result buffers, terminator included.
constexpr std::size_t kResultBytes = 256;
// WinExec reports success with a value above 31.
constexpr UINT kStarted = 33;

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           EqualsNoCase(text.substr(text.size() - ending.size()), ending);
}

bool IsWindowsProgram(std::string_view path) {
    return EndsWithNoCase(path, ".exe") || EndsWithNoCase(path, ".com");
}

std::string HostFolderOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    // A file directly under the root keeps "/" as its folder: "/x" gives "/", "/usr/bin/x" gives
    // "/usr/bin".
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool HostExists(const std::string& hostPath) {
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0;
}

bool IsHostFile(const std::string& hostPath) {
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Why a path that does not exist is missing: the file, or already its folder.
UINT MissingReason(const std::string& hostPath) {
    return HostExists(HostFolderOf(hostPath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string WindowsFolder(UINT (*query)(LPSTR, UINT)) {
    char folder[MAX_PATH];
    UINT length = query(folder, sizeof folder);
    return length > 0 && length < sizeof folder ? std::string(folder) : std::string();
}

// A program named without a folder, looked for where Windows looks (the current folder,
// the system folder, the Windows folder, with ".exe" added to a name without extension),
// then on the host's PATH.
std::optional<std::string> LocateBareProgram(const std::string& name) {
    char current[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    std::vector<std::string> folders;
    if (length > 0 && length < sizeof current)
        folders.emplace_back(current);
    folders.push_back(WindowsFolder(GetSystemDirectoryA));
    folders.push_back(WindowsFolder(GetWindowsDirectoryA));
    std::vector<std::string> names{name};
    // "notepad" is tried as "notepad" and then "notepad.exe" in each folder before the next
    // folder; a name with any dot is tried only as written.
    if (name.find('.') == std::string::npos)
        names.push_back(name + ".exe");
    for (const auto& folder : folders) {
        for (const auto& candidate : names) {
            if (folder.empty())
                continue;
            auto host = ToHostPath(folder + "\\" + candidate);
            if (host && IsHostFile(*host))
                return host;
        }
    }
    return FindProgram(name);
}

// An argument that names an existing file or folder becomes its host path.
std::string MapArgument(const std::string& argument) {
    // A leading '/' keeps the argument as it is, so a switch such as "/S" is never mapped; an
    // argument that maps to nothing existing also stays as written.
    if (argument.empty() || argument.front() == '/')
        return argument;
    auto host = ToHostPath(argument);
    return host && HostExists(*host) ? *host : argument;
}

UINT ResultOfStartError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case ENOEXEC:
        case ELOOP:
            return ERROR_BAD_FORMAT;
        default:
            return 0;
    }
}

std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

}  // namespace

HostCommand ResolveCommandLine(const std::string& commandLine) {
    HostCommand command;
    CommandLine line = ReadCommandLine(commandLine);
    if (line.program.empty()) {
        command.error = ERROR_FILE_NOT_FOUND;
        return command;
    }
    std::vector<std::string> arguments;
    for (const auto& argument : line.arguments)
        arguments.push_back(MapArgument(argument));

    // A program with no separator or drive is searched for; if the search fails it is still passed
    // to ToHostPath as written.
    bool bare = line.program.find_first_of("\\/:") == std::string::npos;
    std::optional<std::string> host = bare ? LocateBareProgram(line.program) : std::nullopt;
    if (!host)
        host = ToHostPath(line.program);
    // An unmappable program still yields arguments, its Windows name first, so callers can log or
    // refuse the command.
    if (!host) {
        command.error = ERROR_PATH_NOT_FOUND;
        command.arguments.push_back(line.program);
        command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
        return command;
    }

    struct stat info;
    // A missing program sets the error but falls through, so arguments and programFolder are still
    // filled.
    if (::stat(host->c_str(), &info) != 0) {
        command.error = MissingReason(*host);
    } else if (S_ISDIR(info.st_mode)) {
        command.error = ERROR_ACCESS_DENIED;
    } else if (EndsWithNoCase(*host, ".desktop")) {
        auto entry = ReadDesktopEntry(*host);
        std::optional<std::vector<std::string>> expanded;
        // A desktop entry is run through its Exec only when it is of type Application and Exec
        // expands; those arguments then replace the command wholly and programFolder stays empty.
        if (entry && entry->Get("Type") == "Application") {
            ExecContext context{arguments, entry->Get("Icon"), entry->Get("Name"), *host};
            expanded = ExpandExec(entry->Get("Exec"), context);
        }
        if (expanded) {
            command.arguments = std::move(*expanded);
            return command;
        }
        // Any other desktop entry is ERROR_BAD_FORMAT and is then placed as the program like any
        // file.
        command.error = ERROR_BAD_FORMAT;
    }
    command.programFolder = HostFolderOf(*host);
    command.windowsProgram = IsWindowsProgram(*host);
    if (command.windowsProgram)
        command.arguments.push_back("wine");
    command.arguments.push_back(*host);
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return command;
}

bool MarkExecutableIfProgram(const std::string& hostPath) {
    // O_NOFOLLOW refuses a symbolic link, so only the named file itself can be changed.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info;
    char head[4] = {};
    ssize_t got = 0;
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        // One read of up to four bytes, retried only when interrupted; a shorter file cannot match
        // the ELF check.
        while ((got = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {
        }
    }
    bool program = (got >= 4 && std::memcmp(head,
                                            "\x7f"
                                            "ELF",
                                            4) == 0) ||
                   (got >= 2 && head[0] == '#' && head[1] == '!');
    if (!regular || !program) {
        ::close(fd);
        return false;
    }
    mode_t mode = info.st_mode & 07777;
    // Adds an execute bit for each read bit: 0644 gives 0444 >> 2 = 0111, so 0755; a file that
    // needs no new bit is success without fchmod.
    mode_t executable = mode | ((mode & 0444) >> 2);
    bool changed = executable == mode || ::fchmod(fd, executable) == 0;
    if (!changed)
        Log(LogLevel::warning, "cannot make %s executable: %s", hostPath.c_str(),
            std::strerror(errno));
    ::close(fd);
    return changed;
}

}  // namespace aqx

HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result) {
    auto answer = [](int code) {
        return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
    };
    if (result)
        result[0] = '\0';
    if (!file || !*file)
        return answer(SE_ERR_FNF);
    std::string path = file;
    bool absolute = path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':');
    // A relative name is joined to directory, or to "." when directory is null or empty.
    if (!absolute)
        path = std::string(directory && *directory ? directory : ".") + "\\" + path;
    auto host = aqx::ToHostPath(path);
    if (!host)
        return answer(SE_ERR_PNF);
    if (!aqx::HostExists(*host))
        return answer(static_cast<int>(aqx::MissingReason(*host)));

    std::string type = aqx::MimeTypeOfName(*host);
    auto entry = aqx::DefaultApplicationEntry(type);
    if (!entry) {
        aqx::Log(aqx::LogLevel::info, "no application opens %s (%s)", path.c_str(),
                 type.empty() ? "unknown type" : type.c_str());
        return answer(SE_ERR_NOASSOC);
    }
    std::string program = aqx::ToWindowsPath(*entry);
    // The result buffer is taken to hold kResultBytes bytes, terminator included; a longer path is
    // reported as no association rather than cut.
    if (program.size() + 1 > aqx::kResultBytes) {
        aqx::Log(aqx::LogLevel::warning, "the application path for %s is too long: %s",
                 path.c_str(), program.c_str());
        return answer(SE_ERR_NOASSOC);
    }
    if (result)
        std::memcpy(result, program.c_str(), program.size() + 1);
    return answer(42);
}

UINT WinExec(LPCSTR commandLine, UINT) {
    std::string text = commandLine ? commandLine : "";
    aqx::HostCommand command = aqx::ResolveCommandLine(text);
    if (command.error != 0) {
        aqx::Log(aqx::LogLevel::warning, "cannot start \"%s\" (error %u)", text.c_str(),
                 command.error);
        return command.error;
    }
    // The first argument, which may be wine, a host program or the head of a desktop entry's Exec,
    // must be found as an executable by FindProgram.
    auto program = aqx::FindProgram(command.arguments.front());
    if (!program) {
        // For a Windows program the first argument is wine, so its absence gives ERROR_BAD_FORMAT,
        // as does an absolute path that FindProgram rejects; any other name is not found.
        UINT error = command.windowsProgram || command.arguments.front().front() == '/'
                         ? ERROR_BAD_FORMAT
                         : ERROR_FILE_NOT_FOUND;
        aqx::Log(aqx::LogLevel::warning, "cannot start \"%s\": %s is not an executable program",
                 text.c_str(), command.arguments.front().c_str());
        return error;
    }
    command.arguments.front() = *program;
    int error = aqx::StartProgram(command.arguments);
    if (error != 0) {
        aqx::Log(aqx::LogLevel::warning, "cannot start %s: %s", program->c_str(),
                 std::strerror(error));
        // An errno from StartProgram maps to a WinExec code; one with no mapping returns 0.
        return aqx::ResultOfStartError(error);
    }
    aqx::Log(aqx::LogLevel::info, "started %s", aqx::Joined(command.arguments).c_str());
    return aqx::kStarted;
}
