// aqx script check through the real binary.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::RunProcess;
using aqx::test::TempFolderTest;
using aqx::test::ToolPath;

class ScriptCommandTest : public TempFolderTest {};

TEST_F(ScriptCommandTest, TheExampleDistributionIsClean) {
    // As the build packs it, beside its archives.
    auto result =
        RunProcess(ToolPath("aqx"), {"script", "check", std::string(AQX_BIN_DIR) + "/../demo"});
    // Status 0 with empty stdout means not a single warning; out and err are shown if that fails.
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(ScriptCommandTest, DumpPrintsTheStoreInByteOrder) {
    // "z= " removes z; [E] stores nothing, so it is not there.
    WriteFile("dist/SETUP.INI", "[b]\nz=1\nY=2\n[A]\nk=v = w\n[b]\nz= \n\n[E]\n");
    auto result = RunProcess(ToolPath("aqx"), {"script", "check", "--dump", "dist"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "[A]\nk=v = w\n[b]\nY=2\n");
}

TEST_F(ScriptCommandTest, WarningsCarryTheirLineAndSetTheExitStatus) {
    WriteFile("dist/Setup.ini", "[General]\nTitle = x\nCopyMode=1\n[Del]\n0=a\n2=b\n");
    auto result = RunProcess(ToolPath("aqx"), {"script", "check", "dist/Setup.ini"});
    // Warnings alone give status 1 and go to stdout, each as PATH:LINE: text.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              "dist/Setup.ini:2: blanks around '=': the key is 'Title ' and the value ' x'\n"
              "dist/Setup.ini:6: [Del] entry 2 is never read: the list ends at the gap after 0\n");
}

TEST_F(ScriptCommandTest, BadInvocationsAndUnreadableFilesFailClearly) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Every case gives status 2: a missing file, a folder holding no script, a missing PATH, an
    // unknown option, and unknown commands at either level.
    const Case cases[] = {
        {{"script", "check", "missing/Setup.ini"}, "cannot read 'missing/Setup.ini'"},
        {{"script", "check", "empty-folder"}, "cannot read 'empty-folder'"},
        {{"script", "check"}, "usage: aqx script check"},
        {{"script", "check", "--bogus", "x"}, "unknown option '--bogus'"},
        {{"script", "lint", "x"}, "usage: aqx script check"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
    };
    // Made before the loop, so empty-folder exists and fails for lack of a script, not for being
    // missing.
    WriteFile("empty-folder/readme", "");
    for (const auto& c : cases) {
        auto result = RunProcess(ToolPath("aqx"), c.args);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(ScriptCommandTest, ScriptTextReachesTheTerminalWithItsControlsEscaped) {
    // ESC (0x1b) appears in a section name and in a value. An empty Setup.aqx lies beside the
    // script, and the folder check still reads Setup.ini.
    WriteFile("dist/Setup.ini",
              "[Gen\x1b"
              "eral]\nTitle=x\n[General]\nTitle=a\x1b[2Jb\n");
    WriteFile("dist/Setup.aqx", "");
    auto check = RunProcess(ToolPath("aqx"), {"script", "check", "dist"});
    EXPECT_EQ(check.exitCode, 1);
    // Control bytes print as escape text such as \x1b, so no raw ESC reaches the terminal. Only
    // the unread section draws a warning.
    EXPECT_EQ(check.out, "dist:1: section [Gen\\x1beral] is not read by the installer\n");
    auto dump = RunProcess(ToolPath("aqx"), {"script", "check", "--dump", "dist"});
    EXPECT_EQ(dump.exitCode, 0);
    // In byte order ESC (0x1b) sorts below 'e', so [Gen\x1beral] comes before [General].
    EXPECT_EQ(dump.out, "[Gen\\x1beral]\nTitle=x\n[General]\nTitle=a\\x1b[2Jb\n");
}

}  // namespace
