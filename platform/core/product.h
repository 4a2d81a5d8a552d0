// Whose files and messages these are. The platform files the program's data under this name
// ($XDG_DATA_HOME/NAME/drive_c), prefixes its log lines and the desktop entries it makes
// with it. A program names itself before it does anything else; until then the name is the
// program's file name.
#pragma once

#include <string>
#include <string_view>

namespace aqx {

void SetProductName(std::string_view name);
const std::string& ProductName();

}  // namespace aqx
