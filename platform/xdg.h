// The freedesktop base directories: where desktop integration data and configuration live.
//
// Each follows the freedesktop base directory rules: a variable that is unset, empty or not
// an absolute path falls back to its default ($HOME/.local/share, $HOME/.config,
// /usr/local/share:/usr/share, /etc/xdg).
#pragma once

#include <string>
#include <vector>

namespace aqx {

std::string XdgDataHome();
std::string XdgConfigHome();
// In order of preference, without the home folder.
std::vector<std::string> XdgDataDirs();
std::vector<std::string> XdgConfigDirs();

// The home folder first, then the system folders: the search order for data files.
std::vector<std::string> XdgDataSearchPath();

}  // namespace aqx
