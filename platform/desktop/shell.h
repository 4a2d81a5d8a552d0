// The shell calls the installer makes: the program associated with a document, and the
// start of a command line.
//
// FindExecutableA finds the association the freedesktop way (the file's MIME type from its
// extension, the default application for that type, the program of its desktop entry). Its
// result is the Windows path of that desktop entry ("Z:\usr\share\applications\x.desktop"):
// it names the association even when the program's own path has no dot, as
// "/usr/bin/xdg-open" has none, and WinExec starts a desktop entry named as the program of
// a command line through the entry's Exec, the rest of the line being its files.
//
// WinExec reads the command line as command_line.h says, maps the program and every
// argument that names an existing file or folder to its real host path (names found
// without regard to case), and starts it without a shell and without waiting, the way
// launch.h decides for the program's file: a native program itself, a Windows program
// through wine, a document with its application, a terminal program in a terminal
// emulator. Other arguments reach the program as written ("/Config=ABC" stays so).
#pragma once

#include <string>
#include <vector>

#include "platform/core/win32.h"

// Results of FindExecutableA (above 32: success).
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;

// Results of WinExec (above 31: success).
inline constexpr UINT ERROR_FILE_NOT_FOUND = 2;
inline constexpr UINT ERROR_PATH_NOT_FOUND = 3;
inline constexpr UINT ERROR_ACCESS_DENIED = 5;
inline constexpr UINT ERROR_BAD_FORMAT = 11;

// The program that opens file (relative to directory, or to the current folder when
// directory is null), written into result. The callers' buffers hold 256 bytes, so at most
// that many are written; a longer path counts as no association. result is empty on
// failure. Returns a value above 32 on success, SE_ERR_FNF when the file does not exist,
// SE_ERR_PNF when its folder does not, SE_ERR_NOASSOC when nothing opens it.
HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result);

// Starts a command line; show is the window's show command, which a host program decides
// for itself. Returns a value above 31 on success, ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND for a program that is not there, ERROR_ACCESS_DENIED for a folder,
// ERROR_BAD_FORMAT for a file that cannot run (a Windows program without wine, a file that
// is not executable, a broken desktop entry), 0 when the system lacks the resources.
UINT WinExec(LPCSTR commandLine, UINT show);

namespace aqx {

// A Windows command line turned into what a host process runs.
struct HostCommand {
    UINT error = 0;                      // 0, or the WinExec result that says why it cannot run
    std::string failure;                 // with error: why, as a clause ("it does not exist")
    std::string program;                 // the program as the line writes it
    std::vector<std::string> arguments;  // [0] an absolute path or a program name for $PATH
    std::string folder;                  // where it runs (launch.h), if anywhere in particular
    bool terminal = false;               // the command runs inside a terminal
    bool document = false;               // the line names a document rather than a program
    bool lacking = false;                // with error: this machine lacks what it needs
};

// Reads and maps a command line as WinExec does, without starting anything.
HostCommand ResolveCommandLine(const std::string& commandLine);

// The sentence for a command that cannot run ("cannot start C:\App\Tool.exe: it does not
// exist", "cannot open ..." for a document); empty when it can.
std::string StartFailureSentence(const HostCommand& command);

// What a start came to: WinExec's result, and when nothing started the sentence that says
// why ("cannot start C:\App\Tool.exe: it is a Windows program and wine is not installed").
struct StartOutcome {
    UINT result = 0;
    std::string failure;
};

// WinExec, with its reason.
StartOutcome StartCommandLine(const std::string& commandLine);

}  // namespace aqx
