/*
 * Loads a named picture with its palette into a CTransparentBitmap, optionally mirrors it, builds
 * its transparency mask, and draws it through DrawTransparentBitmap. Load and the destructor both
 * start with Release, so a reload frees the previous bitmaps and palette.
 */
#include "ui/transparent_bitmap.h"

#include "image/load_image.h"

CTransparentBitmap::~CTransparentBitmap() {
    Release();
}

BOOL CTransparentBitmap::Load(HDC dc, LPCSTR name, int keyX, int keyY, BOOL mirror) {
    Release();
    HBITMAP picture = nullptr;
    if (!LoadImageByName(name, picture, m_hPalette))
        return FALSE;
    SelectPalette(dc, m_hPalette, FALSE);
    RealizePalette(dc);
    if (mirror)
        MirrorBitmap(dc, picture);
    BOOL result = MakeTransparentMask(dc, m_bitmap, picture, keyX, keyY);
    // Without a mask the picture was not taken over: it is deleted here.
    if (!m_bitmap.mask && picture)
        DeleteObject(picture);
    return result;
}

BOOL CTransparentBitmap::Draw(HDC dc, int destinationX, int destinationY, int sourceX, int sourceY,
                              int width, int height) {
    if (!m_bitmap.image)
        return FALSE;
    return DrawTransparentBitmap(dc, m_bitmap, sourceX, sourceY, width, height, destinationX,
                                 destinationY);
}

void CTransparentBitmap::Release() {
    if (m_bitmap.image || m_bitmap.mask) {
        DeleteMaskedBitmap(m_bitmap);
        // Nulling the handles lets a later Release or the destructor skip them instead of deleting
        // them twice.
        m_bitmap.image = nullptr;
        m_bitmap.mask = nullptr;
    }
    if (m_hPalette) {
        DeleteObject(m_hPalette);
        m_hPalette = nullptr;
    }
}

void MirrorBitmap(HDC dc, HBITMAP bitmap) {
    BITMAP description{};
    GetObject(bitmap, sizeof description, &description);
    // The columns are read from a copy because writing into the same bitmap would overwrite
    // columns not yet moved.
    HBITMAP duplicate = CopyBitmap(bitmap);
    for (int column = 0; column < description.bmWidth; ++column) {
        // With width 4, column 0 goes to 3 and column 3 to 0; height -1 copies the full column.
        BlitBitmapToBitmap(dc, duplicate, column, 0, 1, -1, bitmap,
                           description.bmWidth - 1 - column, 0, SRCCOPY);
    }
    DeleteObject(duplicate);
}
