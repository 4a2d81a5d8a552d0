// PCX images.
#include "image/pcx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/resource.h"
#include "tests/support/gdi_balance.h"
#include "tests/support/pictures.h"

namespace {

using aqx::test::FixturePath;
using aqx::test::PixelsOf;
using aqx::test::ReadPpm;

using Bytes = std::vector<BYTE>;

// A PCX header; the fields the loader reads are parameters.
struct Header {
    // The defaults describe an 8-bit, one-plane, 4 x 2 picture with 4 bytes per line, manufacturer
    // 10 and encoding 1. CheckPcxHeader accepts exactly this header in the "plain 8 x 1" case.
    int version = 5;
    int bitsPerPixel = 8;
    int planes = 1;
    int width = 4;
    int height = 2;
    int bytesPerLine = 4;
    int manufacturer = 10;
    int encoding = 1;
    // These are the 16 header palette entries, three bytes each, copied to offset 16.
    Bytes palette16 = Bytes(48, 0);

    // Build lays out 128 bytes. Bytes 0 to 3 are manufacturer, version, encoding and bits per
    // pixel. Xmin, Ymin, Xmax and Ymax follow at 4 to 10. Planes sit at 65 and bytes per line at
    // 66. With both minimums at 0, width and height are stored as size − 1.
    Bytes Build() const {
        Bytes header(128, 0);
        header[0] = static_cast<BYTE>(manufacturer);
        header[1] = static_cast<BYTE>(version);
        header[2] = static_cast<BYTE>(encoding);
        header[3] = static_cast<BYTE>(bitsPerPixel);
        // put16 stores little-endian, low byte first. For example, 640 − 1 = 639 = 0x027F is
        // written as 0x7F, 0x02.
        auto put16 = [&](int at, int value) {
            header[at] = static_cast<BYTE>(value);
            header[at + 1] = static_cast<BYTE>(value >> 8);
        };
        put16(4, 0);
        put16(6, 0);
        put16(8, width - 1);
        put16(10, height - 1);
        std::copy(palette16.begin(), palette16.end(), header.begin() + 16);
        header[65] = static_cast<BYTE>(planes);
        put16(66, bytesPerLine);
        return header;
    }
};

// Run-length encodes bytes the plain way: runs of up to 63, single bytes below 0xC0 as they are.
Bytes Encode(const Bytes& raw) {
    Bytes out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t run = 1;
        // A run stops at 63 because the count lives in the low six bits of the count byte: 0xC0 |
        // 63 is 0xFF.
        while (i + run < raw.size() && run < 63 && raw[i + run] == raw[i])
            ++run;
        // A single byte of 0xC0 or more gets a count of one; alone it would be read as a count. So
        // {0xC1} becomes {0xC1, 0xC1}, and three 0x41 become {0xC3, 0x41}.
        if (run > 1 || raw[i] >= 0xC0)
            out.push_back(static_cast<BYTE>(0xC0 | run));
        out.push_back(raw[i]);
        i += run;
    }
    return out;
}

// a is taken by value, so appending to it never changes the caller's vector.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PcxTest : public aqx::test::GdiBalancedTest {
  protected:
    // Decodes bytes from memory; the palette is kept in m_palette for the test to look at.
    int Decode(const Bytes& bytes, DibBlock& block) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        // DecodePcx fills block and puts the palette in m_palette. Tests that succeed call
        // TearDownPalette to delete it.
        return DecodePcx(file, block, m_palette);
    }

    std::vector<PALETTEENTRY> Entries() const {
        // The first call, with a count of 0 and a null buffer, returns the number of entries. The
        // second call fills them.
        std::vector<PALETTEENTRY> entries(GetPaletteEntries(m_palette, 0, 0, nullptr));
        GetPaletteEntries(m_palette, 0, static_cast<UINT>(entries.size()), entries.data());
        return entries;
    }

    void TearDownPalette() {
        if (m_palette)
            DeleteObject(m_palette);
        // Nulling the handle lets a later Decode in the same test store a fresh palette.
        m_palette = nullptr;
    }

    HPALETTE m_palette = nullptr;
};

