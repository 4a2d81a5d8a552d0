// The setup script's action lists, carried out after a successful installation: extra file
// copies ("Copy"), deletions ("Del") and INI values ("Ini").
//
// Each list is read entry by entry, from its first number up to 9999, and ends at the first
// number that is absent ("Copy" and "Del" start at 0, "Ini" at 1). An entry that fails has no
// effect and the next one follows: nothing is shown to the user, but every entry carried out
// and every failure goes to the log. An entry that lacks its separators is skipped (with a
// warning) rather than carried out with fields it does not have.
#pragma once

#include <functional>

#include "platform/cstring.h"

// Expands the folder macros of a script value.
using ScriptMacroExpander = std::function<CString(const CString&)>;

// "Copy" entries: source "#" target, each half expanded on its own; the source file replaces
// the target.
void RunCopyList(const ScriptMacroExpander& expandMacros);

// "Del" entries: the expanded path of a file to delete. A file that is not there is passed
// over; a folder is never deleted.
void RunDeleteList(const ScriptMacroExpander& expandMacros);

// "Ini" entries, expanded whole, then split at TABs: folder, file name, section, key, and the
// rest, further TABs included, as the value. The value is written into the file named by
// folder and file name joined as they stand (a bare file name is one in the Windows folder).
void RunIniList(const ScriptMacroExpander& expandMacros);
