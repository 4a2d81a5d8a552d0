// The setup script's "Copy", "Del" and "Ini" lists, each run on its own over a fresh drive C:
// with the distribution in C:\dist and the destination C:\App, in an installation's
// transaction.
#include "install/post_install.h"

#include <algorithm>
#include <vector>

#include "install/install_transaction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/ini.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "script/paths.h"
#include "script/setup_script.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every test starts with C:\App and C:\WINDOWS, the module path in C:\dist, so $(Source) expands
// to C:\dist as the copy log shows, and a transaction begun on C:\App. Log lines go to m_log with
// their level in front.
class PostInstallListTest : public aqx::test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directories(m_driveC + "/App");
        fs::create_directories(m_driveC + "/WINDOWS");
        aqx::SetModulePathOverride("C:\\dist\\setup");
        GetSetupScript().RemoveAll();
        GetSetupScript().SetValue("General", "Destination", "C:\\App");
        m_previousLog = aqx::SetLogSink([this](aqx::LogLevel level, const std::string& line) {
            // Any level other than info and warning is written as error.
            m_log += (level == aqx::LogLevel::info      ? "info: "
                      : level == aqx::LogLevel::warning ? "warning: "
                                                        : "error: ") +
                     line + "\n";
        });
        std::string why;
        ASSERT_TRUE(m_transaction.Begin("C:\\App", why)) << why;
        // Cleared after Begin so that only the lines of the test's own lists are checked, and
        // errors are counted from here.
        m_log.clear();
        m_errorsBefore = aqx::LoggedErrorCount();
    }
    void TearDown() override {
        // Rolled back before the sink is restored, so anything it logs still lands in this test's
        // sink.
        m_transaction.RollBack();
        aqx::SetLogSink(m_previousLog);
        GetSetupScript().RemoveAll();
        aqx::SetModulePathOverride("");
        TempFolderTest::TearDown();
    }

    // The key is the entry's number in decimal, as the lists look entries up.
    static void Entry(const char* section, int number, const std::string& value) {
        GetSetupScript().SetValue(section, std::to_string(number).c_str(), value.c_str());
    }
    static std::string IniValue(const char* file, const char* section, const char* key) {
        char value[256];
        // "(absent)" comes back when the key is missing; a bare file name is looked up in the
        // Windows folder, as Bare.ini below relies on.
        GetPrivateProfileStringA(section, key, "(absent)", value, sizeof value, file);
        return value;
    }
    bool Logged(const std::string& text) const { return m_log.find(text) != std::string::npos; }
    // Counts only errors logged since SetUp took the baseline.
    std::size_t NewErrors() const { return aqx::LoggedErrorCount() - m_errorsBefore; }

    void Commit() {
        std::string why;
        // EXPECT rather than ASSERT, so a failed commit still lets the file checks run.
        EXPECT_TRUE(m_transaction.Commit(why)) << why;
    }
    // Every name in a folder, so that nothing kept aside is overlooked.
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host(folder)))
            names.push_back(entry.path().filename().string());
        // Sorted so the comparison does not depend on the listing order.
        std::sort(names.begin(), names.end());
        return names;
    }

    OwnedTransaction m_transaction;
    std::string m_log;
    std::size_t m_errorsBefore = 0;
    aqx::LogSink m_previousLog;
};

TEST_F(PostInstallListTest, CopiesReplaceTheirTargetsAndEntriesWithoutAHashAreSkipped) {
    WriteFile("drive_c/dist/Readme.txt", "new");
    WriteFile("drive_c/App/Readme.txt", "old");
    WriteFile("drive_c/dist/Extra.txt", "extra");
    Entry("Copy", 0, "$(Source)\\Readme.txt#$(Destination)\\Readme.txt");
    // Without its "#" this entry has no target: it must not reuse the previous entry's source.
    Entry("Copy", 1, "$(Source)\\Extra.txt");
    Entry("Copy", 2, "$(Source)\\Missing.txt#$(Destination)\\Missing.txt");
    Entry("Copy", 3, "$(Source)\\Extra.txt#$(Destination)\\Extra.txt");
    // Entry 4 is missing, so the list ends at 3 and entry 5 never runs, as Never.txt's absence
    // checks.
    Entry("Copy", 5, "$(Source)\\Extra.txt#$(Destination)\\Never.txt");
    // One returned item, matching the one logged error: the missing source of entry 2.
    EXPECT_EQ(RunCopyList(ExpandScriptMacros).size(), 1u);
    Commit();

    EXPECT_EQ(ReadFile("drive_c/App/Readme.txt"), "new");
    // The source is still in place: a copy, not a move.
    EXPECT_EQ(ReadFile("drive_c/dist/Extra.txt"), "extra");
    EXPECT_EQ(ReadFile("drive_c/App/Extra.txt"), "extra");
    EXPECT_FALSE(fs::exists(m_driveC + "/App/Missing.txt"));
    EXPECT_FALSE(fs::exists(m_driveC + "/App/Never.txt"));
    EXPECT_TRUE(Logged("info: copied C:\\dist\\Readme.txt to C:\\App\\Readme.txt")) << m_log;
    EXPECT_TRUE(Logged("warning: copy entry 1 lacks its \"#\", skipped")) << m_log;
    EXPECT_EQ(NewErrors(), 1u) << m_log;  // the missing source
}

