// PCX images, from files or from the program's "PCX" resources, into device bitmaps.
//
// Follows the PCX format description: a 128-byte header (manufacturer 10, encoding 1)
// and run-length encoded scanlines, each holding the planes one after another. Read are
// the five layouts (bits per pixel x planes) 1 x 1, 4 x 1, 1 x 4, 8 x 1 and 8 x 3; every
// other layout is refused. Images wider or taller than 16,384 pixels, scanlines over
// 65,535 bytes, scanlines longer than the DIB row they are copied into, and lines (0 bytes
// per line, say) too short for the width are refused as well, and so is a source too short
// for the image even if every byte of it were part of a run of 63.
//
// Colours: 2 and 16-colour images take the header's palette, except that version 3 and 4
// headers (which carry none) take black and white or the built-in 16-colour table, and a
// monochrome palette whose two entries are one colour becomes black and white. 256-colour
// images take the 768 bytes after the marker byte 12 that follows the image data; where
// there is no such palette (no marker within reach, too few bytes after it, or a version
// 3 or 4 header), they fall back to a grey ramp: entry i is (i, i, i).
#pragma once

#include "platform/core/file.h"
#include "platform/core/memory.h"
#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

inline constexpr int kPcxSuccess = 0;
inline constexpr int kPcxCannotOpen = -1;
inline constexpr int kPcxNoData = -3;
inline constexpr int kPcxNoMemory = -26;
inline constexpr int kPcxNoBlock = -100;
inline constexpr int kPcxBitmapFailed = -999;
inline constexpr int kPcxBadHeader = -3000;

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kPcxReadBufferBytes = 8192;
// The DIB block: header, room for 256 colour entries, then the rows (bottom row first).
inline constexpr int kDibBlockPixelOffset = 1064;

// A decoded image: a locked movable block holding a BITMAPINFO and the pixel rows.
struct DibBlock {
    BITMAPINFO* info = nullptr;
    BYTE* bits = nullptr;
    HGLOBAL memory = nullptr;
};

// Both set the outputs to null first. 0, or a negative code from the list above; the
// palette may survive a failure after it was made and belongs to the caller then.
int PcxFileToBitmap(HDC dc, LPCSTR path, HBITMAP& bitmap, HPALETTE& palette);
int PcxResourceToBitmap(HDC dc, HMODULE module, LPCSTR name, HBITMAP& bitmap, HPALETTE& palette);

int LoadPcxFile(LPCSTR path, DibBlock& block, HPALETTE& palette);
int LoadPcxResource(HMODULE module, LPCSTR name, DibBlock& block, HPALETTE& palette);
// Decodes the image at the source's position. On success the block holds the DIB and the
// palette output the palette (null for 24 bits); on failure the block is empty.
int DecodePcx(CFile& source, DibBlock& block, HPALETTE& palette);

// 0 for a header of a layout that is read, else -3000.
int CheckPcxHeader(const BYTE* header);

// Unpacks run-length encoded bytes into destination until it is full. A run that does not
// fit is carried into the next call through runCount and runValue. Returns the source
// bytes consumed, or -2 when the source ran out first (the carried run is then as it was
// on entry).
int UnpackPcxScanline(const BYTE* source, WORD sourceCount, BYTE* destination,
                      WORD destinationCount, WORD& runCount, BYTE& runValue);

// 0; -100 for a record without memory; -999 when the block cannot be unlocked or freed.
int FreeDibBlock(DibBlock& block);
