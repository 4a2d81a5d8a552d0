/*
 * Splits a Windows command line into its program and arguments before a host process starts.
 * ReadCommandLine takes the program first, either from quotes or through UnquotedProgramLength,
 * which asks the caller's NameQueries whether prefixes name files. The rest becomes one argument
 * when it names something as a whole; otherwise it goes through SplitWindowsArguments. The
 * one-argument overload answers those queries with stat on the host path that ToHostPath maps each
 * Windows path to.
 */
#include "platform/core/command_line.h"

#include <sys/stat.h>

#include <optional>

#include "platform/core/cstring.h"
#include "platform/core/path.h"
#include "platform/core/strings.h"

namespace aqx {
namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// The length of the text up to and including the first ".exe" that ends a word.
std::optional<std::size_t> FirstExeEnd(std::string_view text) {
    // Matches case-insensitively and needs a blank or the end after the four letters: in
    // "C:\App.exe -x" the match at 6 is followed by a blank, so 10 is returned, while ".exec"
    // never matches.
    for (std::size_t at = 0; at + 4 <= text.size(); ++at) {
        bool endsWord = at + 4 == text.size() || IsBlank(text[at + 4]);
        if (endsWord && EqualsNoCase(text.substr(at, 4), ".exe"))
            return at + 4;
    }
    return std::nullopt;
}

// The length of the program part of an unquoted command line without leading blanks.
std::size_t UnquotedProgramLength(std::string_view text, const NameQueries& queries) {
    std::size_t firstBlank = 0;
    while (firstBlank < text.size() && !IsBlank(text[firstBlank]))
        ++firstBlank;
    // A line with no blank is all program.
    if (firstBlank == text.size())
        return text.size();

    // Up to ".exe" whether or not that exists: a shorter name that exists ("C:\Program")
    // is never run in its place.
    if (auto exeEnd = FirstExeEnd(text))
        return *exeEnd;
    // Tries the longest prefix first and stops only where a word ends on a non-blank and a file
    // exists. Only prefixes longer than the first word are asked about; the first word is the
    // fallback.
    for (std::size_t end = text.size(); end > firstBlank; --end) {
        bool endsWord = end == text.size() || IsBlank(text[end]);
        if (endsWord && !IsBlank(text[end - 1]) && queries.namesFile(text.substr(0, end)))
            return end;
    }
    return firstBlank;
}

// False on an empty path or one ToHostPath cannot map, so neither query answers yes then.
bool HostStat(std::string_view windowsPath, struct stat& info) {
    if (windowsPath.empty())
        return false;
    auto host = ToHostPath(windowsPath);
    return host && ::stat(host->c_str(), &info) == 0;
}

}  // namespace

std::vector<std::string> SplitWindowsArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        if (at == text.size())
            return arguments;
        std::string argument;
        bool quoted = false;
        while (at < text.size() && (quoted || !IsBlank(text[at]))) {
            char ch = text[at];
            // A run of backslashes is read whole. For a\\\"b the run of three before a quote gives
            // one backslash and a literal quote (a\"b). Two before a quote give one backslash and
            // open quoting.
            if (ch == '\\') {
                std::size_t run = 0;
                while (at + run < text.size() && text[at + run] == '\\')
                    ++run;
                bool beforeQuote = at + run < text.size() && text[at + run] == '"';
                argument.append(beforeQuote ? run / 2 : run, '\\');
                at += run;
                if (beforeQuote && run % 2 == 1) {
                    argument += '"';
                    ++at;
                }
                continue;
            }
            if (ch == '"') {
                // Inside quotes a doubled quote is one literal quote and quoting stays on. Outside
                // quotes each quote only toggles, so "" outside yields nothing.
                if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
                    argument += '"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += ch;
            ++at;
        }
        // Pushed even when empty, so a lone "" gives one empty argument; an unclosed quote runs
        // the argument to the text's end.
        arguments.push_back(std::move(argument));
    }
}

CommandLine ReadCommandLine(std::string_view text, const NameQueries& queries) {
    CommandLine line;
    text = TrimStart(text);
    std::string_view rest;
    if (!text.empty() && text.front() == '"') {
        // Without a closing quote the program is everything after the opening quote, and no
        // arguments remain.
        std::size_t close = text.find('"', 1);
        line.program =
            std::string(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
        rest = close == std::string_view::npos ? std::string_view() : text.substr(close + 1);
    } else {
        std::size_t length = UnquotedProgramLength(text, queries);
        line.program = std::string(text.substr(0, length));
        rest = text.substr(length);
    }
    rest = TrimStart(rest);
    std::string_view whole = TrimEnd(rest);
    if (whole.empty())
        return line;
    // The trimmed rest is tested as one name, so "C:\My Docs\a.txt" naming a file stays one
    // argument rather than two.
    if (queries.namesFileOrFolder(whole)) {
        line.arguments.emplace_back(whole);
        return line;
    }
    line.arguments = SplitWindowsArguments(rest);
    return line;
}

CommandLine ReadCommandLine(std::string_view text) {
    NameQueries queries;
    queries.namesFile = [](std::string_view path) {
        struct stat info;
        return HostStat(path, info) && S_ISREG(info.st_mode);
    };
    queries.namesFileOrFolder = [](std::string_view path) {
        struct stat info;
        return HostStat(path, info);
    };
    return ReadCommandLine(text, queries);
}

}  // namespace aqx
