// Pictures drawn with one colour transparent, and the bitmap copies that need.
//
// The mask is white where the picture has the key colour and black elsewhere; the picture
// has its key-colour pixels turned black. Drawing ANDs the mask onto the destination and
// then XORs the picture, so key-colour areas keep the destination. Where a width or height
// is asked for, -1 stands for the bitmap's full width or height.
#pragma once

#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

struct MaskedBitmap {
    HBITMAP image = nullptr;  // the picture; stored only once mask exists
    HBITMAP mask = nullptr;
};

// A new bitmap of the same size with the same pixels; the caller owns it.
HBITMAP CopyBitmap(HBITMAP bitmap);

BOOL BlitBitmapToDC(HDC dc, HBITMAP source, int sourceX, int sourceY, int width, int height,
                    int destinationX, int destinationY, DWORD rop);

// With stretch, the source's whole width and height from the source origin are stretched
// onto the destination rectangle.
BOOL BlitBitmapToBitmap(HDC reference, HBITMAP source, int sourceX, int sourceY, int width,
                        int height, HBITMAP destination, int destinationX, int destinationY,
                        DWORD rop, BOOL stretch = FALSE);

// Makes the mask of picture for the colour of its pixel (keyX, keyY) and takes the picture
// over. FALSE with mask null when the mask cannot be created (the caller keeps the
// picture); FALSE with both set when a later step failed.
BOOL MakeTransparentMask(HDC dc, MaskedBitmap& masked, HBITMAP picture, int keyX, int keyY);

BOOL DrawTransparentBitmap(HDC dc, const MaskedBitmap& masked, int sourceX, int sourceY, int width,
                           int height, int destinationX, int destinationY);

// TRUE when something was deleted; FALSE for an empty record.
BOOL DeleteMaskedBitmap(MaskedBitmap& masked);
