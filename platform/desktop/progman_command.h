// Program Manager's DDE command strings: "[CreateGroup(My App)][ShowGroup(My App,1)]".
//
// An execute string holds one or more commands, each a name in square brackets with its
// arguments in parentheses, separated by commas. Double quotes protect commas, parentheses
// and brackets inside an argument, and a doubled quote inside them stands for one quote. A
// ")" closes the arguments only where the "]" of the command follows it, so titles such as
// "App (beta)" parse even unquoted; a sender quotes them all the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

struct ProgmanCommand {
    std::string name;                    // as written: "CreateGroup"
    std::vector<std::string> arguments;  // as written, quotes and blanks kept
};

// The commands of an execute string; nullopt when it is empty or malformed (a missing
// bracket or parenthesis, an unclosed quote, text between commands).
std::optional<std::vector<ProgmanCommand>> ParseProgmanCommands(std::string_view text);

// An argument as the sender meant it (a group, a title, a command line, an icon path):
// without the blanks around it and, when it is quoted as a whole, without those quotes and
// with each doubled quote inside read as one. Anything else stays as written.
std::string ProgmanName(std::string_view argument);

// The text written as an argument that ProgmanName reads back exactly: as it stands when it
// holds none of ',', '(', ')', '[', ']', '"' and no blank at either end, otherwise in double
// quotes with each quote inside doubled. nullopt for text holding a control character (a
// line break, say), which no menu name or command can carry.
std::optional<std::string> QuoteProgmanArgument(std::string_view text);

}  // namespace aqx