TEST_F(PcxTest, EveryFixtureDecodesAsTheReferenceToolDecodesIt) {
    for (const char* name :
         {"pcx1", "pcx4packed", "pcx4planar", "pcx8", "pcx8gap", "pcx8blocks", "pcx24"}) {
        SCOPED_TRACE(name);
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        // 0 means the file decoded and both handles were created.
        ASSERT_EQ(PcxFileToBitmap(screen, FixturePath(std::string(name) + ".pcx").c_str(), bitmap,
                                  palette),
                  0);
        ReleaseDC(nullptr, screen);
        auto expected = ReadPpm(FixturePath(std::string(name) + ".ppm"));
        ASSERT_TRUE(expected);
        EXPECT_EQ(PixelsOf(bitmap).width, expected->width);
        EXPECT_EQ(PixelsOf(bitmap).pixels, expected->pixels);
        // Only the true-colour fixture comes without a palette.
        EXPECT_EQ(palette == nullptr, std::string(name) == "pcx24");
        DeleteObject(bitmap);
        if (palette)
            DeleteObject(palette);
    }
}

TEST_F(PcxTest, UnpackingFollowsTheRunLengthRules) {
    // Each case gives the source bytes, the destination size, the expected return value (bytes
    // consumed), the expected output and the length of run left for the next call.
    struct Case {
        Bytes source;
        int destination;
        int consumed;
        Bytes expected;
        WORD carried;
    };
    // 0xC3 is a run of three 0x41. 0xC0 is a run of zero, which still consumes its value byte
    // before the literal 0x42. 0xC5 asks for five 0x07 but only two fit, so three are carried.
    const Case cases[] = {
        {{0xC3, 0x41}, 3, 2, {0x41, 0x41, 0x41}, 0},
        {{0xC0, 0x41, 0x42}, 1, 3, {0x42}, 0},  // a run of 0 writes nothing
        {{0x41}, 1, 1, {0x41}, 0},
        {{0xC5, 0x07}, 2, 2, {0x07, 0x07}, 3},  // the rest of the run is carried
    };
    for (const Case& c : cases) {
        Bytes out(c.destination, 0);
        // runCount and runValue carry an unfinished run across calls; here each case starts with
        // none.
        WORD runCount = 0;
        BYTE runValue = 0;
        EXPECT_EQ(UnpackPcxScanline(c.source.data(), static_cast<WORD>(c.source.size()), out.data(),
                                    static_cast<WORD>(out.size()), runCount, runValue),
                  c.consumed);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(runCount, c.carried);
    }
    // The carried run starts the next scanline.
    Bytes out(4, 0);
    WORD runCount = 3;
    BYTE runValue = 0x07;
    Bytes next{0x09};
    // The three carried 7s fill the output first, then the literal 0x09. Only the one source byte
    // is counted as consumed.
    EXPECT_EQ(UnpackPcxScanline(next.data(), 1, out.data(), 4, runCount, runValue), 1);
    EXPECT_EQ(out, (Bytes{7, 7, 7, 9}));
    // A source that runs out leaves the carried run as it was.
    runCount = 2;
    runValue = 5;
    Bytes cut{0xC4};
    // 0xC4 is a count byte with no value after it. The call returns -2 and leaves the carried run
    // untouched.
    EXPECT_EQ(UnpackPcxScanline(cut.data(), 1, out.data(), 4, runCount, runValue), -2);
    EXPECT_EQ(runCount, 2);
    EXPECT_EQ(runValue, 5);
}