TEST_F(PostInstallListTest, DeletionsPassOverMissingFilesAndNeverTakeAFolder) {
    WriteFile("drive_c/App/Old.txt", "x");
    WriteFile("drive_c/App/Older.txt", "x");
    WriteFile("drive_c/App/Folder/Kept.txt", "x");
    Entry("Del", 0, "$(Destination)\\Missing.txt");
    Entry("Del", 1, "$(Destination)\\No Folder\\Missing.txt");
    // OLD.TXT still removes Old.txt: the name matches regardless of case, as Names below confirms.
    Entry("Del", 2, "$(Destination)\\OLD.TXT");
    Entry("Del", 3, "$(Destination)\\Folder");
    Entry("Del", 4, "$(Destination)\\Older.txt");
    EXPECT_EQ(RunDeleteList(ExpandScriptMacros).size(), 1u);
    Commit();

    EXPECT_FALSE(fs::exists(m_driveC + "/App/Old.txt"));
    EXPECT_FALSE(fs::exists(m_driveC + "/App/Older.txt"));
    EXPECT_TRUE(fs::exists(m_driveC + "/App/Folder/Kept.txt"));
    EXPECT_TRUE(Logged("info: C:\\App\\Missing.txt not deleted: no such file")) << m_log;
    EXPECT_TRUE(Logged("info: deleted C:\\App\\Older.txt")) << m_log;
    EXPECT_TRUE(Logged("error: cannot delete C:\\App\\Folder: ")) << m_log;
    EXPECT_TRUE(Logged("Folder is a folder, which is not deleted")) << m_log;
    // Only Folder remains in App after the commit: no kept-aside copy of the deleted files is left
    // there.
    EXPECT_EQ(Names("drive_c/App"), (std::vector<std::string>{"Folder"}));
    EXPECT_EQ(NewErrors(), 1u) << m_log;
}

