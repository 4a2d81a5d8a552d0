// DIB files and 256-colour bitmap resources.
#include "image/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/load_image.h"
#include "platform/gfx/dib_format.h"
#include "platform/gfx/resource.h"
#include "tests/support/gdi_balance.h"
#include "tests/support/pictures.h"

namespace {

using aqx::test::FixturePath;
using aqx::test::PixelsOf;
using aqx::test::ReadBytes;
using aqx::test::ReadPpm;

class DibTest : public aqx::test::GdiBalancedTest {};

// Appends value lowest byte first, as BMP headers store numbers.
void Append32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i));
}
// The 16-bit counterpart of Append32.
void Append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value);
    out += static_cast<char>(value >> 8);
}

// Overwrites four bytes at at, lowest first, to patch a header field after the file is built.
void Put32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}
// Reads the file header's 32-bit pixel offset, bytes 10 to 13, from the highest byte down.
std::uint32_t PixelOffsetOf(const std::string& file) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(file[10 + i]);
    return value;
}

// A bitmap file: file header, 40-byte header, colours used, table entries, then pixels.
std::string BitmapFile(int width, int height, int bits, std::uint32_t colorsUsed,
                       const std::vector<std::uint32_t>& table, const std::string& pixels,
                       std::uint32_t compression = 0) {
    std::string info;
    // The 40-byte info header: its size, width, height, one plane, bit count, compression, image
    // size taken from pixels, two zero resolutions, colours used and zero important colours, with
    // the table right after it.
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
    // File header: BM, total size, a reserved zero, then a pixel offset just past the table. For 1
    // x 1 at 24 bits with five entries, info is 60 bytes, so the offset is 74 and the size 78.
    std::string file = "BM";
    Append32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
    Append32(file, 0);
    Append32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + pixels;
}

// GetObject on a palette writes its entry count as a WORD; a null palette counts 0, so deeper
// fixtures expect 0.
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
        // The expected picture is the .ppm of the same name, found by cutting the four characters
        // of .bmp.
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
    // 24 bits with 5 colours used: a 5-entry palette, pixels after those 5 entries.
    std::string pixels = std::string("\x10\x20\x30", 3) + std::string(1, '\0');
    // Three colour bytes, blue first, then one pad byte to end the row at four bytes; 0x10, 0x20,
    // 0x30 read back as 0x302010.
    std::string file = BitmapFile(1, 1, 24, 5, {1, 2, 3, 4, 5}, pixels);
    std::string path = WriteFile("used5.bmp", file);
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    ASSERT_TRUE(LoadDibImage(path.c_str(), bitmap, palette));
    EXPECT_EQ(PaletteSize(palette), 5);
    EXPECT_EQ(PixelsOf(bitmap).pixels, std::vector<std::uint32_t>{0x302010});
    DeleteObject(bitmap);
    DeleteObject(palette);

    // The DIB without its 14-byte file header: 40 header bytes plus 5 entries of 4 bytes, 20, put
    // the pixels at 60.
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
    // With no colours given, 1, 4 and 8 bits imply 1 << bits entries, and deeper pixels imply no
    // table.
    for (const Case& c :
         {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{16, 0}, Case{24, 0}, Case{32, 0}}) {
        std::string file = BitmapFile(1, 1, c.bits, 0, {}, "");
        EXPECT_EQ(DibColorCount(file.data() + 14), c.count) << c.bits;
    }
}

