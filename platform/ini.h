// INI files, as the Windows profile calls read and write them.
//
// Sections and keys match without regard to case and with blanks around them ignored.
// A file name without a folder means a file in the Windows folder. Writes keep every
// other line of the file as it was (comments, blank lines, unknown text) and replace the
// file atomically: a failure leaves the old file whole.
#pragma once

#include "platform/win32.h"

// Sets key in section to value, creating the file and the section when missing. A null key
// removes the whole section, a null value removes the key. False when the file cannot be
// written (a missing folder is not created, as on Windows).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Copies the value of key in section into buffer (cut to fit), or defaultValue when absent;
// returns the number of characters copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file);
