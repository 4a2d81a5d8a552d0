// DIB files and 256-colour bitmap resources.
#include "image/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/load_image.h"
#include "platform/resource.h"
#include "tests/support/pictures.h"
#include "tests/support/gdi_balance.h"

namespace {

using aqx::test::FixturePath;
using aqx::test::PixelsOf;
using aqx::test::ReadBytes;
using aqx::test::ReadPpm;

class DibTest : public aqx::test::GdiBalancedTest {};

void Append32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i));
}
void Append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value);
    out += static_cast<char>(value >> 8);
}

// A bitmap file: file header, 40-byte header, colours used, table entries, then pixels.
std::string BitmapFile(int width, int height, int bits, std::uint32_t colorsUsed,
                       const std::vector<std::uint32_t>& table, const std::string& pixels,
                       std::uint32_t compression = 0) {
    std::string info;
    Append32(info, 40);
    Append32(info, static_cast<std::uint32_t>(width));
    Append32(info, static_cast<std::uint32_t>(height));
    Append16(info, 1);
    Append16(info, static_cast<std::uint16_t>(bits));
    Append32(info, compression);
    Append32(info, static_cast<std::uint32_t>(pixels.size()));
    Append32(info, 0);
    Append32(info, 0);
    Append32(info, colorsUsed);
    Append32(info, 0);
    for (std::uint32_t entry : table)
        Append32(info, entry);
    std::string file = "BM";
    Append32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
    Append32(file, 0);
    Append32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + pixels;
}

WORD PaletteSize(HPALETTE palette) {
    WORD count = 0;
    if (palette)
        GetObject(palette, sizeof count, &count);
    return count;
}

TEST_F(DibTest, EveryFixtureDecodesAsImageMagickDecodesIt) {
    struct Case {
        const char* name;
        WORD paletteEntries;
    };
    const Case cases[] = {
        {"bmp1.bmp", 2},      {"bmp4.bmp", 16},       {"bmp4rle.bmp", 16}, {"bmp8.bmp", 256},
        {"bmp8rle.bmp", 256}, {"bmp8used20.bmp", 20}, {"bmp16.bmp", 0},    {"bmp16masks.bmp", 0},
        {"bmp16v5.bmp", 0},   {"bmp16v5x555.bmp", 0}, {"bmp24.bmp", 0},    {"bmp24v5.bmp", 0},
        {"bmp32.bmp", 0},     {"bmp32v5.bmp", 0},     {"core8.bmp", 256},  {"core24.bmp", 0},
        {"topdown24.bmp", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        ASSERT_TRUE(LoadDibImage(FixturePath(c.name).c_str(), bitmap, palette));
        auto expected = ReadPpm(FixturePath(std::string(c.name, std::strlen(c.name) - 4) + ".ppm"));
        ASSERT_TRUE(expected);
        aqx::Surface actual = PixelsOf(bitmap);
        EXPECT_EQ(actual.width, expected->width);
        EXPECT_EQ(actual.height, expected->height);
        EXPECT_EQ(actual.pixels, expected->pixels);
        // The palette holds the colours the file declares, whatever the depth.
        EXPECT_EQ(PaletteSize(palette), c.paletteEntries);
        DeleteObject(bitmap);
        if (palette)
            DeleteObject(palette);
    }
}

TEST_F(DibTest, TheColourCountDecidesWhereThePixelsStart) {
    // 24 bits with 5 colours used: a 5-entry palette, pixels after those 5 entries (and the
    // file header's pixel offset, pointing elsewhere, is ignored).
    std::string pixels = std::string("\x10\x20\x30", 3) + std::string(1, '\0');
    std::string file = BitmapFile(1, 1, 24, 5, {1, 2, 3, 4, 5}, pixels);
    file[10] = 0x7F;  // a bogus pixel offset
    std::string path = WriteFile("used5.bmp", file);
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    ASSERT_TRUE(LoadDibImage(path.c_str(), bitmap, palette));
    EXPECT_EQ(PaletteSize(palette), 5);
    EXPECT_EQ(PixelsOf(bitmap).pixels, std::vector<std::uint32_t>{0x302010});
    DeleteObject(bitmap);
    DeleteObject(palette);

    std::vector<BYTE> dib(file.begin() + 14, file.end());
    EXPECT_EQ(DibColorCount(dib.data()), 5);
    EXPECT_EQ(DibColorTableBytes(dib.data()), 20u);
    EXPECT_EQ(DibPixelData(dib.data()), dib.data() + 60);
}

TEST_F(DibTest, ColourCountsFollowTheBitCountWhenNoneAreGiven) {
    struct Case {
        int bits;
        WORD count;
    };
    for (const Case& c :
         {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{16, 0}, Case{24, 0}, Case{32, 0}}) {
        std::string file = BitmapFile(1, 1, c.bits, 0, {}, "");
        EXPECT_EQ(DibColorCount(file.data() + 14), c.count) << c.bits;
    }
}

TEST_F(DibTest, FilesThatAreNotWholeDibsAreRefusedAndLeaveTheOutputsAlone) {
    std::string good = BitmapFile(2, 2, 8, 2, {0, 0xFFFFFF}, std::string(8, '\1'));
    std::string swapped = good;
    std::swap(swapped[0], swapped[1]);
    std::string wide = BitmapFile(16385, 1, 8, 2, {0, 0xFFFFFF}, std::string(16388, '\0'));
    const std::pair<const char*, std::string> cases[] = {
        {"short header", good.substr(0, 13)},
        {"signed MB", swapped},
        {"cut in the header", good.substr(0, 30)},
        {"cut in the colour table", good.substr(0, 14 + 40 + 5)},
        {"cut in the pixels", good.substr(0, good.size() - 1)},
        {"wider than 16384", wide},
        {"a JPEG inside", BitmapFile(2, 2, 24, 0, {}, std::string(16, '\0'), 4)},
        {"2 bits per pixel", BitmapFile(2, 2, 2, 0, {}, std::string(8, '\0'))},
    };
    for (const auto& [what, bytes] : cases) {
        std::string path = WriteFile("bad.bmp", bytes);
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        HPALETTE palette = reinterpret_cast<HPALETTE>(2);
        EXPECT_FALSE(LoadDibImage(path.c_str(), bitmap, palette)) << what;
        EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(1)) << what;
        EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2)) << what;
    }
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    EXPECT_FALSE(LoadDibImage("missing.bmp", bitmap, palette));
    std::string path = WriteFile("good.bmp", good);
    ASSERT_TRUE(LoadDibImage(path.c_str(), bitmap, palette));
    DeleteObject(bitmap);
    DeleteObject(palette);
}

