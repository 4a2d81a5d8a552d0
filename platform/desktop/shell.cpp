/*
 * Turns Windows command lines and file names into host actions. ResolveCommandLine reads a line,
 * maps its program and file arguments to host paths and asks PlanLaunch how to start the file,
 * recording the plan or the reason it cannot run in a HostCommand without starting anything.
 * StartCommandLine takes that plan, wraps a terminal program in an emulator, resolves the program
 * and starts it, turning errno into WinExec results. FindExecutableA answers with the Windows path
 * of the desktop entry of the file's default application, and WinExec is StartCommandLine with its
 * failure sentence logged.
 */
#include "platform/desktop/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/core/command_line.h"
#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/mime.h"

namespace aqx {
namespace {

// The callers' result buffers, terminator included.
constexpr std::size_t kResultBytes = 256;
// The single success value returned; callers treat anything above 31 as success.
constexpr UINT kStarted = 33;

// "/opt/app/run" gives "/opt/app"; "/run" has its slash at 0 and gives "/" rather than an empty
// string.
std::string HostFolderOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool HostExists(const std::string& hostPath) {
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0;
}

// Why a path that does not exist is missing: the file, or already its folder.
UINT MissingReason(const std::string& hostPath) {
    return HostExists(HostFolderOf(hostPath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Empty when the query fails (0) or reports a length that does not fit; LocateBareProgram skips
// empty folders.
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
    // A current folder longer than the buffer is left out of the search rather than truncated.
    if (length > 0 && length < sizeof current)
        folders.emplace_back(current);
    folders.push_back(WindowsFolder(GetSystemDirectoryA));
    folders.push_back(WindowsFolder(GetWindowsDirectoryA));
    std::vector<std::string> names{name};
    // "setup" is tried as written, then as "setup.exe"; "setup.bat" is tried only as written.
    if (name.find('.') == std::string::npos)
        names.push_back(name + ".exe");
    // Folder order wins over name order: the current folder's "setup.exe" is found before a system
    // folder's "setup".
    for (const auto& folder : folders) {
        for (const auto& candidate : names) {
            if (folder.empty())
                continue;
            auto host = ToHostPath(folder + "\\" + candidate);
            if (host && IsHostFile(*host))
                return host;
        }
    }
    // Not found in any Windows folder: the bare name is looked up on the host's PATH.
    return FindProgram(name);
}

// An argument that names an existing file or folder becomes its host path.
std::string MapArgument(const std::string& argument) {
    // A leading '/' is kept as written, so switches such as "/Config=ABC" are never mapped.
    if (argument.empty() || argument.front() == '/')
        return argument;
    auto host = ToHostPath(argument);
    return host && HostExists(*host) ? *host : argument;
}

// Other errno values give 0, the "no resources" result.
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

}  // namespace

HostCommand ResolveCommandLine(const std::string& commandLine) {
    HostCommand command;
    CommandLine line = ReadCommandLine(commandLine);
    command.program = line.program;
    if (line.program.empty()) {
        command.error = ERROR_FILE_NOT_FOUND;
        command.failure = "the command names no program";
        return command;
    }
    std::vector<std::string> arguments;
    for (const auto& argument : line.arguments)
        arguments.push_back(MapArgument(argument));

    // A name with no '\', '/' or ':' is searched for; when the search fails it is still mapped
    // relative to the current folder below.
    bool bare = line.program.find_first_of("\\/:") == std::string::npos;
    std::optional<std::string> host = bare ? LocateBareProgram(line.program) : std::nullopt;
    if (!host)
        host = ToHostPath(line.program);
    // ToHostPath gives nullopt for a drive letter that is not mapped.
    if (!host) {
        command.error = ERROR_PATH_NOT_FOUND;
        command.failure = "it lies on a drive that is not mapped";
        return command;
    }
    Launch launch = PlanLaunch(*host, arguments);
    command.error = launch.error;
    command.failure = std::move(launch.failure);
    command.arguments = std::move(launch.arguments);
    command.terminal = launch.terminal;
    command.document = launch.document;
    command.lacking = launch.lacking;
    command.folder = std::move(launch.folder);
    return command;
}

std::string StartFailureSentence(const HostCommand& command) {
    if (command.error == 0)
        return {};
    return (command.document ? "cannot open " : "cannot start ") + command.program + ": " +
           command.failure;
}

StartOutcome StartCommandLine(const std::string& commandLine) {
    HostCommand command = ResolveCommandLine(commandLine);
    // Stores the result and reason in command so StartFailureSentence words it as "cannot start
    // <program>: <why>", or "cannot open" for a document.
    auto refused = [&command](UINT result, const std::string& why) {
        command.error = result;
        command.failure = why;
        return StartOutcome{result, StartFailureSentence(command)};
    };
    if (command.error != 0)
        return refused(command.error, command.failure);
    std::vector<std::string> arguments = command.arguments;
    // A terminal program's arguments are replaced by an emulator's command line that runs them.
    if (command.terminal) {
        auto inTerminal = CommandInTerminal(arguments);
        if (!inTerminal) {
            return refused(ERROR_BAD_FORMAT,
                           arguments.front() +
                               " runs in a terminal and no terminal emulator "
                               "(x-terminal-emulator) is installed; run it in one: " +
                               ShellCommandText(arguments));
        }
        arguments = std::move(*inTerminal);
    }
    auto program = FindProgram(arguments.front());
    if (!program) {
        // An absolute path that FindProgram rejects counts as a file that cannot run; an unfound
        // bare name as missing.
        return refused(arguments.front().front() == '/' ? ERROR_BAD_FORMAT : ERROR_FILE_NOT_FOUND,
                       arguments.front() + " is not an executable program");
    }
    // The resolved path replaces arguments[0], so StartProgram and the log both use it.
    arguments.front() = *program;
    if (int error = StartProgram(arguments); error != 0)
        return refused(ResultOfStartError(error), *program + ": " + std::strerror(error));
    Log(LogLevel::info, "started %s", ShellCommandText(arguments).c_str());
    return {kStarted, {}};
}

}  // namespace aqx

HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result) {
    // The status code travels in the HINSTANCE, as the Windows shell calls return it.
    auto answer = [](int code) {
        return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
    };
    // Cleared first so result is empty on every failure return.
    if (result)
        result[0] = '\0';
    if (!file || !*file)
        return answer(SE_ERR_FNF);
    std::string path = file;
    // Absolute means a leading '\' or '/', or a drive such as "C:"; "readme.txt" with a null
    // directory becomes ".\readme.txt".
    bool absolute = path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':');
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
    // A 255-byte path plus its terminator fills the 256-byte buffer exactly; one byte more is
    // reported as no association.
    if (program.size() + 1 > aqx::kResultBytes) {
        aqx::Log(aqx::LogLevel::warning, "the application path for %s is too long: %s",
                 path.c_str(), program.c_str());
        return answer(SE_ERR_NOASSOC);
    }
    if (result)
        std::memcpy(result, program.c_str(), program.size() + 1);
    // Any value above 32 means success.
    return answer(42);
}

UINT WinExec(LPCSTR commandLine, UINT) {
    // A null command line is read as an empty one.
    aqx::StartOutcome outcome = aqx::StartCommandLine(commandLine ? commandLine : "");
    if (!outcome.failure.empty())
        aqx::Log(aqx::LogLevel::warning, "%s", outcome.failure.c_str());
    return outcome.result;
}
