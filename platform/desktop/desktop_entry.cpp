/*
 * Reads and writes freedesktop desktop entry files. ReadDesktopEntry keeps the unlocalised keys of
 * the [Desktop Entry] group, with their values unescaped. QuoteExecArgument and FormatExecValue
 * build an Exec value by quoting each argument and then escaping the whole line. SplitExec undoes
 * the quoting, and ExpandExec replaces field codes with the files, icon, name and entry path of an
 * ExecContext. An Exec value read back therefore goes through unescape, split and expand, in that
 * order.
 */
#include "platform/desktop/desktop_entry.h"

#include <cstdint>

#include "platform/core/file.h"
#include "platform/core/strings.h"

namespace aqx {
namespace {

constexpr std::size_t kMaximumEntryBytes = 1 << 20;

// The characters that make an Exec argument need quotes.
bool IsReserved(char ch) {
    switch (ch) {
        case ' ':
        case '\t':
        case '\n':
        case '"':
        case '\'':
        case '\\':
        case '>':
        case '<':
        case '~':
        case '|':
        case '&':
        case ';':
        case '$':
        case '*':
        case '?':
        case '#':
        case '(':
        case ')':
        case '`':
            return true;
        default:
            return false;
    }
}

bool NeedsBackslashInQuotes(char ch) {
    return ch == '"' || ch == '`' || ch == '$' || ch == '\\';
}

bool IsExecSeparator(char ch) {
    return ch == ' ' || ch == '\t';
}

}  // namespace

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& hostPath) {
    auto data = ReadSmallFile(hostPath, kMaximumEntryBytes);
    if (!data)
        return std::nullopt;
    DesktopEntry entry;
    bool inGroup = false, sawGroup = false;
    std::string_view text = *data;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = TrimLine(text.substr(0, end));
        // The last line need not end with a newline.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other group header turns collection off until [Desktop Entry] appears again.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        std::size_t equals = line.find('=');
        // Keys outside the group and lines without "=" are skipped silently.
        if (!inGroup || equals == std::string_view::npos)
            continue;
        std::string key(TrimLine(line.substr(0, equals)));
        // Localised values ("Name[de]") are not what a launcher runs or a lookup needs.
        if (key.empty() || key.find('[') != std::string::npos)
            continue;
        entry.values.emplace(std::move(key),
                             UnescapeDesktopValue(TrimLine(line.substr(equals + 1))));
    }
    // A file with no [Desktop Entry] group is not taken as an entry, even if it was read.
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

std::string EscapeDesktopValue(std::string_view value) {
    std::size_t leading = 0, trailing = 0;
    // Only leading and trailing spaces need \s, because the reader trims a value before unescaping
    // it; inner spaces stay literal.
    while (leading < value.size() && value[leading] == ' ')
        ++leading;
    // The bound keeps trailing from counting spaces already counted as leading. For "   ", leading
    // is 3 and trailing 0, and all three spaces become \s.
    while (trailing < value.size() - leading && value[value.size() - 1 - trailing] == ' ')
        ++trailing;
    std::string out;
    for (std::size_t at = 0; at < value.size(); ++at) {
        char ch = value[at];
        if (ch == ' ' && (at < leading || at >= value.size() - trailing)) {
            out += "\\s";
        } else if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch == '\r') {
            out += "\\r";
        } else {
            out += ch;
        }
    }
    return out;
}

std::string UnescapeDesktopValue(std::string_view value) {
    std::string out;
    for (std::size_t at = 0; at < value.size(); ++at) {
        // A lone backslash at the very end is kept as it is.
        if (value[at] != '\\' || at + 1 == value.size()) {
            out += value[at];
            continue;
        }
        char next = value[++at];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // Not a general escape (";" of string lists, or a mistake): kept as written.
                out += '\\';
                out += next;
        }
    }
    return out;
}

std::string QuoteExecArgument(std::string_view argument) {
    // An empty argument is quoted so that it survives splitting as an empty argument.
    bool quote = argument.empty();
    for (char ch : argument)
        quote = quote || IsReserved(ch);
    std::string out;
    if (quote)
        out += '"';
    for (char ch : argument) {
        if (ch == '%') {
            // % is doubled both in and out of quotes, so ExpandExec reads it back as one literal
            // percent sign.
            out += "%%";
            continue;
        }
        if (quote && NeedsBackslashInQuotes(ch))
            out += '\\';
        out += ch;
    }
    if (quote)
        out += '"';
    return out;
}