TEST_F(DibTest, FilesThatAreNotWholeDibsAreRefusedAndLeaveTheOutputsAlone) {
    // A valid 2 x 2 8-bit file with two colours and two 4-byte rows; each case below cuts or
    // alters it, or builds another, so that it fails for one reason.
    std::string good = BitmapFile(2, 2, 8, 2, {0, 0xFFFFFF}, std::string(8, '\1'));
    std::string swapped = good;
    std::swap(swapped[0], swapped[1]);
    // 16385 one-byte pixels round up to rows of 16388 bytes.
    std::string wide = BitmapFile(16385, 1, 8, 2, {0, 0xFFFFFF}, std::string(16388, '\0'));
    // 13 bytes cannot hold the 14-byte file header, byte 30 falls inside the info header, and 14 +
    // 40 + 5 leaves the two-entry table 3 bytes short.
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
        // Sentinel handles, never real ones, show that a refusal writes neither output.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        HPALETTE palette = reinterpret_cast<HPALETTE>(2);
        EXPECT_FALSE(LoadDibImage(path.c_str(), bitmap, palette)) << what;
        EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(1)) << what;
        EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2)) << what;
    }
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    // A path that does not open is refused too.
    EXPECT_FALSE(LoadDibImage("missing.bmp", bitmap, palette));
    std::string path = WriteFile("good.bmp", good);
    ASSERT_TRUE(LoadDibImage(path.c_str(), bitmap, palette));
    DeleteObject(bitmap);
    DeleteObject(palette);
}

// The file with count bytes of junk before its pixels, its pixel offset moved past them.
std::string WithGap(std::string file, std::uint32_t count) {
    // Inserts count bytes of 0x55 where the pixels began and moves the offset by count, so only
    // the offset leads to the pixels.
    std::uint32_t offset = PixelOffsetOf(file);
    file.insert(offset, std::string(count, '\x55'));
    Put32(file, 10, offset + count);
    return file;
}

// Run-length encoded pixels: pairs, escapes and literal bytes as they stand.
std::string Rle(std::initializer_list<int> bytes) {
    std::string out;
    for (int byte : bytes)
        out += static_cast<char>(byte);
    return out;
}

TEST_F(DibTest, PixelsAreReadFromTheOffsetTheFileHeaderGives) {
    const std::vector<std::uint32_t> table = {0x112233, 0x445566, 0x778899,
                                              0xAABBCC, 0xDDEEFF, 0x010203};
    const std::vector<std::uint32_t> three(table.begin(), table.begin() + 3);
    // Indexes 1, 2, 0 and a pad byte, so every layout must read table[1], table[2], table[0].
    std::string pixels("\1\2\0\0", 4);
    std::string unset = BitmapFile(3, 1, 8, 3, three, pixels);
    // An offset of zero is expected to mean right after the table.
    Put32(unset, 10, 0);
    struct Case {
        const char* what;
        std::string file;
        WORD paletteEntries;
    };
    const Case cases[] = {
        {"right after the table", BitmapFile(3, 1, 8, 3, three, pixels), 3},
        {"after a gap", WithGap(BitmapFile(3, 1, 8, 3, three, pixels), 10), 3},
        // 256 entries implied, 3 written: the others are black.
        {"after a table shorter than implied", BitmapFile(3, 1, 8, 0, three, pixels), 256},
        {"after a table longer than the colours used", BitmapFile(3, 1, 8, 3, table, pixels), 3},
        {"offset 0: right after the table", unset, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WriteFile("offset.bmp", c.file);
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        ASSERT_TRUE(LoadDibImage(path.c_str(), bitmap, palette));
        EXPECT_EQ(PixelsOf(bitmap).pixels,
                  (std::vector<std::uint32_t>{0x445566, 0x778899, 0x112233}));
        EXPECT_EQ(PaletteSize(palette), c.paletteEntries);
        // Preset to a colour no case expects, so a failed GetPaletteEntries cannot pass.
        PALETTEENTRY entry{1, 1, 1, 0};
        GetPaletteEntries(palette, 1, 1, &entry);
        EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(0x44, 0x55, 0x66));
        // The entries the short table did not write must come back black.
        if (c.paletteEntries == 256) {
            GetPaletteEntries(palette, 255, 1, &entry);
            EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(0, 0, 0));
        }
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
}

