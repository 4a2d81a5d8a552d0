// DIB files and 256-colour bitmap resources, read into device bitmaps with palettes.
//
// A packed DIB is one global memory block holding the information header, the colour
// table and the pixels. A file's pixels are read from the offset its file header gives (a
// gap before them is passed over; entries of a colour table that the offset cuts short are
// black), or from right after the colour table when that offset is 0. Besides the 40-byte
// information header, the 12-byte core header (with 3-byte colour entries) and the longer
// later headers (whose colour table follows them) are read.
//
// Every size is checked before anything is allocated or read: a file shorter than its
// headers or pixels declare, a pixel offset inside the headers, and run-length data that
// cannot make the picture it declares (platform/gfx/dib_format.h) are refused.
#pragma once

#include "platform/core/file.h"
#include "platform/core/memory.h"
#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

// Why a bitmap file was not read.
enum class DibFileError {
    none,
    cannotOpen,
    notBitmap,                 // shorter than a file header, or not signed "BM"
    unsupported,               // a header cut short, or of a layout or size that is not read
    pixelOffsetInHeaders,      // the file header's pixel offset points into the headers
    cut,                       // the file ends before the pixels its headers declare
    runLengthOutOfProportion,  // far too little run-length data for the picture
    runLengthEndsEarly,        // run-length data that stops before the last row
    readFailed,
    noMemory,
};

// The reason in words, for messages.
const char* DibFileErrorText(DibFileError error);

// TRUE once the file was read as a DIB; then bitmap and palette are set, each null when it
// could not be made (no colour table gives no palette). FALSE leaves both untouched and
// says why through error when it is given.
BOOL LoadDibImage(LPCSTR path, HBITMAP& bitmap, HPALETTE& palette, DibFileError* error = nullptr);

// The file's DIB as a new movable block (the caller frees it), or null (with the reason in
// error when it is given) when the file cannot be opened or read, or is refused.
HGLOBAL LoadDibFromFile(LPCSTR path, DibFileError* error = nullptr);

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