TEST_F(PostInstallListTest, IniEntriesWriteTheExpandedValueWithItsTabs) {
    WriteFile("drive_c/WINDOWS/WIN.INI", "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
    // Fields are folder, file, section, key and value, split by TABs; the folder keeps its
    // trailing backslash. WIN.INI is matched by Win.ini regardless of case, and the new line is
    // appended with CRLF.
    Entry("Ini", 1, "$(Windows)\\\tWin.ini\tExtensions\tabc\t$(Destination)\\App.exe ^.abc");
    // The value keeps its further TABs: Name, TAB, Size.
    Entry("Ini", 2, "$(Destination)\\\tApp.ini\tColumns\tShown\tName\tSize");
    // Only three TABs: no key of its own, so it must not overwrite the previous entry's.
    Entry("Ini", 3, "$(Destination)\\\tApp.ini\tColumns\tName only");
    // The folder does not exist; the write fails with the one error and the folder is not created.
    Entry("Ini", 4, "C:\\No Folder\\\tApp.ini\tS\tK\tV");
    // An empty folder puts the file in the Windows folder.
    Entry("Ini", 5, "\tBare.ini\tS\tK\tV");
    EXPECT_EQ(RunIniList(ExpandScriptMacros).size(), 1u);
    Commit();

    EXPECT_EQ(ReadFile("drive_c/WINDOWS/WIN.INI"),
              "[Extensions]\r\ntxt=notepad.exe ^.txt\r\nabc=C:\\App\\App.exe ^.abc\r\n");
    EXPECT_EQ(IniValue("C:\\App\\App.ini", "Columns", "Shown"), "Name\tSize");
    EXPECT_EQ(IniValue("Bare.ini", "S", "K"), "V");
    EXPECT_TRUE(fs::exists(m_driveC + "/WINDOWS/Bare.ini"));
    EXPECT_FALSE(fs::exists(m_driveC + "/No Folder"));
    EXPECT_TRUE(
        Logged("info: wrote abc=C:\\App\\App.exe ^.abc into [Extensions] of "
               "C:\\WINDOWS\\Win.ini"))
        << m_log;
    EXPECT_TRUE(Logged("warning: INI entry 3 lacks its four TABs, skipped")) << m_log;
    EXPECT_TRUE(Logged("error: cannot write K=V into [S] of C:\\No Folder\\App.ini")) << m_log;
    EXPECT_EQ(NewErrors(), 1u) << m_log;
}

TEST_F(PostInstallListTest, EachListStartsAtItsFirstNumber) {
    WriteFile("drive_c/dist/Readme.txt", "new");
    WriteFile("drive_c/App/Old.txt", "x");
    Entry("Copy", 1, "$(Source)\\Readme.txt#$(Destination)\\Readme.txt");
    Entry("Del", 1, "$(Destination)\\Old.txt");
    // Copy and Del start at 0, Ini at 1, so these three entries all fall outside their lists and
    // none runs.
    Entry("Ini", 0, "$(Destination)\\\tApp.ini\tS\tK\tV");
    RunCopyList(ExpandScriptMacros);
    RunDeleteList(ExpandScriptMacros);
    RunIniList(ExpandScriptMacros);
    Commit();

    EXPECT_FALSE(fs::exists(m_driveC + "/App/Readme.txt"));
    EXPECT_TRUE(fs::exists(m_driveC + "/App/Old.txt"));
    EXPECT_FALSE(fs::exists(m_driveC + "/App/App.ini"));
    EXPECT_EQ(m_log.find("info: copied"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("deleted"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("wrote"), std::string::npos) << m_log;
}

// Rolled back, the actions leave every file as it was, byte for byte, and nothing beside.
TEST_F(PostInstallListTest, ARollbackUndoesEveryAction) {
    const std::string win = "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n; a comment\r\n";
    WriteFile("drive_c/WINDOWS/Win.ini", win);
    WriteFile("drive_c/dist/Readme.txt", "new readme");
    WriteFile("drive_c/App/Readme.txt", "old readme");
    WriteFile("drive_c/App/Obsolete.txt", "obsolete");
    Entry("Copy", 0, "$(Source)\\Readme.txt#$(Destination)\\Readme.txt");
    Entry("Copy", 1, "$(Source)\\Readme.txt#$(Destination)\\Fresh.txt");
    Entry("Del", 0, "$(Destination)\\Obsolete.txt");
    // Overwrites an existing key, adds a new section, and creates App.ini, so the rollback must
    // restore, remove and delete.
    Entry("Ini", 1, "$(Windows)\\\tWin.ini\tExtensions\ttxt\tapp.exe ^.txt");
    Entry("Ini", 2, "$(Windows)\\\tWin.ini\tNew Section\tkey\tvalue");
    Entry("Ini", 3, "$(Destination)\\\tApp.ini\tS\tK\tV");
    EXPECT_EQ(RunCopyList(ExpandScriptMacros).size(), 0u);
    EXPECT_EQ(RunDeleteList(ExpandScriptMacros).size(), 0u);
    EXPECT_EQ(RunIniList(ExpandScriptMacros).size(), 0u);
    // Read before the rollback to show the write reached the file on disk.
    EXPECT_EQ(IniValue("Win.ini", "Extensions", "txt"), "app.exe ^.txt");
    m_transaction.RollBack();

    EXPECT_EQ(ReadFile("drive_c/WINDOWS/Win.ini"), win);
    EXPECT_EQ(ReadFile("drive_c/App/Readme.txt"), "old readme");
    EXPECT_EQ(ReadFile("drive_c/App/Obsolete.txt"), "obsolete");
    // Fresh.txt and App.ini are gone, and no kept-aside file remains beside the two originals.
    EXPECT_EQ(Names("drive_c/App"), (std::vector<std::string>{"Obsolete.txt", "Readme.txt"}));
    EXPECT_FALSE(fs::exists(m_driveC + "/WINDOWS/.aqx-journal"));
    // rfind from position 0 finds ".aqx-" only at the start, so no name in WINDOWS may begin with
    // it.
    for (const std::string& name : Names("drive_c/WINDOWS"))
        EXPECT_EQ(name.rfind(".aqx-", 0), std::string::npos) << name;
}

}  // namespace
