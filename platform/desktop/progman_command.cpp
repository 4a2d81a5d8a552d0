/*
 * Parses text made of bracketed commands such as "[Name(a,b)][Other]" into ProgmanCommand values,
 * and quotes and unquotes single arguments. ParseProgmanCommands walks the text with one index and
 * hands the argument list to ReadArguments, which keeps each argument raw, with its quotes and
 * blanks. ProgmanName later trims and unquotes one such argument, and QuoteProgmanArgument writes
 * an argument in the form that ProgmanName reads back.
 */
#include "platform/desktop/progman_command.h"

#include <cctype>

#include "platform/core/strings.h"

namespace aqx {
namespace {

// Blanks between a command's parts, line ends included.
constexpr std::string_view kProgmanBlanks = " \t\r\n";

bool IsBlank(char ch) {
    return kProgmanBlanks.find(ch) != std::string_view::npos;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// Reads the arguments after "(" up to the ")" that the closing "]" follows; at is left on
// that "]". False for an unclosed quote or a missing ")".
bool ReadArguments(std::string_view text, std::size_t& at, std::vector<std::string>& arguments) {
    std::string argument;
    bool quoted = false;
    while (at < text.size()) {
        char ch = text[at];
        // Quote characters toggle the state and are still appended below, so the argument keeps
        // them for ProgmanName.
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && ch == ',') {
            arguments.push_back(std::move(argument));
            argument.clear();
            ++at;
            continue;
        } else if (!quoted && ch == ')') {
            // A ')' closes the list only when a ']' follows after blanks; otherwise it stays part
            // of the argument, as in "(a)b)]".
            std::size_t after = SkipBlanks(text, at + 1);
            if (after < text.size() && text[after] == ']') {
                // "()" has no arguments; "(,)" has two empty ones.
                if (!arguments.empty() || !Trim(argument, kProgmanBlanks).empty())
                    arguments.push_back(std::move(argument));
                at = after;
                return true;
            }
        }
        argument += ch;
        ++at;
    }
    return false;
}

}  // namespace

std::optional<std::vector<ProgmanCommand>> ParseProgmanCommands(std::string_view text) {
    std::vector<ProgmanCommand> commands;
    std::size_t at = SkipBlanks(text, 0);
    while (at < text.size()) {
        // Anything between commands other than blanks makes the whole text invalid.
        if (text[at] != '[')
            return std::nullopt;
        at = SkipBlanks(text, at + 1);
        ProgmanCommand command;
        // The name runs over ASCII letters only, so "[Add2(x)]" stops at "2" and then fails on the
        // missing ']'.
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
            command.name += text[at++];
        if (command.name.empty())
            return std::nullopt;
        at = SkipBlanks(text, at);
        // The index moves past '(' before ReadArguments runs; a command without parentheses, such
        // as "[Reload]", keeps an empty argument list.
        if (at < text.size() && text[at] == '(' && !ReadArguments(text, ++at, command.arguments))
            return std::nullopt;
        if (at == text.size() || text[at] != ']')
            return std::nullopt;
        at = SkipBlanks(text, at + 1);
        commands.push_back(std::move(command));
    }
    // Empty or blank-only text is refused as well.
    if (commands.empty())
        return std::nullopt;
    return commands;
}

std::string ProgmanName(std::string_view argument) {
    argument = Trim(argument, kProgmanBlanks);
    // Unquoted text comes back trimmed but otherwise as written.
    if (argument.size() < 2 || argument.front() != '"')
        return std::string(argument);
    std::string name;
    for (std::size_t at = 1; at < argument.size(); ++at) {
        if (argument[at] != '"') {
            name += argument[at];
            continue;
        }
        // Only a quote at the very end closes the name, and a doubled quote inside stands for one:
        // "\"My \"\"Apps\"\"\"" gives My "Apps".
        if (at + 1 == argument.size())
            return name;
        if (argument[at + 1] != '"')
            break;  // closed before the end: not quoted as a whole
        name += '"';
        ++at;
    }
    return std::string(argument);
}

std::optional<std::string> QuoteProgmanArgument(std::string_view text) {
    // Blanks at either end need quotes, or ProgmanName's trim would drop them.
    bool quote = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return std::nullopt;
        quote = quote || std::string_view(",()[]\"").find(ch) != std::string_view::npos;
    }
    if (!quote)
        return std::string(text);
    std::string quoted = "\"";
    for (char ch : text)
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + '"';
}

}  // namespace aqx