TEST_F(PcxTest, HeadersOutsideTheFiveLayoutsAndTheirLimitsAreRefused) {
    struct Case {
        const char* what;
        Header header;
        int expected;
    };
    // with copies the accepted default header and applies one change. Each case therefore differs
    // from it only in the fields it names.
    auto with = [](auto change) {
        Header header;
        change(header);
        return header;
    };
    // Minimum bytes per line is the width times bits per pixel, rounded up to whole bytes. 9
    // one-bit pixels need 2 bytes, 5 four-bit pixels need 3, and 17 pixels need 3 per plane. An
    // even pad is allowed: width 5 accepts 6, but width 4 refuses 5. Three planes of 21846 bytes
    // make 65538, over the limit.
    const Case cases[] = {
        {"plain 8 x 1", Header{}, 0},
        {"manufacturer 11", with([](Header& h) { h.manufacturer = 11; }), -3000},
        {"encoding 0", with([](Header& h) { h.encoding = 0; }), -3000},
        {"2 bits x 1 plane", with([](Header& h) { h.bitsPerPixel = 2; }), -3000},
        {"2 bits x 2 planes", with([](Header& h) {
             h.bitsPerPixel = 2;
             h.planes = 2;
         }),
         -3000},
        {"8 bits x 4 planes", with([](Header& h) { h.planes = 4; }), -3000},
        {"wider than 16384", with([](Header& h) {
             h.width = 16385;
             h.bytesPerLine = 16386;
         }),
         -3000},
        {"line longer than the row", with([](Header& h) { h.bytesPerLine = 5; }), -3000},
        {"0 bytes per line", with([](Header& h) { h.bytesPerLine = 0; }), -3000},
        {"8 bits, line shorter than the width", with([](Header& h) { h.bytesPerLine = 3; }), -3000},
        {"4 bits packed, line shorter than the width", with([](Header& h) {
             h.bitsPerPixel = 4;
             h.width = 5;
             h.bytesPerLine = 2;
         }),
         -3000},
        {"1 bit, 9 pixels in 2 bytes", with([](Header& h) {
             h.bitsPerPixel = 1;
             h.width = 9;
             h.bytesPerLine = 2;
         }),
         0},
        {"1 bit, 9 pixels in 1 byte", with([](Header& h) {
             h.bitsPerPixel = 1;
             h.width = 9;
             h.bytesPerLine = 1;
         }),
         -3000},
        {"planes too short for the width", with([](Header& h) {
             h.bitsPerPixel = 1;
             h.planes = 4;
             h.width = 17;
             h.bytesPerLine = 2;
         }),
         -3000},
        {"24 bits, odd width, one byte more per line", with([](Header& h) {
             h.planes = 3;
             h.width = 5;
             h.bytesPerLine = 6;
         }),
         0},
        {"24 bits, line shorter than the width", with([](Header& h) {
             h.planes = 3;
             h.width = 5;
             h.bytesPerLine = 4;
         }),
         -3000},
        {"scanline over 65535 bytes", with([](Header& h) {
             h.planes = 3;
             h.width = 16384;
             h.bytesPerLine = 21846;
         }),
         -3000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPcxHeader(c.header.Build().data()), c.expected) << c.what;
    }
    Bytes header = Header{}.Build();
    // Bytes 6 and 10 are the low bytes of Ymin and Ymax. Ymin 1 with Ymax 0 is an inverted range,
    // which is refused.
    header[10] = 0;  // Ymax below Ymin
    header[6] = 1;
    EXPECT_EQ(CheckPcxHeader(header.data()), -3000);
}

