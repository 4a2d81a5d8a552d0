#include "script/script_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lzhuf/lzhuf_codec.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;

// A warning as a test expects it: its line and a piece of its text.
struct Expected {
    int line;
    std::string text;
};

class ScriptCheckTest : public TempFolderTest {
  protected:
    std::vector<ScriptWarning> Check(const std::string& script,
                                     const std::vector<std::string>& files = {}) {
        // Clearing the folder keeps a file written for one case from satisfying a later case.
        std::filesystem::remove_all(m_driveC + "/dist");
        WriteFile("drive_c/dist/Setup.ini", script);
        for (const auto& file : files)
            WriteFile("drive_c/dist/" + file, "x");
        ScriptCheckResult result = CheckSetupScript("C:\\dist\\Setup.ini", "C:\\dist\\");
        EXPECT_TRUE(result.readable);
        return result.warnings;
    }
    static void ExpectWarnings(const std::vector<ScriptWarning>& actual,
                               const std::vector<Expected>& expected, const std::string& name) {
        // When the counts differ, the assertion stops before the pairwise checks and shows the
        // first message, which helps find the extra or missing warning.
        ASSERT_EQ(actual.size(), expected.size())
            << name << ": " << (actual.empty() ? "" : actual[0].message);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].line, expected[i].line) << name << ": " << actual[i].message;
            EXPECT_NE(actual[i].message.find(expected[i].text), std::string::npos)
                << name << ": '" << actual[i].message << "' lacks '" << expected[i].text << "'";
        }
    }
};

// Every case has archives, so "CopyMode" 0 has something to install.
const std::vector<std::string> kArchive = {"Setup.aqx"};

TEST_F(ScriptCheckTest, ACleanScriptHasNothingToSay) {
    // Every section appears here in its expected form. License=1 needs License.txt and CopyMode=0
    // needs an archive, so the call supplies both files.
    std::string script =
        "[General]\nTitle=T\nLicense=1\nCopyMode=0\n"
        "[Copy]\n0=a#b\n[Del]\n0=x\n[Ini]\n1=a\tb\tc\td\te\tf\n[Group]\nGroup=G\n1=t\tc\ti\t0\n";
    ExpectWarnings(Check(script, {"Setup.aqx", "License.txt"}), {}, "clean");
}

TEST_F(ScriptCheckTest, LineFindings) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<Expected> expected;
    };
    // Line numbers count from 1. [Genral] appears twice but is reported once, on its first line,
    // and a 300-character key is reported as skipped.
    const Case cases[] = {
        {"blanks around =", "[General]\nTitle = Setup\n", {{2, "blanks around '='"}}},
        {"unknown section", "[Genral]\nTitle=x\n[Genral]\n", {{1, "section [Genral] is not read"}}},
        {"section in the wrong case", "[general]\n", {{1, "[General]"}}},
        {"unknown key", "[General]\nTitel=x\n", {{2, "key 'Titel' in [General] is not read"}}},
        {"key in the wrong case", "[General]\ntitle=x\n", {{2, "'Title'"}}},
        {"list number with a leading zero", "[Del]\n0=a\n01=b\n", {{3, "plain decimal"}}},
        {"outside any section", "Title=x\n[General]\n", {{1, "outside any section"}}},
        {"too long a key", "[General]\n" + std::string(300, 'k') + "=v\n", {{2, "skipped"}}},
        {"unnamed section", "[]x\n", {{1, "no name"}}},
    };
    for (const auto& c : cases)
        ExpectWarnings(Check(c.script, kArchive), c.expected, c.name);
}

