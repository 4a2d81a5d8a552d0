// Reading a Windows command line: which part is the program and which are its arguments.
//
// Windows hands a program its command line as one string; the program and the C run-time
// split it. Here the split happens before a host process is started, so it follows the same
// rules, with one safe reading of an unquoted program path that holds blanks (where Windows
// would try "C:\Program.exe", then "C:\Program Files\App.exe", ...):
// - a quoted program path is taken as quoted;
// - an unquoted one is the text up to the first ".exe" that ends a word, or else the
//   longest prefix ending before a blank that names an existing file (never a shorter one
//   that happens to exist), or else the first word;
// - the rest is one argument when, as a whole, it names an existing file or folder (an
//   unquoted document path with blanks), and is otherwise split with the C run-time rules.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

// Splits arguments as the C run-time does: blanks (space, tab) separate arguments outside
// double quotes; 2n backslashes before a quote give n backslashes and the quote opens or
// closes quoting, 2n+1 give n backslashes and a literal quote; other backslashes are
// literal; "" inside quotes is a literal quote.
std::vector<std::string> SplitWindowsArguments(std::string_view text);

struct CommandLine {
    std::string program;  // as written, without its quotes
    std::vector<std::string> arguments;
};

// How the reader asks whether a Windows path names something.
struct NameQueries {
    std::function<bool(std::string_view)> namesFile;          // an existing file, not a folder
    std::function<bool(std::string_view)> namesFileOrFolder;  // anything existing
};

CommandLine ReadCommandLine(std::string_view text, const NameQueries& queries);

// The same over the drive map, names found without regard to case.
CommandLine ReadCommandLine(std::string_view text);

}  // namespace aqx