TEST_F(PcxTest, APlanarImageBecomesAFourBitDib) {
    // 640 x 480, 1 bit x 4 planes, 80 bytes per line: stride 320, image size 153,600.
    Header header{.bitsPerPixel = 1, .planes = 4, .width = 640, .height = 480, .bytesPerLine = 80};
    // Entry k's blue is header byte 3k + 2, so entry 15 gets 47 × 5 = 235.
    for (int i = 0; i < 48; ++i)
        header.palette16[i] = static_cast<BYTE>(i * 5);
    // A line holds four planes of 80 bytes, with plane k at offset 80k. Bit 7 of each byte is the
    // leftmost pixel.
    Bytes line(320, 0);
    line[0] = 0x80;         // plane 0: pixel 0
    line[80 + 0] = 0x40;    // plane 1: pixel 1
    line[160 + 0] = 0xC0;   // plane 2: pixels 0 and 1
    line[240 + 79] = 0x01;  // plane 3: pixel 639
    Bytes data = header.Build();
    for (int y = 0; y < 480; ++y)
        data = Concat(data, Encode(line));
    DibBlock block;
    ASSERT_EQ(Decode(data, block), 0);
    EXPECT_EQ(block.info->bmiHeader.biBitCount, 4);
    EXPECT_EQ(block.info->bmiHeader.biSizeImage, 153600u);
    EXPECT_EQ(block.info->bmiHeader.biHeight, 480);
    // Pixel 0 is set in planes 0 and 2, giving 1 + 4 = 5. Pixel 1 is set in planes 1 and 2, giving
    // 2 + 4 = 6. Two pixels pack per byte with the first in the high nibble, so the byte is 0x56.
    EXPECT_EQ(block.bits[0], 0x56);  // pixel 0 = 1 + 4, pixel 1 = 2 + 4
    // Pixel 639 has only plane 3, giving 8, in the low nibble of byte 319, the last byte of the
    // 320-byte row.
    EXPECT_EQ(block.bits[319], 0x08);
    EXPECT_EQ(Entries().size(), 16u);
    EXPECT_EQ(Entries()[15].peBlue, 235);
    EXPECT_EQ(FreeDibBlock(block), 0);
    // Freeing the same block a second time returns -100.
    EXPECT_EQ(FreeDibBlock(block), -100);
    TearDownPalette();
}

TEST_F(PcxTest, AOnePixelWideImageHasAFourByteStride) {
    // DIB rows are padded to a multiple of four bytes. A 1-byte row therefore takes 4, and rows
    // start at 0, 4 and 8.
    Header header{.width = 1, .height = 3, .bytesPerLine = 1};
    // Bytes below 0xC0 are literal pixels, so no encoding is needed here.
    Bytes data = Concat(header.Build(), {0x01, 0x02, 0x03});
    DibBlock block;
    ASSERT_EQ(Decode(data, block), 0);
    // Rows bottom-up: the first scanline is the last row.
    EXPECT_EQ(block.bits[0], 0x03);
    EXPECT_EQ(block.bits[4], 0x02);
    EXPECT_EQ(block.bits[8], 0x01);
    FreeDibBlock(block);
    TearDownPalette();
}

TEST_F(PcxTest, TheRowPaddingIsBlackNotStaleMemory) {
    Header header{.width = 5, .height = 1, .bytesPerLine = 5};
    DibBlock block;
    // 0xC5 0x07 gives five 7s. The stride rounds 5 up to 8, and the three padding bytes must read
    // zero.
    ASSERT_EQ(Decode(Concat(header.Build(), {0xC5, 0x07}), block), 0);
    EXPECT_EQ(Bytes(block.bits, block.bits + 8), (Bytes{7, 7, 7, 7, 7, 0, 0, 0}));
    FreeDibBlock(block);
    TearDownPalette();
}

