// Plain folder and file operations shared by the installation and the post-install copies.
#pragma once

#include "platform/core/win32.h"

// True when the folder can be entered.
bool FolderExists(LPCSTR path);

// Creates the folder and every missing parent. Failures are passed over (an existing folder
// or a drive prefix does no harm); always true.
bool CreateFolderPath(LPCSTR path);

// Copies source over target, replacing it unless failIfExists. True when the target was
// written whole. The bytes go to a temporary file beside the target and replace it only
// once all are written, so a failed copy leaves an existing target as it was; a copied
// program (an ELF file or a "#!" script) is made executable. Failures are logged.
bool CopyWholeFile(LPCSTR source, LPCSTR target, bool failIfExists);
