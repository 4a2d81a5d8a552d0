// Lines of the journal and the manifest: fields separated by TABs, one record per line.
//
// A field may hold any byte: a backslash, a TAB, a line feed or a carriage return in it is
// written as "\\", "\t", "\n" or "\r", so a record always stays on one line whatever names
// the installation meets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

// The fields joined into one line, ending with its line feed.
std::string FormatRecord(std::initializer_list<std::string_view> fields);

// The fields of one line (without its line feed); nullopt when an escape is malformed.
std::optional<std::vector<std::string>> ParseRecord(std::string_view line);

}  // namespace aqx
