// Undoing an installation, or finishing one, from the records of its journal.
//
// Both work from the records alone, reopening the target folders by the host paths that the
// journal holds, so a run that ends in a failure and the next run after a kill take the same
// way. Every step may be taken again: a change that was never begun, or was undone already,
// is passed over.
#pragma once

#include <string>
#include <vector>

#include "engine/journal.h"

namespace aqx {

// Puts back what the records changed, last change first: replaced and deleted files get
// their old content back, new files and folders go (a folder only when empty), INI keys get
// their old values (a key changed by someone else since is left as it is). Returns what could
// not be put back, one line each; empty when everything was.
std::vector<std::string> RollBack(const std::vector<JournalRecord>& records);

// After the commit: removes the old files that were kept aside and any leftover temporary
// file. Returns what could not be removed.
std::vector<std::string> FinishCommitted(const std::vector<JournalRecord>& records);

// True when the records end with the commit.
bool IsCommitted(const std::vector<JournalRecord>& records);

}  // namespace aqx
