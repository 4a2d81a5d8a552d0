// Installations that a run left unfinished (killed, powered off), finished by a later run.
#pragma once

#include <string>
#include <vector>

namespace aqx {

// Takes up every journal in <stateFolder>/transactions whose installation is no longer
// running: one that had committed gets its kept copies removed, any other is rolled back.
// A journal that cannot be read is renamed "*.damaged" and reported, never acted on.
// Returns a line for each installation taken up and for each thing that could not be put
// back; empty when there was nothing to do.
std::vector<std::string> RecoverInterrupted(const std::string& stateFolder);

}  // namespace aqx
