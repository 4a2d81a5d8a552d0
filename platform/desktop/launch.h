// How a host file is started: the one decision that WinExec (and so the installer's "Run")
// and the menu entries' Exec share, so that a file starts the same way from either.
//
// What the file is decides, not its name's extension (a Windows script calls a shell script
// "Tool.EXE" as readily as "tool"):
// - a desktop entry (".desktop") runs its Exec, the arguments being its files;
// - a native program (an ELF file, a "#!" script, or an executable file that no application
//   opens as a document) runs itself;
// - a Windows program (an "MZ" header, or a ".com" file, which has no header) runs through
//   wine, when wine is installed;
// - anything else is a document: the application that opens its MIME type runs it (its
//   Exec with the document), else xdg-open when that is installed.
// A terminal program (Terminal=true in its desktop entry, vim for text, say) is marked so:
// a menu entry says Terminal=true, a direct start puts it in a terminal emulator.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/win32.h"

namespace aqx {

struct Launch {
    std::vector<std::string> arguments;  // [0] an absolute path, or a program name for $PATH
    bool terminal = false;               // runs inside a terminal
    bool document = false;               // the file is opened by an application rather than run
    std::string folder;                  // where it runs: the program's folder, or the document's
    UINT error = 0;                      // 0, or the WinExec result that says why it cannot start
    std::string failure;                 // with error: why, as a clause ("wine is not installed")
    bool lacking = false;  // with error: what this machine lacks (wine, any application
                           // for the document), not a fault of the file or the command
};

// The start of the file at hostPath with arguments (host paths already where they name
// files): for a document they are further files to open.
Launch PlanLaunch(const std::string& hostPath, const std::vector<std::string>& arguments);

// The terminal emulator that a terminal program is started in: x-terminal-emulator (whose
// "-e" takes the rest of the line as the command, as every Debian terminal's alternative
// does). The whole command, nullopt when there is none.
std::optional<std::vector<std::string>> CommandInTerminal(const std::vector<std::string>& command);

// The command as a user would type it into a POSIX shell.
std::string ShellCommandText(const std::vector<std::string>& command);

}  // namespace aqx
