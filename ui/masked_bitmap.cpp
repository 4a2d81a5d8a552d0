/*
 * Copies and blits bitmaps through temporary memory DCs and draws images with one transparent
 * colour. MakeTransparentMask turns a picture into a MaskedBitmap: a mask that is white where the
 * picture has the key colour and black elsewhere, plus the picture with its key pixels made black.
 * DrawTransparentBitmap ANDs the mask onto the target and XORs the picture over it. The
 * MaskedBitmap holds both bitmaps until DeleteMaskedBitmap deletes them.
 */
#include "ui/masked_bitmap.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

BITMAP DescribeBitmap(HBITMAP bitmap) {
    BITMAP description{};
    GetObject(bitmap, sizeof description, &description);
    return description;
}

// The transfer size in logical units of dc, -1 standing for the bitmap's full extent.
POINT TransferSize(HDC dc, const BITMAP& description, int width, int height) {
    POINT size{width == -1 ? description.bmWidth : width,
               height == -1 ? description.bmHeight : height};
    DPtoLP(dc, &size, 1);
    return size;
}

}  // namespace

HBITMAP CopyBitmap(HBITMAP bitmap) {
    // The copy is made compatible with a memory DC that holds the source bitmap, so it takes that
    // bitmap's format. The returned bitmap belongs to the caller.
    HDC sourceDC = CreateCompatibleDC(nullptr);
    HDC copyDC = CreateCompatibleDC(sourceDC);
    BITMAP description = DescribeBitmap(bitmap);
    HGDIOBJ previousSource = SelectObject(sourceDC, bitmap);
    HBITMAP copy = CreateCompatibleBitmap(sourceDC, description.bmWidth, description.bmHeight);
    HGDIOBJ previousCopy = SelectObject(copyDC, copy);
    BitBlt(copyDC, 0, 0, description.bmWidth, description.bmHeight, sourceDC, 0, 0, SRCCOPY);
    SelectObject(sourceDC, previousSource);
    SelectObject(copyDC, previousCopy);
    DeleteDC(sourceDC);
    DeleteDC(copyDC);
    return copy;
}

BOOL BlitBitmapToDC(HDC dc, HBITMAP source, int sourceX, int sourceY, int width, int height,
                    int destinationX, int destinationY, DWORD rop) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, source);
    // The memory DC takes dc's mapping mode, so the source origin converts into the same logical
    // units as the size.
    SetMapMode(memory, GetMapMode(dc));
    POINT size = TransferSize(dc, DescribeBitmap(source), width, height);
    POINT origin{sourceX, sourceY};
    DPtoLP(memory, &origin, 1);
    BOOL result =
        BitBlt(dc, destinationX, destinationY, size.x, size.y, memory, origin.x, origin.y, rop);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return result;
}

BOOL BlitBitmapToBitmap(HDC reference, HBITMAP source, int sourceX, int sourceY, int width,
                        int height, HBITMAP destination, int destinationX, int destinationY,
                        DWORD rop, BOOL stretch) {
    HDC sourceDC = CreateCompatibleDC(reference);
    HDC destinationDC = CreateCompatibleDC(reference);
    HGDIOBJ previousSource = SelectObject(sourceDC, source);
    HGDIOBJ previousDestination = SelectObject(destinationDC, destination);
    int mapMode = GetMapMode(reference);
    SetMapMode(sourceDC, mapMode);
    SetMapMode(destinationDC, mapMode);
    BITMAP description = DescribeBitmap(source);
    POINT size = TransferSize(reference, description, width, height);
    POINT origin{sourceX, sourceY};
    DPtoLP(sourceDC, &origin, 1);
    BOOL result =
        stretch ? StretchBlt(destinationDC, destinationX, destinationY, size.x, size.y, sourceDC,
                             origin.x, origin.y, description.bmWidth, description.bmHeight, rop)
                : BitBlt(destinationDC, destinationX, destinationY, size.x, size.y, sourceDC,
                         origin.x, origin.y, rop);
    SelectObject(sourceDC, previousSource);
    SelectObject(destinationDC, previousDestination);
    DeleteDC(sourceDC);
    DeleteDC(destinationDC);
    return result;
}

BOOL MakeTransparentMask(HDC dc, MaskedBitmap& masked, HBITMAP picture, int keyX, int keyY) {
    BITMAP description = DescribeBitmap(picture);
    // The mask has the picture's planes and bit depth and starts as a copy of it, so its pixels
    // compare directly with the key. masked.image takes the picture itself, which the loop below
    // changes.
    masked.mask = CreateBitmap(description.bmWidth, description.bmHeight, description.bmPlanes,
                               description.bmBitsPixel, nullptr);
    if (!masked.mask)
        return FALSE;
    masked.image = picture;
    if (!BlitBitmapToBitmap(dc, picture, 0, 0, -1, -1, masked.mask, 0, 0, SRCCOPY))
        return FALSE;

    HDC maskDC = CreateCompatibleDC(dc);
    if (!maskDC)
        return FALSE;
    HGDIOBJ previousMask = SelectObject(maskDC, masked.mask);
    BOOL result = TRUE;
    HDC imageDC = CreateCompatibleDC(dc);
    HGDIOBJ previousImage = nullptr;
    if (!imageDC) {
        result = FALSE;
    } else {
        previousImage = SelectObject(imageDC, picture);
        // The key is the picture's colour at keyX, keyY. Each pixel is read and written one by
        // one: a key pixel turns the mask white and the picture black, and any other pixel turns
        // the mask black and leaves the picture as it is.
        COLORREF key = GetPixel(imageDC, keyX, keyY);
        for (int y = 0; y < description.bmHeight; ++y) {
            for (int x = 0; x < description.bmWidth; ++x) {
                SetPixel(maskDC, x, y, GetPixel(maskDC, x, y) == key ? kWhite : kBlack);
                if (GetPixel(imageDC, x, y) == key)
                    SetPixel(imageDC, x, y, kBlack);
            }
        }
        SelectObject(imageDC, previousImage);
        DeleteDC(imageDC);
    }
    SelectObject(maskDC, previousMask);
    DeleteDC(maskDC);
    return result;
}

BOOL DrawTransparentBitmap(HDC dc, const MaskedBitmap& masked, int sourceX, int sourceY, int width,
                           int height, int destinationX, int destinationY) {
    // At a key pixel, the white mask leaves the target unchanged and XOR with black keeps it.
    // Elsewhere, the black mask clears the target and XOR lays in the picture's colour. The
    // picture pass runs only when the mask pass succeeded.
    BOOL result = BlitBitmapToDC(dc, masked.mask, sourceX, sourceY, width, height, destinationX,
                                 destinationY, SRCAND);
    if (!result)
        return result;
    return BlitBitmapToDC(dc, masked.image, sourceX, sourceY, width, height, destinationX,
                          destinationY, SRCINVERT);
}

BOOL DeleteMaskedBitmap(MaskedBitmap& masked) {
    // Returns FALSE without deleting anything when there is no mask. Otherwise it deletes both
    // bitmaps and clears the handles, so a second call does nothing.
    if (!masked.mask)
        return FALSE;
    DeleteObject(masked.mask);
    if (masked.image)
        DeleteObject(masked.image);
    masked.mask = nullptr;
    masked.image = nullptr;
    return TRUE;
}
