// Transparent bitmaps, their copies and the bitmap holder.
#include "ui/masked_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gdi_balance.h"
#include "tests/support/pictures.h"
#include "ui/transparent_bitmap.h"

namespace {

using aqx::test::Canvas;
using aqx::test::PixelsOf;

constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

// A bitmap drawn from rows of characters: M magenta, G green, K black, R red, B blue.
HBITMAP MakePicture(const std::vector<std::string>& rows) {
    auto width = static_cast<int>(rows[0].size());
    auto height = static_cast<int>(rows.size());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    // The bitmap is deselected before DeleteDC, so it outlives the DC and is returned to the
    // caller, who owns it.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            switch (rows[y][x]) {
                case 'M':
                    SetPixel(dc, x, y, kMagenta);
                    break;
                case 'G':
                    SetPixel(dc, x, y, kGreen);
                    break;
                case 'R':
                    SetPixel(dc, x, y, kRed);
                    break;
                case 'B':
                    SetPixel(dc, x, y, kBlue);
                    break;
                // Any other character, K included, paints black.
                default:
                    SetPixel(dc, x, y, kBlack);
                    break;
            }
        }
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    return bitmap;
}

const std::vector<std::pair<COLORREF, char>> kLegend{{kMagenta, 'M'}, {kGreen, 'G'}, {kBlack, 'K'},
                                                     {kWhite, 'W'},   {kRed, 'R'},   {kBlue, 'B'}};

std::string PictureOf(HBITMAP bitmap) {
    aqx::Surface surface = PixelsOf(bitmap);
    std::string picture;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            char mark = '?';
            for (const auto& [color, character] : kLegend) {
                // Compares in the surface's own pixel format; a pixel matching no legend colour
                // shows as '?', and if two legend colours map to the same value, the later entry
                // wins.
                if (aqx::PixelFromColor(color) == surface.At(x, y))
                    mark = character;
            }
            picture += mark;
        }
        picture += '\n';
    }
    return picture;
}

class MaskedBitmapTest : public aqx::test::GdiBalancedTest {};

TEST_F(MaskedBitmapTest, CopiesAndBlitsTakeMinusOneAsTheFullExtent) {
    HBITMAP picture = MakePicture({"MGR", "KBM"});
    HBITMAP copy = CopyBitmap(picture);
    EXPECT_NE(copy, picture);
    EXPECT_EQ(PixelsOf(copy).pixels, PixelsOf(picture).pixels);

    Canvas canvas(4, 3);
    // A width and height of -1 mean the whole 3 by 2 source; it lands at (1, 1), which leaves row
    // 0 and column 0 white.
    EXPECT_TRUE(BlitBitmapToDC(canvas.dc(), picture, 0, 0, -1, -1, 1, 1, SRCCOPY));
    EXPECT_EQ(canvas.Picture(kLegend), "WWWW\nWMGR\nWKBM\n");
    // One full-height column.
    HBITMAP target = MakePicture({"KKK", "KKK"});
    // Source column 2 (R over M) goes to column 0 of the target.
    EXPECT_TRUE(BlitBitmapToBitmap(canvas.dc(), picture, 2, 0, 1, -1, target, 0, 0, SRCCOPY));
    EXPECT_EQ(PictureOf(target), "RKK\nMKK\n");
    // Stretched: the whole source onto a larger rectangle.
    HBITMAP big = MakePicture({"KKKKKK", "KKKKKK", "KKKKKK", "KKKKKK"});
    // Doubling 3 by 2 to 6 by 4 turns each source pixel into a 2 by 2 block; the top-left magenta
    // covers columns 0-1 and rows 0-1.
    EXPECT_TRUE(BlitBitmapToBitmap(canvas.dc(), picture, 0, 0, 6, 4, big, 0, 0, SRCCOPY, TRUE));
    EXPECT_EQ(PictureOf(big), "MMGGRR\nMMGGRR\nKKBBMM\nKKBBMM\n");
    for (HBITMAP bitmap : {picture, copy, target, big})
        DeleteObject(bitmap);
}

