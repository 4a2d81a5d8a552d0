/*
 * Covers the script path helpers: expanding macros against the global setup script, splitting a
 * Windows path into parts, checking, reading and deleting files, and making temporary file names.
 * The fixture clears the global script in both SetUp and TearDown, because ExpandScriptMacros
 * reads "Destination" from it and a value left by one test would change the next one. SetUp also
 * records the source folder once, for the tests that compare against it.
 */
#include "script/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/path.h"
#include "script/setup_script.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;
namespace fs = std::filesystem;

class ScriptPathsTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        GetSetupScript().RemoveAll();
        GetSourceFolder(m_source);
    }
    void TearDown() override {
        GetSetupScript().RemoveAll();
        TempFolderTest::TearDown();
    }
    CString m_source;
};

// The source folder ends in a backslash, so a file name can be appended to it directly, as
// "script_tests" is here.
TEST_F(ScriptPathsTest, SourceFolderIsTheModuleFolderWithABackslash) {
    ASSERT_FALSE(m_source.IsEmpty());
    EXPECT_EQ(m_source[m_source.GetLength() - 1], '\\');
    EXPECT_TRUE(fs::exists(*aqx::ToHostPath(m_source.str() + "script_tests")));
}

TEST_F(ScriptPathsTest, MacrosExpandInOrderAndWithoutRegardToCase) {
    // $(Source) expands without the trailing backslash, as the "$(Source)$(Source)" case shows, so
    // the expected text is built from the folder with that backslash dropped.
    CString source = m_source.Left(m_source.GetLength() - 1);
    struct Case {
        const char* destination;  // null: no "Destination" in the script
        const char* text;
        CString expected;
    };
    // The passes run as Windows, then Destination, then Source. With Destination set to
    // "$(Source)\\App", the Destination pass inserts "$(Source)\\App" and the later Source pass
    // expands it to source + "\\App". With Destination set to "$(Windows)", the Windows pass has
    // already run, so the inserted text stays as written. An empty Destination turns
    // "$(Destination)\\x.exe" into "\\x.exe", and an unknown macro such as $(Other) is left alone.
    const Case cases[] = {
        {nullptr, "$(Windows)\\Win.ini", "C:\\WINDOWS\\Win.ini"},
        {nullptr, "$(WINDOWS)\\Win.ini", "C:\\WINDOWS\\Win.ini"},
        {nullptr, "$(system)\\x.dll", "C:\\WINDOWS\\SYSTEM32\\x.dll"},
        {nullptr, "$(Destination)\\x.exe", "\\x.exe"},
        {nullptr, "$(Source)$(Source)", source + source},
        {nullptr, "$(Other) stays", "$(Other) stays"},
        {"C:\\App", "$(Destination)\\a.txt", "C:\\App\\a.txt"},
        // Text put in by one pass is searched by the later passes, never by the earlier ones.
        {"$(Source)\\App", "$(Destination)", source + "\\App"},
        {"$(Windows)", "$(Destination)", "$(Windows)"},
    };
    for (const auto& c : cases) {
        GetSetupScript().SetValue("General", "Destination", c.destination ? c.destination : "");
        CString text = c.text;
        EXPECT_EQ(ExpandScriptMacros(text), c.expected) << c.text;
        // ExpandScriptMacros returns a new string and leaves its argument unchanged.
        EXPECT_EQ(text, c.text) << "the input stays as it was";
    }
}

// The parts are numbered 0 for the drive, 1 for the folder with both of its backslashes, 2 for the
// name and 3 for the extension without its dot. A part that is missing, or a number outside 0 to
// 3, gives an empty string. The "previous" starting value shows that the output is overwritten
// even in those cases.
TEST(GetPathPartTest, GivesEachPartOfAPath) {
    struct Case {
        const char* path;
        int part;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Dir\\Name.Ext", 0, "C:"},   {"C:\\Dir\\Name.Ext", 1, "\\Dir\\"},
        {"C:\\Dir\\Name.Ext", 2, "Name"}, {"C:\\Dir\\Name.Ext", 3, "Ext"},
        {"C:\\Dir\\Name", 3, ""},         {"Picture.BMP", 3, "BMP"},
        {"C:\\Dir\\Name.Ext", 4, ""},     {"C:\\Dir\\Name.Ext", -1, ""},
    };
    for (const auto& c : cases) {
        CString out = "previous";
        GetPathPart(c.path, out, c.part);
        EXPECT_EQ(out, c.expected) << c.path << " part " << c.part;
    }
}

TEST_F(ScriptPathsTest, FileOperations) {
    // The file holds 11 bytes, "text", a NUL and then "hidden", so that the read can be seen to
    // stop at the NUL.
    WriteFile("drive_c/dist/Readme.txt", std::string("text\0hidden", 11));
    fs::create_directories(m_driveC + "/dist/Folder");
    // FileExists ignores case and is also true for a folder. A failed ReadTextFile empties its
    // output as well as returning false.
    EXPECT_TRUE(FileExists("C:\\dist\\README.TXT"));
    EXPECT_TRUE(FileExists("C:\\dist\\Folder"));
    EXPECT_FALSE(FileExists("C:\\dist\\missing.txt"));

    CString text = "previous";
    EXPECT_TRUE(ReadTextFile("C:\\dist\\Readme.txt", text));
    EXPECT_EQ(text, "text");  // a NUL byte ends the text
    EXPECT_FALSE(ReadTextFile("C:\\dist\\missing.txt", text));
    EXPECT_TRUE(text.IsEmpty());

    DeleteFileQuietly("C:\\dist\\Readme.txt");
    EXPECT_FALSE(FileExists("C:\\dist\\Readme.txt"));
    DeleteFileQuietly("C:\\dist\\Readme.txt");  // a second time: nothing to report
}

TEST_F(ScriptPathsTest, TempFileNamesAreCreatedInTheTemporaryFolder) {
    ::setenv("TMPDIR", m_root.c_str(), 1);
    CString first = MakeTempFileName();
    CString second = MakeTempFileName();
    ::unsetenv("TMPDIR");
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_NE(first, second);
    // Each name is an empty file that already exists on disk, starting with "~MS", and the two
    // calls give different names.
    auto host = aqx::ToHostPath(first.str());
    ASSERT_TRUE(host);
    EXPECT_EQ(fs::path(*host).parent_path(), fs::path(m_root));
    EXPECT_EQ(fs::path(*host).filename().string().substr(0, 3), "~MS");
    EXPECT_EQ(fs::file_size(*host), 0u);
}

}  // namespace