TEST_F(PcxTest, PalettesFollowTheVersionAndTheHeader) {
    // decodePalette encodes an all-zero image of the header's size and appends the trailer. It
    // decodes that, frees the block and the palette, and returns the palette entries.
    auto decodePalette = [&](Header header, Bytes trailer = {}) {
        Bytes raw(static_cast<std::size_t>(header.bytesPerLine) * header.planes * header.height, 0);
        DibBlock block;
        EXPECT_EQ(Decode(Concat(Concat(header.Build(), Encode(raw)), trailer), block), 0);
        FreeDibBlock(block);
        auto entries = Entries();
        TearDownPalette();
        return entries;
    };
    auto rgb = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };

    Header mono{.bitsPerPixel = 1, .width = 8, .bytesPerLine = 2};
    // All 48 bytes are equal, so header entries 0 and 1 match; the decoder then uses black and
    // white instead.
    mono.palette16 = Bytes(48, 0x33);  // entries 0 and 1 alike
    auto entries = decodePalette(mono);
    EXPECT_EQ(rgb(entries[0]), RGB(0, 0, 0));
    EXPECT_EQ(rgb(entries[1]), RGB(255, 255, 255));
    // Byte 3 is entry 1's red. Once the two entries differ, the header's colours are used as
    // given.
    mono.palette16[3] = 0x44;
    entries = decodePalette(mono);
    EXPECT_EQ(rgb(entries[0]), RGB(0x33, 0x33, 0x33));
    EXPECT_EQ(rgb(entries[1]), RGB(0x44, 0x33, 0x33));
    // With version 3, entry 1 is white even though the header entries now differ.
    mono.version = 3;
    EXPECT_EQ(rgb(decodePalette(mono)[1]), RGB(255, 255, 255));

    // Version 3 with 4 bits ignores the all-zero header palette and uses a fixed 16-colour table.
    // In it, entry 1 is dark blue, entry 8 light grey and entry 14 yellow.
    Header sixteen{.version = 3, .bitsPerPixel = 4, .width = 8, .bytesPerLine = 4};
    entries = decodePalette(sixteen);
    EXPECT_EQ(rgb(entries[1]), RGB(0, 0, 0x80));
    EXPECT_EQ(rgb(entries[8]), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(rgb(entries[14]), RGB(0xFF, 0xFF, 0x00));

    // 256 colours: the palette after the marker, else the grey ramp.
    Bytes palette(768);
    // Each entry's bytes are 255 − i, so entry 0 is white and entry 255 is black; this tells the
    // table apart from the grey ramp.
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<BYTE>(255 - i / 3);
    // The byte 12 marks the 256-colour palette that follows it.
    entries = decodePalette(Header{}, Concat({12}, palette));
    EXPECT_EQ(rgb(entries[0]), RGB(255, 255, 255));
    EXPECT_EQ(rgb(entries[255]), RGB(0, 0, 0));
    // Bytes between the image and the marker do not stop the palette from being found.
    entries = decodePalette(Header{}, Concat({1, 2, 12}, palette));
    EXPECT_EQ(rgb(entries[0]), RGB(255, 255, 255));
    // The three trailers are: none, a marker followed by too few bytes, and 900 bytes with no
    // marker. Each falls back to the grey ramp, where entry i is grey i.
    for (const auto& trailer : {Bytes{}, Concat({12}, Bytes(100, 9)), Bytes(900, 7)}) {
        entries = decodePalette(Header{}, trailer);
        ASSERT_EQ(entries.size(), 256u);
        EXPECT_EQ(rgb(entries[200]), RGB(200, 200, 200));
    }
    Header old{.version = 4};
    // Version 4 ignores the trailing palette: entry 0 is the ramp's black, not the trailer's
    // white.
    EXPECT_EQ(rgb(decodePalette(old, Concat({12}, palette))[0]), RGB(0, 0, 0));
}