TEST_F(ScriptCheckTest, ListFindings) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"gap",
         "[Del]\n0=a\n1=b\n3=c\n",
         {{4, "entry 3 is never read: the list ends at the gap after 1"}}},
        {"Ini starting at 0",
         "[Ini]\n0=a\tb\tc\td\te\n",
         {{2, "entry 0 is never read: the list starts at 1"}}},
        {"Ini without its first entry",
         "[Ini]\n2=a\tb\tc\td\te\n",
         {{2, "the list has no entry 1, so it is empty"}}},
        {"Copy without #", "[Copy]\n0=a\n1=b#c\n", {{2, "[Copy] entry 0 lacks its separators"}}},
        {"Ini with three TABs", "[Ini]\n1=a\tb\tc\td\n", {{2, "four TABs"}}},
        {"Group item with two TABs", "[Group]\nGroup=G\n1=t\tc\ti\n", {{3, "three TABs"}}},
        // A key emptied later in the file is gone, so the list ends before it.
        {"removed entry", "[Del]\n0=a\n1=b\n2=c\n1= \n", {{4, "entry 2 is never read"}}},
    };
    for (const auto& c : cases)
        ExpectWarnings(Check(c.script, kArchive), c.expected, c.name);

    std::string big = "[Group]\nGroup=G\n";
    for (int i = 1; i <= 1000; ++i)
        big += std::to_string(i) + "=t\tc\ti\t0\n";
    ExpectWarnings(Check(big, kArchive), {{1002, "no number above 999"}}, "Group over 999");
}

TEST_F(ScriptCheckTest, DistributionFindings) {
    ExpectWarnings(Check("[General]\nLicense=1\n", kArchive), {{2, "no License.txt"}}, "license");
    ExpectWarnings(Check("[General]\nLicense=abc\n", kArchive), {}, "license reads as 0");
    ExpectWarnings(Check("[General]\nTitle=x\n"), {{0, "none of Setup.aqx"}},
                   "no archives, no CopyMode");
    ExpectWarnings(Check("[General]\nCopyMode=0\n"), {{2, "none of Setup.aqx"}}, "no archives");
    ExpectWarnings(Check("[General]\nCopyMode=0\n", {"System.aqx"}), {}, "one archive is enough");
    ExpectWarnings(Check("[General]\nCopyMode=1\n[Copy]\nFrom=Payload\n"),
                   {{4, "'Copy' / 'From' folder 'C:\\dist\\Payload' does not exist"}},
                   "missing tree");
    ExpectWarnings(Check("[General]\nCopyMode=1\n[Copy]\nFrom=Payload\n", {"payload/file.txt"}), {},
                   "tree found whatever its case");
}

TEST_F(ScriptCheckTest, AnUnreadableScriptIsReported) {
    EXPECT_FALSE(CheckSetupScript("C:\\nowhere\\Setup.ini", "C:\\nowhere\\").readable);
}

TEST_F(ScriptCheckTest, ACompressedScriptIsCheckedLikeItsText) {
    // Compressing the script with CLzhufCodec must not change the line numbers of its warnings.
    WriteFile("plain.ini", "[General]\nTitle = x\nCopyMode=1\n[Del]\n0=a\n2=b\n");
    WriteFile("drive_c/dist/Setup.ini", "");
    ASSERT_TRUE(
        CLzhufCodec().ConvertFile("plain.ini", "C:\\dist\\Setup.ini", CodecDirection::encode));
    ScriptCheckResult result = CheckSetupScript("C:\\dist\\Setup.ini", "C:\\dist\\");
    ASSERT_TRUE(result.readable);
    ExpectWarnings(result.warnings, {{2, "blanks around '='"}, {6, "entry 2 is never read"}},
                   "compressed");
}

TEST_F(ScriptCheckTest, ADamagedCompressedScriptIsUnreadable) {
    // The first stream is 6 bytes and stops inside its length field. The second is 9 bytes and
    // stops before the length it states. Both are unreadable, and each error names its case.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("QX10\x40\0", 6), "ends inside its length field"},
        {std::string("QX10\x40\0\0\0\x12", 9), "ends before its stated length"},
    };
    for (const auto& [stream, error] : cases) {
        WriteFile("drive_c/dist/Setup.ini", stream);
        ScriptCheckResult result = CheckSetupScript("C:\\dist\\Setup.ini", "C:\\dist\\");
        EXPECT_FALSE(result.readable);
        EXPECT_NE(result.error.find(error), std::string::npos) << result.error;
    }
}

}  // namespace
