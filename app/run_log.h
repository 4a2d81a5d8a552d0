// The log of a whole run of the installer: every step, every skipped entry and every
// failure, in a file of its own in the temporary folder (unless AQX_LOG already names one).
#pragma once

#include <string>

// Points the log at a new file in the temporary folder and returns its host path; with
// AQX_LOG set, returns that path and changes nothing. Empty when no file could be made.
std::string StartRunLog();