TEST_F(MaskedBitmapTest, TheKeyColourBecomesTransparentWhereverItOccurs) {
    Canvas canvas(4, 2, kBlue);
    MaskedBitmap masked;
    HBITMAP picture = MakePicture({"MGKM", "GMMR"});
    // The key is the picture's pixel at (0, 0), magenta here. The mask is white where the key
    // occurs and black elsewhere, and the picture itself, which stays the image handle, has its
    // key pixels turned black.
    ASSERT_TRUE(MakeTransparentMask(canvas.dc(), masked, picture, 0, 0));
    EXPECT_EQ(masked.image, picture);
    EXPECT_EQ(PictureOf(masked.mask), "WKKW\nKWWK\n");
    EXPECT_EQ(PictureOf(masked.image), "KGKK\nGKKR\n");
    EXPECT_TRUE(DrawTransparentBitmap(canvas.dc(), masked, 0, 0, -1, -1, 0, 0));
    // The black picture pixel that is not the key stays black.
    EXPECT_EQ(canvas.Picture(kLegend), "BGKB\nGBBR\n");
    // Deleting frees both bitmaps and clears the handles, so a second delete finds nothing and
    // reports false.
    EXPECT_TRUE(DeleteMaskedBitmap(masked));
    EXPECT_FALSE(DeleteMaskedBitmap(masked));
    EXPECT_EQ(masked.image, nullptr);
}

TEST_F(MaskedBitmapTest, AKeyOutsideThePictureMakesItOpaque) {
    Canvas canvas(3, 1, kBlue);
    MaskedBitmap masked;
    // (5, 5) lies outside the 3 by 1 picture, so no pixel counts as the key.
    ASSERT_TRUE(MakeTransparentMask(canvas.dc(), masked, MakePicture({"MGR"}), 5, 5));
    EXPECT_EQ(PictureOf(masked.mask), "KKK\n");
    EXPECT_EQ(PictureOf(masked.image), "MGR\n");
    DrawTransparentBitmap(canvas.dc(), masked, 0, 0, -1, -1, 0, 0);
    EXPECT_EQ(canvas.Picture(kLegend), "MGR\n");
    DeleteMaskedBitmap(masked);
}

TEST_F(MaskedBitmapTest, APictureAllOfTheKeyColourLeavesTheDestination) {
    Canvas canvas(3, 2, kGreen);
    MaskedBitmap masked;
    ASSERT_TRUE(MakeTransparentMask(canvas.dc(), masked, MakePicture({"RR", "RR"}), 1, 1));
    // Drawn at (1, 0) over columns 1-2; every pixel is the key red, so the green canvas shows
    // through unchanged.
    DrawTransparentBitmap(canvas.dc(), masked, 0, 0, -1, -1, 1, 0);
    EXPECT_EQ(canvas.Picture(kLegend), "GGG\nGGG\n");
    DeleteMaskedBitmap(masked);
    // A default MaskedBitmap holds no bitmaps, so deleting it reports false.
    MaskedBitmap empty;
    EXPECT_FALSE(DeleteMaskedBitmap(empty));
}

TEST_F(MaskedBitmapTest, MirroringFlipsLeftToRight) {
    Canvas canvas(1, 1);
    HBITMAP picture = MakePicture({"MGRB", "KMGR"});
    // The given bitmap itself is changed; nothing new is returned.
    MirrorBitmap(canvas.dc(), picture);
    EXPECT_EQ(PictureOf(picture), "BRGM\nRGMK\n");
    DeleteObject(picture);
}

