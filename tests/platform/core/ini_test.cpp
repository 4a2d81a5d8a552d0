/*
 * Checks the profile-string calls on INI files under the fixture's C: folder. A new file or
 * section is written with \r\n line ends, while an edited file keeps its own line ends, comments
 * and blank lines. Sections and keys match without regard to case, and a null value or key removes
 * a key or a whole section. A bare file name lands in C:\WINDOWS, and a failed write leaves the
 * old file and no extra files behind.
 */
#include "platform/core/ini.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;
namespace fs = std::filesystem;

class IniTest : public TempFolderTest {};

TEST_F(IniTest, CreatesTheFileAndTheSection) {
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Dir", "C:\\App", "C:\\app.ini"));
    EXPECT_EQ(ReadFile("drive_c/app.ini"), "[Settings]\r\nDir=C:\\App\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Other", "k", "v", "C:\\app.ini"));
    // A new section goes at the end, after a blank line.
    EXPECT_EQ(ReadFile("drive_c/app.ini"), "[Settings]\r\nDir=C:\\App\r\n\r\n[Other]\r\nk=v\r\n");
}

TEST_F(IniTest, ReplacesAKeyMatchedWithoutRegardToCaseAndKeepsEveryOtherLine) {
    WriteFile("drive_c/app.ini",
              "; settings of the app\n[settings]\nDIR = old\n; keep "
              "me\nOther=1\n\n[Next]\nDir=untouched\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Dir", "new", "C:\\app.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("SETTINGS", "Added", "2", "C:\\app.ini"));
    // The replaced key takes the spelling passed and loses the spaces around =. The added key
    // follows the section's last entry, before the blank line, and the file's \n line ends are
    // kept.
    EXPECT_EQ(ReadFile("drive_c/app.ini"),
              "; settings of the app\n[settings]\nDir=new\n; keep "
              "me\nOther=1\nAdded=2\n\n[Next]\nDir=untouched\n");

    char value[64];
    // The return is the length of the copied value, 9 for "untouched".
    EXPECT_EQ(GetPrivateProfileStringA("next", "dir", "", value, sizeof value, "C:\\app.ini"), 9u);
    EXPECT_STREQ(value, "untouched");
    GetPrivateProfileStringA("Next", "missing", "fallback", value, sizeof value, "C:\\app.ini");
    EXPECT_STREQ(value, "fallback");
}

TEST_F(IniTest, NullValueRemovesTheKeyAndNullKeyTheSection) {
    WriteFile("drive_c/app.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, "C:\\app.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, "C:\\app.ini"));
    // Removing section B drops its header and every line under it.
    EXPECT_EQ(ReadFile("drive_c/app.ini"), "[A]\r\ny=2\r\n");
}

TEST_F(IniTest, AFileNameWithoutAFolderMeansTheWindowsFolder) {
    EXPECT_TRUE(WritePrivateProfileStringA("Extensions", "abc", "app.exe ^.abc", "Win.ini"));
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/Win.ini"), "[Extensions]\r\nabc=app.exe ^.abc\r\n");
    // The existing file is found whatever the case of its name.
    EXPECT_TRUE(WritePrivateProfileStringA("Extensions", "def", "x", "WIN.INI"));
    // The existing Win.ini is reused, so no second file differing only in case appears.
    EXPECT_FALSE(fs::exists(m_driveC + "/WINDOWS/WIN.INI"));
}

TEST_F(IniTest, AFailedWriteLeavesTheOldFileAndNoLeftovers) {
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\Missing\\app.ini"));
    // The missing folder is not created.
    EXPECT_FALSE(fs::exists(m_driveC + "/Missing"));

    WriteFile("drive_c/ro/app.ini", "[S]\nk=old\n");
    // Read and execute only, so nothing can be created in the folder.
    fs::permissions(m_driveC + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {  // root writes anywhere
        EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "C:\\ro\\app.ini"));
        EXPECT_EQ(ReadFile("drive_c/ro/app.ini"), "[S]\nk=old\n");
    }
    fs::permissions(m_driveC + "/ro", fs::perms::owner_all);
    // With permissions restored the write succeeds and leaves exactly one entry, the file itself.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "new", "C:\\ro\\app.ini"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_driveC + "/ro"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
