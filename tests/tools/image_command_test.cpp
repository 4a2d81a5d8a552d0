// aqx image through the real binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/pictures.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::FixturePath;
using aqx::test::RunProcess;
using aqx::test::TempFolderTest;
using aqx::test::ToolPath;

class ImageCommandTest : public TempFolderTest {};

// Appends value as four bytes, low byte first, as bitmap headers store it: 62 becomes 3E 00 00 00.
void Append32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// An 8-bit run-length encoded bitmap file of two colours.
std::string Rle8File(int width, int height, const std::string& data) {
    std::string info;
    // These are the fields of the 40-byte info header. They give size 40, then width and height.
    // Planes 1 and 8 bits per pixel are packed as 0x00080001. Compression 1 is RLE8, followed by
    // the data size, two zero resolutions, 2 palette colours and 0 important ones.
    for (std::uint32_t field :
         {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 0x00080001u,
          1u, static_cast<std::uint32_t>(data.size()), 0u, 0u, 2u, 0u}) {
        Append32(info, field);
    }
    // The palette: index 0 black, index 1 white.
    Append32(info, 0x000000);
    Append32(info, 0xFFFFFF);
    // The 14-byte file header. With 40 bytes of info and 8 of palette, the pixels start at 14 + 48
    // = 62, and the file size is 62 plus the run data.
    std::string file = "BM";
    Append32(file, static_cast<std::uint32_t>(14 + info.size() + data.size()));
    Append32(file, 0);
    Append32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + data;
}

TEST_F(ImageCommandTest, WritesWhatTheLoadersMakeAsPng) {
    // Each fixture is converted by aqx and must match its expected .ppm pixel for pixel.
    for (const char* name : {"bmp8rle", "core24", "pcx4planar", "pcx24"}) {
        // Names starting with 'p' (pcx4planar, pcx24) are PCX files; the others are bitmaps.
        std::string input = FixturePath(std::string(name) + (name[0] == 'p' ? ".pcx" : ".bmp"));
        auto result = RunProcess(ToolPath("aqx"), {"image", input, "out.png"});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        auto written = aqx::test::ReadPng(Host("out.png"));
        ASSERT_TRUE(written) << name;
        EXPECT_EQ(written->pixels,
                  aqx::test::ReadPpm(FixturePath(std::string(name) + ".ppm"))->pixels)
            << name;
    }
}

