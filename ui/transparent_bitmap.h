// CTransparentBitmap: owns one picture loaded by name, its palette and its transparency
// mask, and draws the picture with the colour of a key pixel transparent.
#pragma once

#include "platform/core/cstring.h"
#include "platform/gfx/gdi.h"
#include "ui/masked_bitmap.h"

class CTransparentBitmap : public CObject {
  public:
    CTransparentBitmap() = default;
    CTransparentBitmap(const CTransparentBitmap&) = delete;
    CTransparentBitmap& operator=(const CTransparentBitmap&) = delete;
    ~CTransparentBitmap() override;

    // Loads the picture (any name LoadImageByName takes), realises its palette on dc and
    // leaves it selected there, mirrors it when asked, and masks it by the colour of the
    // key pixel (taken after mirroring). TRUE when picture and mask are ready.
    BOOL Load(HDC dc, LPCSTR name, int keyX, int keyY, BOOL mirror);
    // Draws nothing and returns FALSE while the holder is empty.
    BOOL Draw(HDC dc, int destinationX, int destinationY, int sourceX, int sourceY, int width,
              int height);
    void Release();

    MaskedBitmap m_bitmap;
    HPALETTE m_hPalette = nullptr;
};

// Flips the bitmap left to right in place, one column at a time.
void MirrorBitmap(HDC dc, HBITMAP bitmap);
