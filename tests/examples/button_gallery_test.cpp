// The real aqx-buttons program: its headless screenshot run and its command line.
#include <gtest/gtest.h>

#include "tests/support/pictures.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::ToolPath;

class ButtonGalleryTest : public aqx::test::TempFolderTest {};

// How many pixels of the picture have exactly this colour (0xRRGGBB).
int CountPixels(const aqx::Surface& picture, std::uint32_t pixel) {
    int count = 0;
    for (std::uint32_t value : picture.pixels)
        count += value == pixel;
    return count;
}

TEST_F(ButtonGalleryTest, TheScreenshotShowsTheGalleryWithItsPictures) {
    ProcessResult run =
        RunProcess(ToolPath("aqx-buttons"), {"--screenshot=" + Host("gallery.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto picture = aqx::test::ReadPng(Host("gallery.png"));
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->width, 400);
    EXPECT_GT(picture->height, 300);
    // Faces on the grey of the classic look, and pictures from the program's resources:
    // the sun of the landscape, the bricks of the tiled face, the teal colour scheme.
    EXPECT_GT(CountPixels(*picture, 0xC0C0C0), picture->width * picture->height / 4);
    EXPECT_GT(CountPixels(*picture, 0xFFDC28), 20);
    EXPECT_GT(CountPixels(*picture, 0xAA4628), 100);
    EXPECT_GT(CountPixels(*picture, 0x008080), 100);
}

TEST_F(ButtonGalleryTest, WrongArgumentsAndAMissingDisplayAreRefused) {
    ProcessResult wrong = RunProcess(ToolPath("aqx-buttons"), {"--screenshot"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("usage: aqx-buttons"), std::string::npos) << wrong.err;

    ProcessResult unwritable =
        RunProcess(ToolPath("aqx-buttons"), {"--screenshot=" + Host("no/such/folder/gallery.png")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;

    ProcessResult noDisplay = RunProcess(ToolPath("aqx-buttons"), {}, {"DISPLAY="});
    EXPECT_EQ(noDisplay.exitCode, 2);
    EXPECT_NE(noDisplay.err.find("--screenshot"), std::string::npos) << noDisplay.err;
}

}  // namespace