TEST_F(ImageCommandTest, FailuresGiveTheLoadersReasonAndStatusOne) {
    // All 128 header bytes are zero, which the loader rejects with code -3000.
    WriteFile("header.pcx", std::string(128, '\0'));
    // A valid 1 x 1, 8-bit header and no image data.
    std::string header(128, '\0');
    // Manufacturer 10, version 5, encoding 1 (run-length), 8 bits per pixel. Xmin to Ymax stay 0,
    // so the picture is 1 x 1.
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // One plane, and 1 byte per line in bytes 66–67 (low byte first).
    header[65] = 1;
    header[66] = 1;
    WriteFile("short.pcx", header);
    // The two magic letters reversed: MB instead of BM.
    WriteFile("swapped.bmp", "MB" + std::string(60, '\0'));
    struct Case {
        std::string input;
        std::string reason;
    };
    // The last two files are never written. Their messages show they are rejected by name, as a
    // missing resource and as an unknown kind, rather than as unreadable files.
    const Case cases[] = {
        {"missing.pcx", "cannot load 'missing.pcx': the file cannot be opened (PCX error -1)"},
        {"header.pcx", "(PCX error -3000)"},
        {"short.pcx", "the image data ends early (PCX error -3)"},
        {"swapped.bmp", "cannot load 'swapped.bmp': not a bitmap file"},
        {"LOGO.B8", "the program has no such bitmap resource"},
        {"picture.jpg", "unknown kind of image"},
    };
    for (const Case& c : cases) {
        auto result = RunProcess(ToolPath("aqx"), {"image", c.input, "out.png"});
        // Load failures give status 1 and pass the loader's reason through after the command's
        // prefix.
        EXPECT_EQ(result.exitCode, 1) << c.input;
        EXPECT_NE(result.err.find("aqx image: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
    // A good input with an output in a folder that does not exist fails at the write, also with
    // status 1.
    auto bad =
        RunProcess(ToolPath("aqx"), {"image", FixturePath("bmp24.bmp"), "no/such/folder/out.png"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("cannot write 'no/such/folder/out.png'"), std::string::npos) << bad.err;
    // A missing OUT argument is a calling mistake, so the status is 2.
    EXPECT_EQ(RunProcess(ToolPath("aqx"), {"image", "only-one"}).exitCode, 2);
}

TEST_F(ImageCommandTest, PicturesOutOfProportionToTheirFilesAreRefusedAtOnce) {
    // 16384 x 16384 from 1 KB of runs: 1 GiB of pixels that the data could never paint.
    std::string runs;
    // 512 runs of 255 pixels of index 1 fit in 1024 bytes. They paint at most 130,560 of the
    // 268,435,456 pixels the header claims.
    for (int i = 0; i < 512; ++i)
        runs += std::string("\xFF\x01", 2);
    WriteFile("bomb.bmp", Rle8File(16384, 16384, runs));
    // One run of 4 pixels, then 00 00 (end of line). Only the first of the 4 rows is painted, and
    // the end-of-bitmap mark never comes.
    WriteFile("early.bmp", Rle8File(4, 4, std::string("\x04\x01\x00\x00", 4)));
    std::string header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // Bytes 8–11 hold Xmax and Ymax, low byte first. Bytes 66–67, left zero, hold the bytes per
    // line, which can never cover a width of 16384.
    header[8] = header[10] = '\xFF';
    header[9] = header[11] = 0x3F;  // Xmax = Ymax = 16383
    header[65] = 1;                 // and 0 bytes per line
    // 1000 bytes of data follow, so the refusal comes from the header and not from the file
    // running out.
    WriteFile("noline.pcx", header + std::string(1000, '\x01'));
    struct Case {
        std::string input;
        std::string reason;
    };
    const Case cases[] = {
        {"bomb.bmp",
         "cannot load 'bomb.bmp': its run-length data is far too short for the picture size"},
        {"early.bmp", "cannot load 'early.bmp': its run-length data ends before the last row"},
        {"noline.pcx",
         "cannot load 'noline.pcx': not a PCX image of a supported layout and size, "
         "or its bytes per line do not fit its width (PCX error -3000)"},
    };
    for (const Case& c : cases) {
        auto result = RunProcess(ToolPath("aqx"), {"image", c.input, "out.png"});
        EXPECT_EQ(result.exitCode, 1) << c.input;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        // A refused picture must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(Host("out.png"))) << c.input;
    }
}

TEST_F(ImageCommandTest, PixelsAreTakenFromTheOffsetTheFileHeaderGives) {
    auto bytes = aqx::test::ReadBytes(FixturePath("bmp8.bmp"));
    std::string file(bytes.begin(), bytes.end());
    std::uint32_t offset = 0;
    // Reads the pixel offset, stored low byte first at bytes 10–13 of the file header.
    for (int i = 3; i >= 0; --i)
        offset = (offset << 8) | static_cast<unsigned char>(file[10 + i]);
    // Inserts 100 filler bytes where the pixels began and moves the offset past them. A loader
    // that assumed the pixels follow the palette would read the 0x7F filler instead.
    file.insert(offset, std::string(100, '\x7F'));
    std::string moved;
    Append32(moved, offset + 100);
    file.replace(10, 4, moved);
    WriteFile("gap.bmp", file);
    auto result = RunProcess(ToolPath("aqx"), {"image", "gap.bmp", "out.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The result must still equal the fixture's expected pixels exactly.
    EXPECT_EQ(aqx::test::ReadPng(Host("out.png"))->pixels,
              aqx::test::ReadPpm(FixturePath("bmp8.ppm"))->pixels);
}

}  // namespace
