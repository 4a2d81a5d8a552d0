// aqx image through the real binary.
#include <gtest/gtest.h>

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

TEST_F(ImageCommandTest, WritesWhatTheLoadersMakeAsPng) {
    for (const char* name : {"bmp8rle", "core24", "pcx4planar", "pcx24"}) {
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
    WriteFile("header.pcx", std::string(128, '\0'));
    // A valid 1 x 1, 8-bit header and no image data.
    std::string header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    header[65] = 1;
    header[66] = 1;
    WriteFile("short.pcx", header);
    WriteFile("swapped.bmp", "MB" + std::string(60, '\0'));
    struct Case {
        std::string input;
        std::string reason;
    };
    const Case cases[] = {
        {"missing.pcx", "cannot load 'missing.pcx': the file cannot be opened (PCX error -1)"},
        {"header.pcx", "(PCX error -3000)"},
        {"short.pcx", "the image data ends early (PCX error -3)"},
        {"swapped.bmp",
         "cannot load 'swapped.bmp': the file cannot be opened, is not a bitmap file"},
        {"LOGO.B8", "the program has no such bitmap resource"},
        {"picture.jpg", "unknown kind of image"},
    };
    for (const Case& c : cases) {
        auto result = RunProcess(ToolPath("aqx"), {"image", c.input, "out.png"});
        EXPECT_EQ(result.exitCode, 1) << c.input;
        EXPECT_NE(result.err.find("aqx image: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
    auto bad =
        RunProcess(ToolPath("aqx"), {"image", FixturePath("bmp24.bmp"), "no/such/folder/out.png"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("cannot write 'no/such/folder/out.png'"), std::string::npos) << bad.err;
    EXPECT_EQ(RunProcess(ToolPath("aqx"), {"image", "only-one"}).exitCode, 2);
}

}  // namespace
