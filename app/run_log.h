// The log of a whole run of the installer: every step, every skipped entry and every
// failure, in a file of its own in the temporary folder (unless AQX_LOG already names one).
#pragma once

#include <string>

// Points the log at a new file in the temporary folder and returns its host path; with
// AQX_LOG set, returns that path and changes nothing. Empty when no file could be made.
std::string StartRunLog();

// The host path of this run's log; empty when there is none.
std::string RunLogPath();

// Takes up the installations that earlier runs left unfinished (a kill, a power loss): each
// is rolled back, or finished when it had committed, and a line says so on stderr and in
// the log (with sayNothingFound, a line says so when there was nothing to take up). Returns
// how many things could not be put back.
int RecoverEarlierRuns(bool sayNothingFound = false);
