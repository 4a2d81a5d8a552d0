// Strict packing and unpacking: every fault is named, and a damaged stream stops early.
#include "lzhuf/qx10_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using aqx::Qx10Fault;
using aqx::test::TempFolderTest;

class Qx10FileTest : public TempFolderTest {};

// Builds 3000 two-line records of repetitive text. The digits add up to 10890 characters and each
// record adds 12 fixed bytes, so the source is 46890 bytes.
TEST_F(Qx10FileTest, PackedFilesUnpackToThemselves) {
    std::string text;
    for (int line = 0; line < 3000; ++line)
        text += "[Copy]\n" + std::to_string(line) + "=a#b\n";
    WriteFile("Setup.ini", text);
    ASSERT_TRUE(aqx::PackQx10File("Setup.ini", "Setup.qx"));
    // Only the packed output is recognized; the plain text it came from is not.
    EXPECT_TRUE(aqx::IsQx10File("Setup.qx"));
    EXPECT_FALSE(aqx::IsQx10File("Setup.ini"));
    ASSERT_TRUE(aqx::UnpackQx10File("Setup.qx", "Setup.out"));
    EXPECT_EQ(ReadFile("Setup.out"), text);
}

TEST_F(Qx10FileTest, FaultsAreNamed) {
    struct Case {
        const char* name;
        std::string source;
        Qx10Fault fault;
        const char* message;
    };
    // Each case is checked for both its fault code and a phrase of its message. A source shorter
    // than the magic counts as wrong magic rather than a fault of its own. Two bytes after the
    // magic are too few for the length field, while four length bytes and one data byte make a
    // stream shorter than it states.
    const Case cases[] = {
        {"wrong magic", "[General]\n", Qx10Fault::wrongMagic, "is not a QX10 stream"},
        {"shorter than the magic", "QX", Qx10Fault::wrongMagic, "is not a QX10 stream"},
        {"ends inside the length", std::string("QX10\x10\0", 6), Qx10Fault::truncatedLength,
         "ends inside its length field"},
        {"ends early", std::string("QX10\x10\0\0\0\xff", 9), Qx10Fault::endedEarly,
         "ends before its stated length"},
    };
    for (const Case& c : cases) {
        WriteFile("in", c.source);
        aqx::Qx10Result result = aqx::UnpackQx10File("in", "out");
        EXPECT_EQ(result.fault, c.fault) << c.name;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    }
    // A missing file and a folder are both unreadable sources. A folder as target is unwritable,
    // and /dev/full accepts the open but refuses the write.
    EXPECT_EQ(aqx::UnpackQx10File("missing", "out").fault, Qx10Fault::sourceUnreadable);
    EXPECT_EQ(aqx::PackQx10File("missing", "out").fault, Qx10Fault::sourceUnreadable);
    std::filesystem::create_directory(Host("folder"));
    EXPECT_EQ(aqx::PackQx10File("folder", "out").fault, Qx10Fault::sourceUnreadable);
    WriteFile("in", "text");
    EXPECT_EQ(aqx::PackQx10File("in", "folder").fault, Qx10Fault::targetUnwritable);
    EXPECT_EQ(aqx::PackQx10File("in", "/dev/full").fault, Qx10Fault::writeFailed);
}

TEST_F(Qx10FileTest, AStreamThatRunsDryStopsLongBeforeAHugeStatedLength) {
    // All four length bytes are set, yet only two data bytes follow. The size check shows that the
    // output stops with the data instead of growing toward the stated length.
    WriteFile("in", std::string("QX10\xff\xff\xff\xff\x12\x34", 10));
    EXPECT_EQ(aqx::UnpackQx10File("in", "out").fault, Qx10Fault::endedEarly);
    EXPECT_LT(std::filesystem::file_size(Host("out")), 100000u);
}

}  // namespace