// A 24-bit bitmap file of the rows (M magenta, G green, R red, K black).
std::string BitmapFileOf(const std::vector<std::string>& rows) {
    HBITMAP picture = MakePicture(rows);
    aqx::Surface surface = PixelsOf(picture);
    DeleteObject(picture);
    // Each 24-bit row is padded to a multiple of 4 bytes: 3 pixels take 9 bytes, rounded up to 12.
    int stride = (surface.width * 3 + 3) / 4 * 4;
    std::string pixels;
    // Bottom row first, because a positive height in the header means a bottom-up bitmap.
    for (int y = surface.height - 1; y >= 0; --y) {
        for (int x = 0; x < surface.width; ++x) {
            std::uint32_t pixel = surface.At(x, y);
            // Writes the low three bytes of each surface pixel, lowest first.
            pixels += static_cast<char>(pixel);
            pixels += static_cast<char>(pixel >> 8);
            pixels += static_cast<char>(pixel >> 16);
        }
        pixels.append(static_cast<std::size_t>(stride - surface.width * 3), '\0');
    }
    // 40 and 14 are the sizes of the info and file headers, so the pixels start at offset 54.
    BITMAPINFOHEADER header{40, surface.width, surface.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(54 + pixels.size()), 0, 0, 54};
    return std::string(reinterpret_cast<const char*>(&file), 14) +
           std::string(reinterpret_cast<const char*>(&header), 40) + pixels;
}

TEST_F(MaskedBitmapTest, TheHolderLoadsMasksAndDrawsAPicture) {
    std::string path = WriteFile("App.bmp", BitmapFileOf({"MGM", "RMK"}));
    HDC screen = GetDC(nullptr);
    CTransparentBitmap holder;
    // The key comes from (0, 0), magenta, so both magenta pixels show the blue canvas.
    ASSERT_TRUE(holder.Load(screen, path.c_str(), 0, 0, FALSE));
    EXPECT_EQ(holder.m_hPalette, nullptr);  // 24 bits: no palette
    Canvas canvas(3, 2, kBlue);
    EXPECT_TRUE(holder.Draw(canvas.dc(), 0, 0, 0, 0, -1, -1));
    EXPECT_EQ(canvas.Picture(kLegend), "BGB\nRBK\n");

    // Mirrored, the key is the file's top-right pixel (green here). The second load frees
    // the first picture and mask.
    int bitmaps = aqx::GetGdiObjectCounts().bitmaps;
    std::string other = WriteFile("Company.bmp", BitmapFileOf({"MRG", "GGK"}));
    ASSERT_TRUE(holder.Load(screen, other.c_str(), 0, 0, TRUE));
    EXPECT_EQ(aqx::GetGdiObjectCounts().bitmaps, bitmaps);
    Canvas mirrored(3, 2, kBlue);
    // Mirrored, the rows read GRM and KGG; green is the key and shows the blue background.
    holder.Draw(mirrored.dc(), 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(mirrored.Picture(kLegend), "BRM\nKBB\n");
    ReleaseDC(nullptr, screen);

    screen = GetDC(nullptr);
    // A failed load leaves the holder without an image, so Draw then reports false.
    EXPECT_FALSE(holder.Load(screen, "missing.bmp", 0, 0, FALSE));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(holder.m_bitmap.image, nullptr);
    EXPECT_FALSE(holder.Draw(canvas.dc(), 0, 0, 0, 0, -1, -1));
}

TEST_F(MaskedBitmapTest, TheHolderKeepsThePaletteUntilReleased) {
    std::vector<unsigned char> bytes = aqx::test::ReadBytes(aqx::test::FixturePath("bmp8.bmp"));
    std::string path = WriteFile("App.bmp", std::string(bytes.begin(), bytes.end()));
    HDC screen = GetDC(nullptr);
    {
        CTransparentBitmap holder;
        ASSERT_TRUE(holder.Load(screen, path.c_str(), 0, 0, FALSE));
        // An 8-bit file carries a colour table, for which the holder keeps a palette.
        EXPECT_NE(holder.m_hPalette, nullptr);
        ReleaseDC(nullptr, screen);
    }
}

}  // namespace