TEST_F(DibTest, RefusalsSayWhy) {
    std::string good = BitmapFile(3, 1, 8, 3, {0, 0x808080, 0xFFFFFF}, std::string("\1\2\0\0", 4));
    auto withOffset = [&](std::uint32_t offset) {
        std::string file = good;
        Put32(file, 10, offset);
        return file;
    };
    // 16384 x 16384 declared by 1 KB of runs and its end-of-bitmap: 1 GiB of pixels.
    std::string runs;
    // 511 runs of 255 pixels and an end-of-bitmap make 1024 bytes.
    for (int i = 0; i < 511; ++i)
        runs += Rle({255, 1});
    runs += Rle({0, 1});
    struct Case {
        const char* what;
        std::string file;
        DibFileError error;
    };
    // With compression 3 three masks follow the header, so pixels start at 14 + 40 + 12 = 66, and
    // setting the offset's low byte to 60 points into the masks. Offset size - 2 leaves 2 of the 4
    // bytes a row needs. In the RLE4 cut, after a 4-pixel run and an end-of-line, 0, 4 asks for
    // four literal pixels, two bytes, and only one follows.
    const Case cases[] = {
        {"signed MB", "MB" + good.substr(2), DibFileError::notBitmap},
        {"2 bits per pixel", BitmapFile(2, 2, 2, 0, {}, std::string(8, '\0')),
         DibFileError::unsupported},
        {"pixel offset inside the header", withOffset(30), DibFileError::pixelOffsetInHeaders},
        {"pixel offset inside the masks",
         BitmapFile(1, 1, 16, 0, {0x7C00, 0x3E0, 0x1F}, std::string(4, '\0'), 3)
             .replace(10, 1, 1, 60),
         DibFileError::pixelOffsetInHeaders},
        {"pixel offset past the end", withOffset(1000), DibFileError::cut},
        {"pixel offset leaving too few bytes",
         withOffset(static_cast<std::uint32_t>(good.size()) - 2), DibFileError::cut},
        {"RLE8 bomb", BitmapFile(16384, 16384, 8, 2, {0, 0xFFFFFF}, runs, 1),
         DibFileError::runLengthOutOfProportion},
        {"RLE4 bomb", BitmapFile(16384, 16384, 4, 2, {0, 0xFFFFFF}, runs, 2),
         DibFileError::runLengthOutOfProportion},
        {"RLE8 ending after its first row",
         BitmapFile(4, 4, 8, 2, {0, 0xFFFFFF}, Rle({4, 1, 0, 0}), 1),
         DibFileError::runLengthEndsEarly},
        {"RLE4 cut inside an absolute run",
         BitmapFile(4, 4, 4, 2, {0, 0xFFFFFF}, Rle({4, 0x11, 0, 0, 0, 4, 0x11}), 2),
         DibFileError::runLengthEndsEarly},
    };
    for (const Case& c : cases) {
        std::string path = WriteFile("refused.bmp", c.file);
        DibFileError error = DibFileError::none;
        // A refusal returns nullptr and reports its reason through error.
        EXPECT_EQ(LoadDibFromFile(path.c_str(), &error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what << ": " << DibFileErrorText(error);
    }
    DibFileError error = DibFileError::none;
    EXPECT_EQ(LoadDibFromFile("missing.bmp", &error), nullptr);
    EXPECT_EQ(error, DibFileError::cannotOpen);
}

TEST_F(DibTest, RunLengthPicturesThatTheirDataCanMakeStillLoad) {
    struct Case {
        const char* what;
        int bits;
        std::string data;
        std::vector<std::uint32_t> expected;  // top row first
    };
    // Index 0 is black and index 1 white, so each pixel shows its index.
    const std::uint32_t k = 0x000000, w = 0xFFFFFF;
    // In the delta case, 2, 1 paints two white pixels on the bottom row, 0, 2, 1, 1 moves right 1
    // and up 1 to x 3 of the top row, and 1, 1 paints it; skipped pixels stay black. In the RLE4
    // case, 3, 0x10 alternates 1, 0, 1 along the bottom row.
    const Case cases[] = {
        {"only its end-of-bitmap", 8, Rle({0, 1}), std::vector<std::uint32_t>(8, k)},
        {"a delta over the rest", 8, Rle({2, 1, 0, 2, 1, 1, 1, 1}), {k, k, k, w, w, w, k, k}},
        {"no end escape after its last row",
         8,
         Rle({4, 1, 0, 0, 0, 3, 1, 0, 1, 0}),
         {w, k, w, k, w, w, w, w}},
        {"RLE4 runs of alternating pixels",
         4,
         Rle({3, 0x10, 0, 0, 4, 0x01, 0, 1}),
         {k, w, k, w, w, k, w, k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WriteFile(
            "rle.bmp", BitmapFile(4, 2, c.bits, 2, {0, 0xFFFFFF}, c.data, c.bits == 8 ? 1 : 2));
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        ASSERT_TRUE(LoadDibImage(path.c_str(), bitmap, palette));
        EXPECT_EQ(PixelsOf(bitmap).pixels, c.expected);
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
}

// A DibFormat of run-length encoded pixels, as ReadDibFormat would give it.
aqx::DibFormat RunLengthFormat(int width, int height, std::size_t dataBytes) {
    // Fills in the header size, dimensions, 8 bits, BI_RLE8 and the data length directly, with no
    // file behind it.
    aqx::DibFormat format;
    format.headerBytes = 40;
    format.width = width;
    format.height = height;
    format.bitCount = 8;
    format.compression = BI_RLE8;
    format.pixelBytes = dataBytes;
    return format;
}

TEST_F(DibTest, RunLengthDataMustBeAbleToMakeItsPicture) {
    // A solid picture as an encoder writes it: runs of 255 and an end-of-line per row, the
    // most that RLE8 data can paint from its bytes.
    std::string solid;
    // Each row is 32 runs of 255 plus a run of 32, 8192 pixels, then an end-of-line: 68 bytes a
    // row over 4096 rows.
    for (int row = 0; row < 4096; ++row) {
        for (int run = 0; run < 32; ++run)
            solid += Rle({255, 7});
        solid += Rle({32, 7, 0, 0});
    }
    solid += Rle({0, 1});
    struct Case {
        const char* what;
        int width;
        int height;
        std::string data;
        aqx::RunLengthFit fit;
    };
    // A delta may move past the last row and data may end inside the last row, but running out two
    // rows short or inside a delta is too early.
    const Case cases[] = {
        {"4096 x 4096, nothing but its end-of-bitmap", 4096, 4096, Rle({0, 1}),
         aqx::RunLengthFit::fits},
        {"4097 x 4096, nothing but its end-of-bitmap", 4097, 4096, Rle({0, 1}),
         aqx::RunLengthFit::outOfProportion},
        {"8192 x 4096 of one colour", 8192, 4096, solid, aqx::RunLengthFit::fits},
        {"16384 x 4096 with that data", 16384, 4096, solid, aqx::RunLengthFit::outOfProportion},
        {"a delta past the last row", 4, 4, Rle({0, 2, 0, 9}), aqx::RunLengthFit::fits},
        {"ending inside the last row", 4, 3, Rle({0, 0, 0, 0, 2, 1}), aqx::RunLengthFit::fits},
        {"ending two rows short", 4, 3, Rle({2, 1, 0, 0}), aqx::RunLengthFit::endsEarly},
        {"cut inside a delta", 4, 3, Rle({0, 2, 1}), aqx::RunLengthFit::endsEarly},
    };
    for (const Case& c : cases) {
        auto format = RunLengthFormat(c.width, c.height, c.data.size());
        EXPECT_EQ(aqx::CheckRunLength(format, reinterpret_cast<const BYTE*>(c.data.data())), c.fit)
            << c.what;
    }
    // For uncompressed data the check must answer fits with the data pointer passed as null.
    aqx::DibFormat plain = RunLengthFormat(16384, 16384, 1);
    plain.compression = BI_RGB;
    EXPECT_EQ(aqx::CheckRunLength(plain, nullptr), aqx::RunLengthFit::fits);
}

// A file that counts the pieces it is asked for.
class CountingFile : public CMemFile {
  public:
    using CMemFile::CMemFile;
    // Records each requested length before reading, so the test sees how the content was split.
    UINT Read(void* buffer, UINT count) override {
        pieces.push_back(count);
        return CMemFile::Read(buffer, count);
    }
    std::vector<UINT> pieces;
};

TEST_F(DibTest, ReadsInPiecesOfAtMost32767Bytes) {
    // 99986 bytes: three pieces of 32767 make 98301, leaving 1685.
    std::vector<BYTE> content(100000 - 14, 7);
    CountingFile file(content.data(), static_cast<UINT>(content.size()));
    std::vector<BYTE> target(content.size());
    ASSERT_TRUE(ReadInChunks(file, target.data(), static_cast<DWORD>(target.size())));
    EXPECT_EQ(file.pieces, (std::vector<UINT>{32767, 32767, 32767, 1685}));
    EXPECT_EQ(target, content);
    // A count of zero is expected to succeed.
    EXPECT_TRUE(ReadInChunks(file, target.data(), 0));
    file.SeekToBegin();
    // Asking for one byte more than the file holds must fail.
    EXPECT_FALSE(ReadInChunks(file, target.data(), static_cast<DWORD>(content.size() + 1)));
}

// A 256-colour resource: header, 256 entries, pixels.
std::vector<BYTE> Resource256(int width, int height, std::size_t cutFromEnd = 0) {
    // A grey ramp with entry 1 set to blue; every pixel is index 1, so a correct load is all blue.
    std::vector<std::uint32_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint32_t>(i * 0x010101);
    table[1] = 0x0000FF;  // blue
    // Rows round up to whole four bytes: width 3 gives stride 4.
    int stride = (width + 3) / 4 * 4;
    std::string pixels(static_cast<std::size_t>(stride) * height, '\1');
    std::string file = BitmapFile(width, height, 8, 0, table, pixels);
    // Resources hold the DIB without its 14-byte file header; cutFromEnd trims trailing pixel
    // bytes.
    std::vector<BYTE> bytes(file.begin() + 14,
                            file.end() - static_cast<std::ptrdiff_t>(cutFromEnd));
    return bytes;
}

TEST_F(DibTest, ResourceBitmapsOf256ColoursComeWithTheirPalette) {
    aqx::AddResource(RT_BITMAP, "LOGO.B8", Resource256(3, 2));
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    // Added as LOGO.B8 and asked for as logo.b8, so the name must match without case.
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

TEST_F(DibTest, RunLengthBombsAmongTheResourcesGiveNoBitmap) {
    // A 256-colour resource and a plain bitmap resource declaring 16384 x 16384 in 1 KB.
    std::vector<std::uint32_t> table(256, 0x808080);
    std::string runs;
    for (int i = 0; i < 256; ++i)
        runs += Rle({255, 1, 255, 2});
    std::string file = BitmapFile(16384, 16384, 8, 0, table, runs, 1);
    std::vector<BYTE> bomb(file.begin() + 14, file.end());
    aqx::AddResource(RT_BITMAP, "BOMB.B8", bomb);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    HPALETTE palette = nullptr;
    // The call still succeeds but overwrites the sentinel with null; the palette it may give is
    // deleted.
    EXPECT_TRUE(LoadBitmapResource256("BOMB.B8", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    DeleteObject(palette);
    // The plain bitmap loader refuses the same resource.
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), "BOMB.B8"), nullptr);
    aqx::RemoveResource(RT_BITMAP, "BOMB.B8");
}

TEST_F(DibTest, AResource256ShorterThanItDeclaresLoadsWithoutABitmap) {
    // CUT.B8 is one byte short of its pixels, and TINY.B8's 30 bytes are fewer than the 40-byte
    // header.
    aqx::AddResource(RT_BITMAP, "CUT.B8", Resource256(3, 2, 1));
    aqx::AddResource(RT_BITMAP, "TINY.B8", std::vector<BYTE>(30, 0));
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    HPALETTE palette = nullptr;
    EXPECT_TRUE(LoadBitmapResource256("CUT.B8", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    // A whole table still yields its palette when only the pixels are short.
    EXPECT_EQ(PaletteSize(palette), 256);
    DeleteObject(palette);
    EXPECT_TRUE(LoadBitmapResource256("TINY.B8", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(palette, nullptr);
    aqx::RemoveResource(RT_BITMAP, "CUT.B8");
    aqx::RemoveResource(RT_BITMAP, "TINY.B8");

    bitmap = reinterpret_cast<HBITMAP>(1);
    palette = reinterpret_cast<HPALETTE>(2);
    // A name with no resource returns false and leaves both sentinels as they were.
    EXPECT_FALSE(LoadBitmapResource256("NONE.B8", bitmap, palette));
    EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(1));
    EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2));
}

}  // namespace
