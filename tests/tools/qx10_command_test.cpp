// aqx qx10 and the compressed form of aqx script check, through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::RunProcess;
using aqx::test::TempFolderTest;
using aqx::test::ToolPath;

class Qx10CommandTest : public TempFolderTest {
  protected:
    // Runs the built aqx with these arguments.
    aqx::test::ProcessResult Aqx(const std::vector<std::string>& args) {
        return RunProcess(ToolPath("aqx"), args);
    }
};

TEST_F(Qx10CommandTest, PackAndUnpackGiveTheFileBack) {
    std::string text;
    // 2000 nearly identical lines of about 31 bytes each, roughly 60 KB, repetitive enough that
    // the packed file must be under a quarter of that. The tab and backslashes must come back
    // unchanged.
    for (int line = 0; line < 2000; ++line)
        text += "[Ini]\n" + std::to_string(line) + "=C:\\WINDOWS\\\tApp.ini\n";
    WriteFile("Setup.ini", text);
    auto packed = Aqx({"qx10", "pack", "Setup.ini", "Setup.qx"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    // Success is silent on both streams.
    EXPECT_EQ(packed.out + packed.err, "");
    EXPECT_LT(ReadFile("Setup.qx").size(), text.size() / 4);
    // Unpacking takes an absolute input path and an output name that steps into a folder and back
    // out; it must land at Setup.txt.
    auto unpacked = Aqx({"qx10", "unpack", Host("Setup.qx"), "out/../Setup.txt"});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(ReadFile("Setup.txt"), text);
}

TEST_F(Qx10CommandTest, SixtySpacesPackToTheirKnownStream) {
    WriteFile("spaces", std::string(60, ' '));
    ASSERT_EQ(Aqx({"qx10", "pack", "spaces", "spaces.qx"}).exitCode, 0);
    // Pins the exact stream: QX10, then a four-byte length field holding 60 (0x3c) low byte first,
    // then three coded bytes.
    EXPECT_EQ(ReadFile("spaces.qx"), std::string("QX10\x3c\0\0\0\xc5\x1d\x80", 11));
}

TEST_F(Qx10CommandTest, FailuresAreClearAndLeaveTheTargetAsItWas) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string message;
    };
    // '[General]' has no QX10 magic. QX10 with only two length bytes ends inside the four-byte
    // field. A length of 16 with one coded byte runs out before 16 bytes are decoded.
    const Case cases[] = {
        {{"qx10", "unpack", "in", "out"},
         "[General]\n",
         1,
         "aqx qx10 unpack: 'in' is not a QX10 stream"},
        {{"qx10", "unpack", "in", "out"},
         std::string("QX10\x10\0", 6),
         1,
         "ends inside its length field"},
        {{"qx10", "unpack", "in", "out"},
         std::string("QX10\x10\0\0\0\xff", 9),
         1,
         "ends before its stated length has been decoded"},
        {{"qx10", "unpack", "missing", "out"}, "", 1, "cannot read 'missing'"},
        {{"qx10", "pack", "missing", "out"}, "", 1, "aqx qx10 pack: cannot read 'missing'"},
        {{"qx10", "pack", "in", "no/such/folder/out"}, "x", 1, "cannot write 'no/such/folder/out'"},
        {{"qx10", "pack", "in"}, "x", 2, "usage: aqx qx10 pack IN OUT"},
        {{"qx10", "squeeze", "in", "out"}, "x", 2, "unknown command 'squeeze'"},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh input and an out file whose text must survive the failure.
        WriteFile("in", c.input);
        WriteFile("out", "as it was");
        auto result = Aqx(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // A mistake in the arguments is followed by the two usage lines.
        int lines = c.exitCode == 2 ? 2 + int(c.message.find("usage") == std::string::npos) : 1;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), lines) << result.err;
        EXPECT_EQ(ReadFile("out"), "as it was") << c.message;
    }
    // No file whose name starts with .~aqx may be left in the folder after any of these failures.
    for (const auto& entry : std::filesystem::directory_iterator(m_root))
        EXPECT_NE(entry.path().filename().string().rfind(".~aqx", 0), 0u)
            << "left behind: " << entry.path();
}

TEST_F(Qx10CommandTest, AFailedWriteNamesTheTargetAndLeavesItAsItWas) {
    // Files may grow to 1 KiB only; with SIGXFSZ ignored a longer write fails with EFBIG.
    std::string noise;
    // A fixed linear congruential sequence, taking the high byte of each step, gives 100,000 bytes
    // that do not pack down to 1 KiB.
    for (unsigned value = 1; noise.size() < 100000; value = value * 1103515245u + 12345u)
        noise += static_cast<char>(value >> 24);
    WriteFile("in", noise);
    WriteFile("out", "as it was");
    // $0 is the first argument after the -c script, here the aqx path. exec makes aqx itself run
    // under the limit and with XFSZ ignored.
    auto result = RunProcess(
        "/bin/bash",
        {"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" qx10 pack in out", ToolPath("aqx")});
    EXPECT_EQ(result.exitCode, 1);
    // The whole of stderr is fixed: one line naming the target, followed by the system's text for
    // EFBIG.
    EXPECT_EQ(result.err, "aqx qx10 pack: cannot write 'out': File too large\n");
    EXPECT_EQ(ReadFile("out"), "as it was");
}

TEST_F(Qx10CommandTest, ScriptCheckReadsACompressedScript) {
    WriteFile("plain.ini", "[General]\nTitle = x\nCopyMode=1\n[Del]\n0=a\n2=b\n");
    WriteFile("dist/readme", "");
    // Packed under the script's name, so checking the folder must find the script and decode it
    // first.
    ASSERT_EQ(Aqx({"qx10", "pack", "plain.ini", "dist/Setup.ini"}).exitCode, 0);

    auto check = Aqx({"script", "check", "dist"});
    EXPECT_EQ(check.exitCode, 1) << check.err;
    // Warnings name the folder as given and count lines in the decoded text.
    EXPECT_EQ(check.out,
              "dist:2: blanks around '=': the key is 'Title ' and the value ' x'\n"
              "dist:6: [Del] entry 2 is never read: the list ends at the gap after 0\n");

    auto dump = Aqx({"script", "check", "--dump", "dist/Setup.ini"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // --dump sorts in byte order: [Del] before [General], CopyMode before Title.
    EXPECT_EQ(dump.out, "[Del]\n0=a\n2=b\n[General]\nCopyMode=1\nTitle = x\n");

    // Keeps 12 bytes: the magic, the length field and 4 coded bytes, too few to reach the stated
    // length.
    WriteFile("dist/Setup.ini", ReadFile("dist/Setup.ini").substr(0, 12));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"script", "check", "dist"},
          std::vector<std::string>{"script", "check", "--dump", "dist"}}) {
        auto damaged = Aqx(args);
        // A damaged script is unreadable input, giving status 2 rather than a warning, with or
        // without --dump.
        EXPECT_EQ(damaged.exitCode, 2);
        EXPECT_EQ(damaged.err,
                  "aqx script check: cannot read 'dist': the compressed script ends before its "
                  "stated length has "
                  "been decoded\n");
    }
}

}  // namespace
