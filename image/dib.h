// DIB files and 256-colour bitmap resources, read into device bitmaps with palettes.
//
// A packed DIB is one global memory block holding the information header, the colour
// table and the pixels, exactly as a bitmap file holds them after its 14-byte file header.
// The pixels are always taken to follow the colour table; the file header's pixel offset
// is ignored. Besides the 40-byte information header, the 12-byte core header (with 3-byte
// colour entries) and the longer later headers (whose colour table follows them) are read.
//
// Every size is checked before anything is allocated or read: a file shorter than its
// headers, colour table or pixels declare is refused.
#pragma once

#include "platform/file.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/win32.h"

// TRUE once the file was read as a DIB; then bitmap and palette are set, each null when it
// could not be made (no colour table gives no palette). FALSE leaves both untouched.
BOOL LoadDibImage(LPCSTR path, HBITMAP& bitmap, HPALETTE& palette);

// The file's DIB as a new movable block (the caller frees it), or null when the file cannot
// be opened, is not signed "BM", is not a DIB of a supported layout, or is too short.
HGLOBAL LoadDibFromFile(LPCSTR path);

// Reads count bytes in pieces of at most 32,767; FALSE when a piece comes up short or the
// file reports an error.
BOOL ReadInChunks(CFile& file, void* destination, DWORD count);

// The colour count of a locked packed DIB: the colours used when set, else 2, 16 or 256
// for 1, 4 and 8 bits, 0 otherwise.
WORD DibColorCount(const void* dib);
// The colour table's size in bytes (4 per entry, 3 with a core header).
DWORD DibColorTableBytes(const void* dib);
// Where the pixels of a locked packed DIB start: after the header, the bit-field masks
// that follow a 40-byte header, and the colour table.
BYTE* DibPixelData(void* dib);

// The DIB's colour table as a palette, or null when it has none.
HPALETTE MakeDibPalette(HGLOBAL dib);
// A device bitmap of the DIB made on the screen, with palette selected when given.
HBITMAP MakeBitmapFromDib(HGLOBAL dib, HPALETTE palette);

// The 256-colour bitmap resource of the program named name: a 40-byte header, exactly 256
// colour entries and the pixels. TRUE once found and loaded, with bitmap and palette each
// null when it could not be made (as when the resource is shorter than it declares);
// FALSE leaves both untouched.
BOOL LoadBitmapResource256(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette);
// The 256 entries after the 40-byte header of a loaded resource of at least 1,064 bytes.
HPALETTE MakeResourcePalette256(HGLOBAL resource);
