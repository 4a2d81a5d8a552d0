// The software GDI: objects, bitmaps, raster operations, lines, palettes, PNG.
#include "platform/gfx/gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gdi_balance.h"
#include "tests/support/pictures.h"

namespace {

using aqx::test::Canvas;
using aqx::test::PixelsOf;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x00FF00;

class GdiTest : public aqx::test::GdiBalancedTest {};

// Each of the three creations must raise exactly one count by one over m_counts, the fixture's own
// counts, so nothing else in the test may create objects before this point.
TEST_F(GdiTest, ObjectsAreCountedUntilDeletedAndRefusedOnceGone) {
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HDC dc = CreateCompatibleDC(nullptr);
    aqx::GdiObjectCounts counts = aqx::GetGdiObjectCounts();
    EXPECT_EQ(counts.bitmaps, m_counts.bitmaps + 1);
    EXPECT_EQ(counts.pens, m_counts.pens + 1);
    EXPECT_EQ(counts.deviceContexts, m_counts.deviceContexts + 1);

    // Selected objects cannot be deleted; a bitmap goes into one context at a time.
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    HDC other = CreateCompatibleDC(dc);
    // The bitmap is already selected into dc, so selecting it into a second context is refused
    // with nullptr and other keeps its own bitmap.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(pen));
    // Putting the previous objects back deselects the bitmap and pen, and only then does
    // DeleteObject succeed on them.
    SelectObject(dc, previousBitmap);
    SelectObject(dc, previousPen);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(pen));
    // Deleted handles are refused, even when their slot is reused.
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetObject(pen, 0, nullptr), 0);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(brush));
    // Stock objects survive DeleteObject; a brush is not a bitmap.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetStockObject(BLACK_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(aqx::GetBitmapSurface(reinterpret_cast<HBITMAP>(GetStockObject(WHITE_BRUSH))),
              nullptr);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteDC(dc));
    // A context can be deleted only once; the second call fails.
    EXPECT_FALSE(DeleteDC(dc));
}

// Deleting dc while the bitmap and brush are still selected must release them, or both
// DeleteObject calls below would fail as they do for selected objects in the previous test.
TEST_F(GdiTest, DeletingAContextReleasesWhatItHadSelected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 3);
    HBRUSH brush = CreateSolidBrush(kBlue);
    SelectObject(dc, bitmap);
    SelectObject(dc, brush);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(GdiTest, BitmapsAreThirtyTwoBitsWhateverWasAskedFor) {
    // Width 3 at one bit per pixel needs 3 bits, padded to 16 bits per row. Row 0 is 0xA0 = 101
    // (white, black, white); row 1 is 0x40 = 010 (black, white, black). A set bit becomes 0xFFFFFF
    // and a clear bit becomes 0.
    const BYTE monochrome[] = {0xA0, 0x00, 0x40, 0x00};  // rows padded to 16 bits
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 1, monochrome);
    BITMAP description{};
    ASSERT_EQ(GetObject(bitmap, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmWidth, 3);
    EXPECT_EQ(description.bmHeight, 2);
    EXPECT_EQ(description.bmBitsPixel, 32);
    EXPECT_EQ(description.bmPlanes, 1);
    EXPECT_EQ(PixelsOf(bitmap).pixels,
              (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}));
    DeleteObject(bitmap);

    // The four bytes are read little-endian, so 10 20 30 00 becomes the pixel value 0x302010.
    const BYTE colour[] = {0x10, 0x20, 0x30, 0x00};
    bitmap = CreateBitmap(1, 1, 1, 32, colour);
    EXPECT_EQ(PixelsOf(bitmap).pixels, std::vector<std::uint32_t>{0x302010});
    DeleteObject(bitmap);

    // A negative width, 8-bit data with no palette to look it up in, and a 16385 x 16385 request
    // are all refused with nullptr. A 0 x 0 request still yields a bitmap, and that bitmap is one
    // pixel wide.
    EXPECT_EQ(CreateBitmap(-1, 2, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 8, colour), nullptr);  // 8-bit bits need a palette
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 16385, 16385), nullptr);
    HBITMAP empty = CreateCompatibleBitmap(nullptr, 0, 0);
    EXPECT_EQ(PixelsOf(empty).width, 1);
    DeleteObject(empty);
}

