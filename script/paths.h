// Where the installer runs from, the script's folder macros, and thin file operations.
#pragma once

#include "platform/core/cstring.h"

// text with "$(Windows)", "$(System)", "$(Destination)" and "$(Source)" replaced, in that
// order and each over the whole text, without regard to case. "$(Destination)" is the
// script's "General" / "Destination"; "$(Source)" is the source folder without its backslash.
CString ExpandScriptMacros(const CString& text);

// One part of a path, split as _splitpath does: 0 the drive ("C:"), 1 the folder with its
// leading and trailing backslash, 2 the file title, 3 the extension without its dot. Any
// other part leaves out empty.
void GetPathPart(LPCSTR path, CString& out, int part);

// True if the platform reports a status for the name; a folder counts too.
bool FileExists(LPCSTR path);

// The whole file as text (a NUL byte ends it); false if it cannot be opened or read.
bool ReadTextFile(LPCSTR path, CString& out);

// Creates a new, empty, uniquely named file ("~MS" prefix) in the temporary folder and
// returns its full path; empty if none could be made.
CString MakeTempFileName();

// Deletes the file; every failure is passed over.
void DeleteFileQuietly(LPCSTR path);
