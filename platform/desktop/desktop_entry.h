// Desktop entries (.desktop and .directory files) in the freedesktop desktop entry format
// (version 1.5 of its public description): reading the [Desktop Entry] group, and the two levels of
// quoting that an Exec key carries (the general escapes of string values, then the
// argument quoting of Exec itself).
#pragma once

#include "platform/core/text_encoding.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

// The keys of the [Desktop Entry] group without a locale suffix, values unescaped.
struct DesktopEntry {
    std::map<std::string, std::string> values;

    std::string Get(const std::string& key) const {
        auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    }
};

// Reads a desktop entry file of at most 1 MiB; nullopt when it cannot be read or has no
// [Desktop Entry] group.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& hostPath);

// The general escapes of string values: "\s" (used for blanks at either end), "\n", "\t",
// "\r" and "\\".
std::string EscapeDesktopValue(std::string_view value);
std::string UnescapeDesktopValue(std::string_view value);

// One argument as an Exec key wants it, before the general escapes: in double quotes when
// it is empty or holds a reserved character, with '"', '`', '$' and '\' escaped inside the
// quotes; '%' doubled everywhere, so no argument is read as a field code.
std::string QuoteExecArgument(std::string_view argument);

// The value to write for an Exec key that runs these arguments: each quoted, joined with
// spaces, then given the general escapes.
std::string FormatExecValue(const std::vector<std::string>& arguments);

// The arguments of an Exec value whose general escapes are already undone, quotes removed;
// field codes stay as written ("%f", "%%"). nullopt for an unclosed quote.
std::optional<std::vector<std::string>> SplitExec(std::string_view exec);

// What to pass for field codes.
struct ExecContext {
    std::vector<std::string> files;  // host paths for %f, %F, %u, %U
    std::string icon;                // %i
    std::string name;                // %c
    std::string entryPath;           // %k
};

// The command an Exec value runs: its arguments with field codes expanded. Files given to
// an Exec without a file field code are added at the end (a program and its document, as a
// Windows command line has them). nullopt for a malformed value, an unknown field code or
// an empty command.
std::optional<std::vector<std::string>> ExpandExec(std::string_view exec,
                                                   const ExecContext& context);

}  // namespace aqx
