// Program Manager's DDE command strings: "[CreateGroup(My App)][ShowGroup(My App,1)]".
//
// An execute string holds one or more commands, each a name in square brackets with its
// arguments in parentheses, separated by commas. Double quotes protect commas and
// parentheses inside an argument and stay part of it. A ")" closes the arguments only where
// the "]" of the command follows it, so titles such as "App (beta)" pass unquoted.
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

// An argument used as a name (a group, a title, an icon path): without the blanks around it,
// and without the double quotes around it when it is quoted as a whole.
std::string ProgmanName(std::string_view argument);

}  // namespace aqx