// A file that counts the pieces it is asked for.
class CountingFile : public CMemFile {
  public:
    using CMemFile::CMemFile;
    UINT Read(void* buffer, UINT count) override {
        pieces.push_back(count);
        return CMemFile::Read(buffer, count);
    }
    std::vector<UINT> pieces;
};

TEST_F(DibTest, ReadsInPiecesOfAtMost32767Bytes) {
    std::vector<BYTE> content(100000 - 14, 7);
    CountingFile file(content.data(), static_cast<UINT>(content.size()));
    std::vector<BYTE> target(content.size());
    ASSERT_TRUE(ReadInChunks(file, target.data(), static_cast<DWORD>(target.size())));
    EXPECT_EQ(file.pieces, (std::vector<UINT>{32767, 32767, 32767, 1685}));
    EXPECT_EQ(target, content);
    EXPECT_TRUE(ReadInChunks(file, target.data(), 0));
    file.SeekToBegin();
    EXPECT_FALSE(ReadInChunks(file, target.data(), static_cast<DWORD>(content.size() + 1)));
}

// A 256-colour resource: header, 256 entries, pixels.
std::vector<BYTE> Resource256(int width, int height, std::size_t cutFromEnd = 0) {
    std::vector<std::uint32_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint32_t>(i * 0x010101);
    table[1] = 0x0000FF;  // blue
    int stride = (width + 3) / 4 * 4;
    std::string pixels(static_cast<std::size_t>(stride) * height, '\1');
    std::string file = BitmapFile(width, height, 8, 0, table, pixels);
    std::vector<BYTE> bytes(file.begin() + 14,
                            file.end() - static_cast<std::ptrdiff_t>(cutFromEnd));
    return bytes;
}

TEST_F(DibTest, ResourceBitmapsOf256ColoursComeWithTheirPalette) {
    aqx::AddResource(RT_BITMAP, "LOGO.B8", Resource256(3, 2));
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    ASSERT_TRUE(LoadBitmapResource256("logo.b8", bitmap, palette));
    EXPECT_EQ(PaletteSize(palette), 256);
    PALETTEENTRY entry{};
    GetPaletteEntries(palette, 1, 1, &entry);
    EXPECT_EQ(entry.peBlue, 255);
    EXPECT_EQ(PixelsOf(bitmap).pixels, std::vector<std::uint32_t>(6, 0x0000FF));
    DeleteObject(bitmap);
    DeleteObject(palette);
    aqx::RemoveResource(RT_BITMAP, "LOGO.B8");
}

TEST_F(DibTest, AResource256ShorterThanItDeclaresLoadsWithoutABitmap) {
    aqx::AddResource(RT_BITMAP, "CUT.B8", Resource256(3, 2, 1));
    aqx::AddResource(RT_BITMAP, "TINY.B8", std::vector<BYTE>(30, 0));
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    HPALETTE palette = nullptr;
    EXPECT_TRUE(LoadBitmapResource256("CUT.B8", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(PaletteSize(palette), 256);
    DeleteObject(palette);
    EXPECT_TRUE(LoadBitmapResource256("TINY.B8", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(palette, nullptr);
    aqx::RemoveResource(RT_BITMAP, "CUT.B8");
    aqx::RemoveResource(RT_BITMAP, "TINY.B8");

    bitmap = reinterpret_cast<HBITMAP>(1);
    palette = reinterpret_cast<HPALETTE>(2);
    EXPECT_FALSE(LoadBitmapResource256("NONE.B8", bitmap, palette));
    EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(1));
    EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2));
}

}  // namespace
