// The setup script's action lists, carried out after a successful installation: extra file
// copies ("Copy"), deletions ("Del") and INI values ("Ini").
//
// Each list is read entry by entry, from its first number up to 9999, and ends at the first
// number that is absent ("Copy" and "Del" start at 0, "Ini" at 1). Every entry goes through
// the installation's transaction: its targets must lie in the destination, the Windows
// folder or the system folder, symlinks are not followed, and what it replaces, deletes or
// changes is kept until the installation commits. An entry that fails is logged and counted
// and the next one follows; the caller then rolls the whole installation back. An entry
// that lacks its separators is skipped with a warning rather than carried out with fields
// it does not have.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"

// Expands the folder macros of a script value.
using ScriptMacroExpander = std::function<CString(const CString&)>;

// "Copy" entries: source "#" target, each half expanded on its own; the source file replaces
// the target. Returns what failed, a line for each entry.
std::vector<std::string> RunCopyList(const ScriptMacroExpander& expandMacros);

// "Del" entries: the expanded path of a file to delete. A file that is not there is passed
// over; a folder is never deleted. Returns what failed, a line for each entry.
std::vector<std::string> RunDeleteList(const ScriptMacroExpander& expandMacros);

// "Ini" entries, expanded whole, then split at TABs: folder, file name, section, key, and the
// rest, further TABs included, as the value. The value is written into the file named by
// folder and file name joined as they stand (a bare file name is one in the Windows folder).
// Returns what failed, a line for each entry.
std::vector<std::string> RunIniList(const ScriptMacroExpander& expandMacros);
