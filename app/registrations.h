// The installations setup registered ($XDG_DATA_HOME/aqx/installed), as a user names them:
// by the product's name, by the folder it went into, or both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/manifest.h"

// The registration of product name (any, when nullopt) in the folder typed as destination
// (any, when empty: a host or a Windows path, as the destination dialog takes it). nullopt
// with why, a sentence for the user, when there is none, or more than one (ambiguous then
// says so).
std::optional<aqx::Manifest> FindRegistration(const std::optional<std::string>& name,
                                              const std::string& destination, std::string& why,
                                              bool* ambiguous = nullptr);

// The registered installations, a line each: name, destination, date, file count; a
// manifest that cannot be read is left out with a line in problems.
std::vector<std::string> DescribeRegistrations(std::vector<std::string>* problems);
