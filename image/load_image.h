// LoadImageByName: the one entry point that turns an image name into a bitmap and a
// palette. The extension of the name's last component, compared without regard to case,
// picks the source and the loader:
//   BMP, DIB  a DIB file at the path               (LoadDibImage)
//   PCX       a PCX file at the path               (PcxFileToBitmap)
//   P         the program's "PCX" resource named by the whole name
//   B4        the program's bitmap resource named by the whole name (LoadBitmapA)
//   B8        the program's 256-colour bitmap resource named by the whole name
// Any other extension, or none, gives FALSE and leaves both outputs as they were. The
// caller owns and deletes every non-null handle it receives, whatever the result.
#pragma once

#include <string>

#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

// A FALSE result is logged as a warning with the loader's reason: the installer draws no
// picture then and says nothing else.
BOOL LoadImageByName(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette);
// The same without the log line: on FALSE, reason says why, in the loader's own words.
BOOL LoadImageByName(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette, std::string& reason);