TEST_F(GdiTest, RasterOperationsCombinePatternSourceAndDestination) {
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    // Destination 0x0F0F0F... in COLORREF terms: source 0x00FF33, pattern 0x5555AA.
    const COLORREF destination = 0x0F0F0F;
    const COLORREF source = 0x00FF33;
    const COLORREF pattern = 0x5555AA;
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, source},
        {"SRCAND", SRCAND, source & destination},
        {"SRCINVERT", SRCINVERT, source ^ destination},
        {"SRCPAINT", SRCPAINT, source | destination},
        {"PATCOPY", PATCOPY, pattern},
        {"PATINVERT", PATINVERT, pattern ^ destination},
        {"NOTSRCCOPY", NOTSRCCOPY, ~source & 0xFFFFFF},
        {"DSTINVERT", DSTINVERT, ~destination & 0xFFFFFF},
        {"MERGECOPY", MERGECOPY, source & pattern},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
    };
    Canvas from(1, 1, source);
    for (const Case& c : cases) {
        // Each case gets a fresh destination, so every operation starts from 0x0F0F0F and not from
        // the previous case's result.
        Canvas to(1, 1, destination);
        HBRUSH brush = CreateSolidBrush(pattern);
        HGDIOBJ previous = SelectObject(to.dc(), brush);
        EXPECT_TRUE(BitBlt(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, c.rop)) << c.name;
        EXPECT_EQ(to.At(0, 0), c.expected) << c.name;
        // The brush is deselected before deletion, since a selected object cannot be deleted.
        SelectObject(to.dc(), previous);
        DeleteObject(brush);
    }
    // PatBlt uses no source; one that needs a source fails.
    Canvas to(2, 1, kBlack);
    // SRCCOPY reads a source, and PatBlt has none, so the call fails and leaves both pixels black.
    // Only WHITENESS then changes pixel 1.
    EXPECT_FALSE(PatBlt(to.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_TRUE(PatBlt(to.dc(), 1, 0, 1, 1, WHITENESS));
    EXPECT_EQ(to.Picture({{kBlack, 'K'}, {kWhite, 'W'}}), "KW\n");
}

TEST_F(GdiTest, TransfersClipToBothBitmapsAndHandleOverlap) {
    // The red channel is set to the column index, 0 to 3, so each pixel can be recognised after
    // the copy.
    Canvas canvas(4, 1);
    for (int x = 0; x < 4; ++x)
        SetPixel(canvas.dc(), x, 0, RGB(static_cast<BYTE>(x), 0, 0));
    // Overlapping copy on the same bitmap reads the pixels as they were.
    EXPECT_TRUE(BitBlt(canvas.dc(), 1, 0, 3, 1, canvas.dc(), 0, 0, SRCCOPY));
    // Pixels 1 to 3 receive the original 0, 1 and 2. A left-to-right copy that read
    // already-written pixels would give 0 everywhere.
    EXPECT_EQ(canvas.At(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(3, 0), RGB(2, 0, 0));
    // Pixels whose source lies outside the source bitmap are left alone.
    Canvas small(1, 1, kRed);
    Canvas big(3, 1, kBlue);
    // Only destination x 0 has a source pixel inside the 1 x 1 source, so x 1 and x 2 keep their
    // blue.
    EXPECT_TRUE(BitBlt(big.dc(), 0, 0, 3, 1, small.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(big.Picture({{kRed, 'R'}, {kBlue, 'B'}}), "RBB\n");
    // Pixel reads and writes outside the bitmap fail with CLR_INVALID; x 3 is one past the last
    // column of a 3-wide bitmap.
    EXPECT_EQ(GetPixel(big.dc(), 3, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(big.dc(), -1, 0, kRed), CLR_INVALID);
}

TEST_F(GdiTest, StretchingSamplesTheNearestPixelAndMirrorsOnNegativeSizes) {
    Canvas source(2, 1, kRed);
    SetPixel(source.dc(), 1, 0, kBlue);
    Canvas wide(4, 1);
    EXPECT_TRUE(StretchBlt(wide.dc(), 0, 0, 4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(wide.Picture({{kRed, 'R'}, {kBlue, 'B'}}), "RRBB\n");
    Canvas mirrored(2, 1);
    // Destination origin 2 with width -2 runs from right to left, so source red lands at x 1 and
    // source blue at x 0.
    EXPECT_TRUE(StretchBlt(mirrored.dc(), 2, 0, -2, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(mirrored.Picture({{kRed, 'R'}, {kBlue, 'B'}}), "BR\n");
    Canvas narrow(1, 1);
    // Shrinking 2 pixels to 1 picks a single source pixel, and the test expects it to be the
    // second one, blue.
    EXPECT_TRUE(StretchBlt(narrow.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(narrow.At(0, 0), kBlue);
}

TEST_F(GdiTest, LinesLeaveOutTheirEndPointAndRectanglesUseThePenAndBrush) {
    Canvas canvas(7, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ previousPen = SelectObject(canvas.dc(), pen);
    HGDIOBJ previousBrush = SelectObject(canvas.dc(), brush);
    POINT before{};
    // Before receives the previous current position; the line then starts from (0,0).
    MoveToEx(canvas.dc(), 0, 0, &before);
    // The line from (0,0) to (3,3) sets (0,0), (1,1) and (2,2) but not its end point. The red at
    // (3,3) in the picture comes from the rectangle's border.
    LineTo(canvas.dc(), 3, 3);
    // The border runs along x 3 and 6 and y 0 and 3, and the brush fills the interior x 4 to 5, y
    // 1 to 2.
    EXPECT_TRUE(Rectangle(canvas.dc(), 3, 0, 7, 4));
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    // With NULL_PEN only the fill is drawn, and it stops one pixel short on the right and bottom:
    // x 0 to 1 on row 4 only.
    Rectangle(canvas.dc(), 0, 4, 3, 6);  // without a pen, one pixel smaller
    SelectObject(canvas.dc(), previousPen);
    SelectObject(canvas.dc(), previousBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    EXPECT_EQ(canvas.Picture({{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}}),
              "R..RRRR\n"
              ".R.RBBR\n"
              "..RRBBR\n"
              "...RRRR\n"
              "BB.....\n"
              ".......\n");
}

TEST_F(GdiTest, FillsFramesAndPatternBrushes) {
    Canvas canvas(6, 4);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT frame{0, 0, 4, 4};
    FrameRect(canvas.dc(), &frame, red);
    RECT fill{2, 2, 2, 3};
    // The rectangle {2,2,2,3} is empty; growing it by 1 on each side gives {1,2,3,3}.
    InflateRect(&fill, 1, 0);  // columns 1 and 2 of row 2
    FillRect(canvas.dc(), &fill, red);
    DeleteObject(red);
    HBITMAP tile = CreateCompatibleBitmap(nullptr, 2, 1);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, tile);
        SetPixel(dc, 0, 0, kBlue);
        SetPixel(dc, 1, 0, kGreen);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    HBRUSH pattern = CreatePatternBrush(tile);
    // The pattern still paints after the tile is deleted, so the brush does not depend on the tile
    // handle staying alive.
    DeleteObject(tile);  // the brush keeps its own copy
    HGDIOBJ previous = SelectObject(canvas.dc(), pattern);
    PatBlt(canvas.dc(), 4, 0, 2, 4, PATCOPY);
    SelectObject(canvas.dc(), previous);
    DeleteObject(pattern);
    EXPECT_EQ(canvas.Picture({{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}, {kGreen, 'G'}}),
              "RRRRBG\n"
              "R..RBG\n"
              "RRRRBG\n"
              "RRRRBG\n");
}

TEST_F(GdiTest, RectangleHelpers) {
    RECT rect{};
    SetRect(&rect, 1, 2, 5, 6);
    // Worked example: {1,2,5,6} grows 1 sideways and shrinks 1 vertically, giving {0,3,6,5}.
    InflateRect(&rect, 1, -1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 3);
    EXPECT_EQ(rect.right, 6);
    EXPECT_EQ(rect.bottom, 5);
    // Left and top are inside the rectangle; right and bottom are outside it.
    EXPECT_TRUE(PtInRect(&rect, {0, 3}));
    EXPECT_FALSE(PtInRect(&rect, {6, 3}));
    RECT other{5, 4, 9, 9};
    RECT both{};
    // The overlap with {5,4,9,9} is {5,4,6,5}.
    EXPECT_TRUE(IntersectRect(&both, &rect, &other));
    EXPECT_EQ(both.left, 5);
    EXPECT_EQ(both.bottom, 5);
    OffsetRect(&other, 10, 0);
    // Once other is shifted to {15,4,19,9} there is no overlap, so the call returns false and sets
    // both to an empty rectangle.
    EXPECT_FALSE(IntersectRect(&both, &rect, &other));
    EXPECT_TRUE(IsRectEmpty(&both));
}

TEST_F(GdiTest, PaletteIndexesTakeTheSelectedPaletteAndPaletteRgbIsPlainColour) {
    // Palette version 0x300 with one entry, red 10, green 20, blue 30.
    LOGPALETTE description{0x300, 1, {{10, 20, 30, 0}}};
    HPALETTE palette = CreatePalette(&description);
    Canvas canvas(2, 1);
    HPALETTE previous = SelectPalette(canvas.dc(), palette, FALSE);
    // A fresh context already has a palette selected, so the previous palette is never null here.
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(RealizePalette(canvas.dc()), 1u);
    SetPixel(canvas.dc(), 0, 0, PALETTEINDEX(0));
    // PALETTEINDEX(0) resolves through the selected palette, while PALETTERGB is taken as the
    // plain colour it names.
    SetPixel(canvas.dc(), 1, 0, PALETTERGB(166, 202, 240));
    EXPECT_EQ(canvas.At(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(1, 0), RGB(166, 202, 240));
    EXPECT_FALSE(DeleteObject(palette));  // still selected
    EXPECT_EQ(SelectPalette(canvas.dc(), previous, FALSE), palette);
    WORD count = 0;
    // For a palette, GetObject writes the entry count as a WORD and returns its size, 2 bytes.
    EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(GdiTest, TheMappingModeIsText) {
    Canvas canvas(1, 1);
    EXPECT_EQ(GetMapMode(canvas.dc()), MM_TEXT);
    EXPECT_EQ(SetMapMode(canvas.dc(), MM_TEXT), MM_TEXT);
    // Only MM_TEXT is accepted. Any other mode returns 0, and device and logical points stay
    // equal.
    EXPECT_EQ(SetMapMode(canvas.dc(), 2), 0);
    POINT point{7, -3};
    EXPECT_TRUE(DPtoLP(canvas.dc(), &point, 1));
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, -3);
}

TEST_F(GdiTest, SurfaceContextsDrawAtTheirOriginWithinTheirClip) {
    auto surface = std::make_shared<aqx::Surface>(6, 4, 0);
    // The context's origin lies at surface (2,1), and drawing is clipped to surface x 2 to 4, y 1
    // to 3.
    HDC dc = aqx::CreateSurfaceDC(surface, {2, 1}, {2, 1, 5, 4});
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT everything{-10, -10, 10, 10};
    FillRect(dc, &everything, white);
    EXPECT_EQ(surface->At(1, 1), 0u);
    EXPECT_EQ(surface->At(2, 1), 0xFFFFFFu);
    EXPECT_EQ(surface->At(4, 3), 0xFFFFFFu);
    EXPECT_EQ(surface->At(5, 3), 0u);
    // Context (0,0) is surface (2,1), which is inside the clip. Context (3,0) is surface (5,1),
    // which is outside it, so the read fails.
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(dc, 3, 0), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // A window handle gets no context here, only the null screen handle does.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(1)), nullptr);  // no window system yet
}

TEST_F(GdiTest, DibsOfEveryDepthBecomeTrueColour) {
    // 4 bits, top-down, 3 table entries: index 3 lies outside the table and shows black.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[3];
    } info{{40, 3, -2, 1, 4, BI_RGB, 0, 0, 0, 3, 0},
           {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}};
    // Three 4-bit pixels take 12 bits, padded to 4 bytes per row. Row 0 has indexes 0, 1 and 2.
    // Row 1 has index 3 three times, which lies outside the 3-entry table. Each table entry lists
    // blue, green, red, so entry 0 is red, 0xFF0000.
    const BYTE bits[] = {0x01, 0x20, 0, 0, 0x33, 0x30, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.header, CBM_INIT, bits,
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    EXPECT_EQ(PixelsOf(bitmap).pixels,
              (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0}));
    DeleteObject(bitmap);
    // Without CBM_INIT the bitmap has the size and no pixels.
    bitmap = CreateDIBitmap(nullptr, &info.header, 0, nullptr, nullptr, DIB_RGB_COLORS);
    EXPECT_EQ(PixelsOf(bitmap).height, 2);
    DeleteObject(bitmap);
    // DIB_PAL_COLORS needs a palette to index, and none is given, so the call returns nullptr.
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.header, CBM_INIT, bits,
                             reinterpret_cast<const BITMAPINFO*>(&info), DIB_PAL_COLORS),
              nullptr);
}

TEST_F(GdiTest, BitmapsWriteAsPngFiles) {
    Canvas canvas(3, 2, kBlue);
    SetPixel(canvas.dc(), 2, 1, RGB(1, 2, 3));
    std::string error;
    ASSERT_TRUE(aqx::WriteBitmapPng(canvas.bitmap(), "picture.png", &error)) << error;
    auto read = aqx::test::ReadPng(Host("picture.png"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixels, PixelsOf(canvas.bitmap()).pixels);
    // A write into a missing folder fails and fills in the error; a null bitmap fails as well.
    EXPECT_FALSE(aqx::WriteBitmapPng(canvas.bitmap(), "no/such/folder/picture.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(aqx::WriteBitmapPng(nullptr, "x.png", &error));
}

}  // namespace