TEST_F(PcxTest, ImagesThatEndEarlyFailWithoutLooping) {
    DibBlock block;
    // Only the header.
    EXPECT_EQ(Decode(Header{}.Build(), block), -3);
    EXPECT_EQ(block.memory, nullptr);
    EXPECT_EQ(m_palette, nullptr);
    // A file that ends inside a scanline.
    EXPECT_EQ(Decode(Concat(Header{}.Build(), {1, 2, 3, 4, 5}), block), -3);
    // One scanline whose encoding is longer than the 8,192-byte read buffer: 5,000 bytes
    // that each need two.
    Header wide{.width = 5000, .height = 1, .bytesPerLine = 5000};
    // 0xC0 and 0xC1 alternate, so each byte needs its own count byte and the line encodes to
    // 10,000 bytes.
    Bytes raw(5000);
    for (int i = 0; i < 5000; ++i)
        raw[i] = static_cast<BYTE>(0xC0 + i % 2);
    EXPECT_EQ(Decode(Concat(wide.Build(), Encode(raw)), block), -3);
    // A picture of 16,384 x 16,384 in true colour that a few bytes cannot hold: refused
    // before its 805 MB block is allocated.
    Header huge{.planes = 3, .width = 16384, .height = 16384, .bytesPerLine = 16384};
    // Each pair of 0xFF bytes is a run of 63, so 1000 bytes give only 500 × 63 = 31,500 pixels.
    EXPECT_EQ(Decode(Concat(huge.Build(), Bytes(1000, 0xFF)), block), -3);
    // The same size in 256 colours with no bytes per line: refused by its header, before
    // its 256 MB block is allocated or 16,384 empty lines are walked.
    Header empty{.width = 16384, .height = 16384, .bytesPerLine = 0};
    // The header check rejects this with -3000, not -3, before any image data is read.
    EXPECT_EQ(Decode(Concat(empty.Build(), Bytes(1000, 0xFF)), block), -3000);
    EXPECT_EQ(block.memory, nullptr);
    // Shorter than a header.
    EXPECT_EQ(Decode(Bytes(100, 10), block), -3000);
}

TEST_F(PcxTest, AScanlineCutByTheEndOfABlockIsDecodedAgainAfterTheRefill) {
    // 3,000 bytes per line, each pair of bytes encoded as two: a scanline straddles the
    // 8,192-byte blocks.
    Header header{.width = 3000, .height = 6, .bytesPerLine = 3000};
    Bytes data = header.Build();
    std::vector<Bytes> lines;
    for (int y = 0; y < 6; ++y) {
        Bytes line(3000);
        for (int x = 0; x < 3000; ++x)
            line[x] = static_cast<BYTE>(0xC0 + (x + y) % 7);
        lines.push_back(line);
        data = Concat(data, Encode(line));
    }
    DibBlock block;
    ASSERT_EQ(Decode(data, block), 0);
    // 3000 is already a multiple of four, so the stride equals the line length.
    DWORD stride = 3000;
    for (int y = 0; y < 6; ++y) {
        // Rows are stored bottom-up, so scanline y lands in row 5 − y.
        const BYTE* row = block.bits + (5 - y) * stride;
        EXPECT_EQ(Bytes(row, row + 3000), lines[y]) << y;
    }
    FreeDibBlock(block);
    TearDownPalette();
}

TEST_F(PcxTest, FilesAndResourcesGoThroughTheSameDecoder) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    HPALETTE palette = reinterpret_cast<HPALETTE>(1);
    // A missing file returns -1 and nulls both outputs, even though they held sentinel values.
    EXPECT_EQ(PcxFileToBitmap(screen, "missing.pcx", bitmap, palette), -1);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(palette, nullptr);
    HMODULE module = GetModuleHandleA(nullptr);
    EXPECT_EQ(PcxResourceToBitmap(screen, module, "NONE.P", bitmap, palette), -1);

    auto bytes = aqx::test::ReadBytes(FixturePath("pcx8.pcx"));
    aqx::AddResource("PCX", "LOGO.P", Bytes(bytes.begin(), bytes.end()));
    // The lower-case name finds the "LOGO.P" resource.
    ASSERT_EQ(PcxResourceToBitmap(screen, module, "logo.p", bitmap, palette), 0);
    EXPECT_EQ(PixelsOf(bitmap).pixels, ReadPpm(FixturePath("pcx8.ppm"))->pixels);
    DeleteObject(bitmap);
    DeleteObject(palette);
    aqx::RemoveResource("PCX", "LOGO.P");

    // A file holding only 128 zero bytes fails the header check. The file path then returns -3000,
    // just as decoding from memory does.
    std::string path = WriteFile("header-only.pcx", std::string(128, '\0'));
    EXPECT_EQ(PcxFileToBitmap(screen, path.c_str(), bitmap, palette), -3000);
    ReleaseDC(nullptr, screen);
}

}  // namespace