std::string FormatExecValue(const std::vector<std::string>& arguments) {
    std::string exec;
    for (const auto& argument : arguments) {
        if (!exec.empty())
            exec += ' ';
        exec += QuoteExecArgument(argument);
    }
    // Escaping comes after quoting, matching the reader, which unescapes before splitting. For
    // example, a"b is quoted to "a\"b" and stored as "a\\"b".
    return EscapeDesktopValue(exec);
}

std::optional<std::vector<std::string>> SplitExec(std::string_view exec) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (true) {
        while (at < exec.size() && IsExecSeparator(exec[at]))
            ++at;
        // Separators at the end leave no empty argument, and an all-blank value gives no
        // arguments.
        if (at == exec.size())
            return arguments;
        std::string argument;
        while (at < exec.size() && !IsExecSeparator(exec[at])) {
            if (exec[at] != '"') {
                // A quote may begin mid-argument: ab"c d" splits into the single argument abc d.
                argument += exec[at++];
                continue;
            }
            ++at;
            while (true) {
                // An unclosed quote makes the whole value invalid.
                if (at == exec.size())
                    return std::nullopt;
                char ch = exec[at++];
                if (ch == '"')
                    break;
                if (ch == '\\' && at < exec.size() && NeedsBackslashInQuotes(exec[at]))
                    ch = exec[at++];
                argument += ch;
            }
        }
        arguments.push_back(std::move(argument));
    }
}

std::optional<std::vector<std::string>> ExpandExec(std::string_view exec,
                                                   const ExecContext& context) {
    auto arguments = SplitExec(exec);
    if (!arguments)
        return std::nullopt;
    // Gives firstFile an empty string to refer to when there are no files.
    const std::string noFile;
    const std::string& firstFile = context.files.empty() ? noFile : context.files.front();
    std::vector<std::string> command;
    bool usedFiles = false;
    for (const auto& argument : *arguments) {
        // Matched against the split argument, so a standalone code expands to one argument per
        // file, or to none.
        if (argument == "%F" || argument == "%U") {
            command.insert(command.end(), context.files.begin(), context.files.end());
            usedFiles = true;
            continue;
        }
        if (argument == "%f" || argument == "%u") {
            if (!context.files.empty())
                command.push_back(firstFile);
            usedFiles = true;
            continue;
        }
        if (argument == "%i") {
            // A standalone %i becomes the two arguments --icon and the icon, or nothing when there
            // is no icon.
            if (!context.icon.empty()) {
                command.push_back("--icon");
                command.push_back(context.icon);
            }
            continue;
        }
        std::string expanded;
        for (std::size_t at = 0; at < argument.size(); ++at) {
            if (argument[at] != '%') {
                expanded += argument[at];
                continue;
            }
            if (++at == argument.size())
                return std::nullopt;
            switch (argument[at]) {
                case '%':
                    expanded += '%';
                    break;
                case 'f':
                case 'u':
                case 'F':
                case 'U':
                    // Inside a larger argument, every file code gives only the first file, since
                    // one argument cannot hold several.
                    expanded += firstFile;
                    usedFiles = true;
                    break;
                case 'i':
                    expanded += context.icon;
                    break;
                case 'c':
                    expanded += context.name;
                    break;
                case 'k':
                    expanded += context.entryPath;
                    break;
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm':
                    break;  // deprecated codes expand to nothing
                default:
                    return std::nullopt;
            }
        }
        command.push_back(std::move(expanded));
    }
    // Without any file code, the files go after the last argument. Exec "app" with files a and b
    // gives app, a, b, while "app %f" gives app, a.
    if (!usedFiles)
        command.insert(command.end(), context.files.begin(), context.files.end());
    // Fails when nothing names a program, as with Exec "%f" and no files, or when the first word
    // expands to empty.
    if (command.empty() || command.front().empty())
        return std::nullopt;
    return command;
}

}  // namespace aqx
