// The freedesktop base directories: where desktop integration data and configuration live.
//
// Each follows the freedesktop base directory rules: a variable that is unset, empty or not
// an absolute path falls back to its default (~/.local/share, ~/.config,
// /usr/local/share:/usr/share, /etc/xdg).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace aqx {

// The user's home folder: $HOME when it is an absolute path to a folder the user can write,
// else the home the password database gives for the user, on the same condition; nullopt
// when neither is. Never a shared folder such as /tmp: what is made there would be anyone's.
std::optional<std::string> HomeFolder();

// Empty when the folders setup writes (the data and configuration folders, drive C:) have a
// home to go in; otherwise the sentence that says why not and what to set.
std::string MissingHomeReason();

// Empty when there is no home folder and the variable is not set: see MissingHomeReason.
std::string XdgDataHome();
std::string XdgConfigHome();
// In order of preference, without the home folder.
std::vector<std::string> XdgDataDirs();
std::vector<std::string> XdgConfigDirs();

// The home folder first, then the system folders: the search order for data files.
std::vector<std::string> XdgDataSearchPath();

}  // namespace aqx
