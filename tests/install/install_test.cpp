// The progress dialog with the tree copy and the archive extraction, run in-process on the
// headless display with a distribution folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "archive/archive_builder.h"
#include "install/archive_extractor.h"
#include "install/progress_dlg.h"
#include "install/tree_copier.h"
#include "platform/core/path.h"
#include "platform/display/headless.h"
#include "platform/gui/controls.h"
#include "script/setup_script.h"
#include "tests/support/headless_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace headless = aqx::headless;

// What the dialog shows after each command it receives: the command, the file name, the
// bar's position and the top of its range.
struct Shown {
    UINT command;
    std::string file;
    int position;
    int rangeTop;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of records, and the printer below
    // makes a mismatch readable.
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << "{" << shown.command << " '" << shown.file << "' " << shown.position << "/"
               << shown.rangeTop << "}";
}

// Each override calls the base first and then reads the file name text and the bar, so a record
// shows the state the command left behind.
class RecordingProgressDlg : public CProgressDlg {
  public:
    std::vector<Shown> m_shown;
    int m_finalPosition = -1;  // the bar when the installation ended
    int m_finalRangeTop = -1;
    // PBM_GETRANGE with FALSE returns the high limit of the bar's range as the message result.
    int RangeTop() const { return static_cast<int>(m_progress.SendMessage(PBM_GETRANGE, FALSE)); }

  protected:
    void OnTimer(std::uintptr_t id) override {
        CProgressDlg::OnTimer(id);
        // Every tick overwrites both finals, so after DoModal they hold the bar as the last tick
        // left it; -1 means no tick ran at all.
        m_finalPosition = m_progress.GetPos();
        m_finalRangeTop = RangeTop();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        BOOL handled = CProgressDlg::OnCommand(wParam, lParam);
        m_shown.push_back(
            {static_cast<UINT>(LOWORD(wParam)), m_strFile.str(), m_progress.GetPos(), RangeTop()});
        return handled;
    }
};

// Each test gets a fresh headless drive C. The module path points into C:\dist, where the tests
// write Payload and the archives as the distribution. The setup script is shared, so it is emptied
// on both sides of every test.
class InstallTest : public aqx::test::HeadlessFolderTest<> {
  protected:
    void SetUp() override {
        HeadlessFolderTest::SetUp();
        fs::create_directories(m_driveC + "/dist");
        aqx::SetModulePathOverride("C:\\dist\\setup");
        GetSetupScript().RemoveAll();
    }
    void TearDown() override {
        aqx::SetModulePathOverride("");
        GetSetupScript().RemoveAll();
        HeadlessFolderTest::TearDown();
    }
    void Script(const char* section, const char* key, const char* value) {
        GetSetupScript().SetValue(section, key, value);
    }
    // A tree copy from dist\Payload into C:\App.
    std::intptr_t CopyTree(RecordingProgressDlg& dialog) {
        // CopyMode 1 takes the tree copy. From is resolved in the distribution folder, so Payload
        // means C:\dist\Payload.
        Script("General", "CopyMode", "1");
        Script("Copy", "From", "Payload");
        Script("General", "Destination", "C:\\App");
        return dialog.DoModal();
    }
    void BuildArchive(const std::string& name, PackedKind kind,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
        aqx::ArchiveBuilder builder(kind);
        std::string error;
        // An ASSERT here returns from this helper only; the test is marked failed but goes on.
        ASSERT_TRUE(builder.Begin(m_driveC + "/dist/" + name, error)) << error;
        for (const auto& [entry, data] : entries)
            ASSERT_TRUE(builder.AddData(entry, data.data(), data.size(), error)) << error;
        ASSERT_TRUE(builder.Finish(error)) << error;
    }
    std::intptr_t Extract(RecordingProgressDlg& dialog) {
        // Extraction takes its destination from this member; the archive tests set no script
        // Destination.
        dialog.m_strDestination = "C:\\App";
        return dialog.DoModal();
    }
    // Keeps the bar position of the percent commands only, where it is the percentage shown.
    static std::vector<int> Percentages(const RecordingProgressDlg& dialog) {
        std::vector<int> percentages;
        for (const Shown& shown : dialog.m_shown)
            if (shown.command == kPercentCommand)
                percentages.push_back(shown.position);
        return percentages;
    }
};

TEST_F(InstallTest, TreeCopyShowsEachFileBeforeCopyingItWithTheFilesDoneOnTheBar) {
    WriteFile("drive_c/dist/Payload/a.txt", "a");
    WriteFile("drive_c/dist/Payload/b.txt", "bb");
    WriteFile("drive_c/dist/Payload/sub/c.txt", "ccc");
    RecordingProgressDlg dialog;
    ASSERT_EQ(CopyTree(dialog), IDOK);
    // Range top 3 for three files: each is named while the bar shows the files done before it, and
    // the name drops its folder, so sub\c.txt shows as c.txt.
    std::vector<Shown> expected = {{kTreeFileCommand, "a.txt", 0, 3},
                                   {kTreeFileCommand, "b.txt", 1, 3},
                                   {kTreeFileCommand, "c.txt", 2, 3}};
    EXPECT_EQ(dialog.m_shown, expected);
    EXPECT_EQ(dialog.m_finalPosition, 3);
    EXPECT_EQ(ReadFile("drive_c/App/sub/c.txt"), "ccc");
}

// Dotted folders are copied too: a "*." listing would drop "data.old" without a word.
TEST_F(InstallTest, TreeCopyWalksFilesBeforeSubfoldersTakesDottedFoldersAndSkipsEmptyOnes) {
    for (const char* file :
         {"r1", "r2", "one/f1", "one/deep/f2", "two/f3", "data.old/skipped", "hollow/empty/.keep"})
        WriteFile(std::string("drive_c/dist/Payload/") + file, "x");
    // WriteFile needed .keep to create the folders; without it hollow\empty holds no file, and
    // such a folder is not created at the destination.
    fs::remove(m_driveC + "/dist/Payload/hollow/empty/.keep");
    RecordingProgressDlg dialog;
    ASSERT_EQ(CopyTree(dialog), IDOK);
    std::vector<std::string> order;
    for (const Shown& shown : dialog.m_shown)
        order.push_back(shown.file);
    // A folder's own files come before its subfolders, each walked depth first: one\f1, then
    // one\deep\f2, then two\f3.
    EXPECT_EQ(order, (std::vector<std::string>{"r1", "r2", "skipped", "f1", "f2", "f3"}));
    EXPECT_TRUE(fs::exists(m_driveC + "/App/one/deep/f2"));
    EXPECT_TRUE(fs::exists(m_driveC + "/App/data.old/skipped"));
    EXPECT_FALSE(fs::exists(m_driveC + "/App/hollow"));
}

TEST_F(InstallTest, TreeCopyOfAnEmptyTreeSucceedsWithAnEmptyBar) {
    fs::create_directories(m_driveC + "/dist/Payload");
    RecordingProgressDlg dialog;
    ASSERT_EQ(CopyTree(dialog), IDOK);
    EXPECT_TRUE(dialog.m_shown.empty());
    // 0 rather than -1 shows the timer still ran with nothing to copy.
    EXPECT_EQ(dialog.m_finalRangeTop, 0);
    EXPECT_EQ(dialog.m_finalPosition, 0);
    EXPECT_FALSE(fs::exists(m_driveC + "/App"));
}

TEST_F(InstallTest, TreeCopyFromAMissingFolderCancels) {
    RecordingProgressDlg dialog;
    // No Payload folder exists, so the dialog cancels before naming any file.
    EXPECT_EQ(CopyTree(dialog), IDCANCEL);
    EXPECT_TRUE(dialog.m_shown.empty());
}

TEST_F(InstallTest, TreeCopyRangeTakesTheLow16BitsOfTheCount) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "65,536 copies take minutes under the sanitizers; the release build runs this";
#endif
#endif
    // In folders of 256, as a distribution would spread them.
    for (int folder = 0; folder < 256; ++folder) {
        std::string payload = m_driveC + "/dist/Payload/d" + std::to_string(folder);
        fs::create_directories(payload);
        for (int i = 0; i < 256; ++i)
            std::ofstream(payload + "/f" + std::to_string(i));
    }
    RecordingProgressDlg dialog;
    ASSERT_EQ(CopyTree(dialog), IDOK);
    EXPECT_EQ(dialog.m_shown.size(), 65536u);
    EXPECT_EQ(dialog.m_shown.front().rangeTop, 0);
    EXPECT_TRUE(fs::exists(m_driveC + "/App/d255/f255"));
}

// Every target is checked before the first file is written.
TEST_F(InstallTest, TreeCopyThatCannotReplaceAFileWritesNothing) {
    WriteFile("drive_c/dist/Payload/a.txt", "new a");
    WriteFile("drive_c/dist/Payload/b.txt", "new b");
    WriteFile("drive_c/App/a.txt", "old a");
    ::chmod((m_driveC + "/App/a.txt").c_str(), 0444);
    RecordingProgressDlg dialog;
    EXPECT_EQ(CopyTree(dialog), IDCANCEL);
    EXPECT_EQ(ReadFile("drive_c/App/a.txt"), "old a");
    // b.txt had no obstacle; its absence shows the refusal comes before any copy.
    EXPECT_FALSE(fs::exists(m_driveC + "/App/b.txt"));
    EXPECT_TRUE(dialog.m_shown.empty());
    EXPECT_NE(dialog.m_strFailure.Find("a.txt is read-only"), -1) << dialog.m_strFailure.str();
}

TEST_F(InstallTest, CopyModeChoosesTheWay) {
    WriteFile("drive_c/dist/Payload/tree.txt", "from the tree");
    BuildArchive("Setup.aqx", kindLzss, {{"archive.txt", "from the archive"}});
    struct Case {
        const char* copyMode;
        bool tree;
    };
    // Absent, 0 and the non-number abc fall to the archive; 1 and 7 take the tree, so any nonzero
    // number selects it.
    for (Case c : {Case{nullptr, false}, Case{"0", false}, Case{"abc", false}, Case{"1", true},
                   Case{"7", true}}) {
        // Each round starts from an empty C:\App and an empty script, so nothing from an earlier
        // round can satisfy its checks.
        fs::remove_all(m_driveC + "/App");
        GetSetupScript().RemoveAll();
        if (c.copyMode)
            Script("General", "CopyMode", c.copyMode);
        Script("Copy", "From", "Payload");
        Script("General", "Destination", "C:\\App");
        RecordingProgressDlg dialog;
        EXPECT_EQ(Extract(dialog), IDOK);
        EXPECT_EQ(fs::exists(m_driveC + "/App/tree.txt"), c.tree)
            << (c.copyMode ? c.copyMode : "absent");
        EXPECT_EQ(fs::exists(m_driveC + "/App/archive.txt"), !c.tree)
            << (c.copyMode ? c.copyMode : "absent");
    }
}

TEST_F(InstallTest, ArchivePercentagesAfterEachEntryThenAHundred) {
    struct Case {
        int entries;
        std::vector<int> percentages;
    };
    // Each percentage is entries done times 100 over the count, truncated: for 7, 100/7 gives 14
    // and 600/7 gives 85; a closing 100 follows, the only one for an empty archive.
    for (const Case& c : {Case{3, {33, 66, 100, 100}}, Case{7, {14, 28, 42, 57, 71, 85, 100, 100}},
                          Case{0, {100}}}) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.push_back({"f" + std::to_string(i), std::string(i, 'x')});
        // The same path is rebuilt each round; entry fi holds i bytes, so f0 is empty.
        BuildArchive("Setup.aqx", kindHuff, entries);
        RecordingProgressDlg dialog;
        EXPECT_EQ(Extract(dialog), IDOK);
        EXPECT_EQ(Percentages(dialog), c.percentages) << c.entries << " entries";
    }
}

TEST_F(InstallTest, ArchivesGoToTheirFoldersWithSubfoldersAndReplaceFiles) {
    BuildArchive("Setup.aqx", kindLzw,
                 {{"App.txt", "app"}, {"Help\\Topics\\Index.txt", "index"}, {"Empty.txt", ""}});
    BuildArchive("Windows.aqx", kindLzss, {{"Win.txt", "windows"}});
    BuildArchive("System.aqx", kindHuff, {{"Sys.dll", "system"}});
    // The older files are longer, so reading back exactly "app" and "" shows a replaced file is
    // cut to the new length.
    WriteFile("drive_c/App/App.txt", "an older and longer version");
    WriteFile("drive_c/App/Empty.txt", "not empty yet");
    RecordingProgressDlg dialog;
    ASSERT_EQ(Extract(dialog), IDOK);
    EXPECT_EQ(ReadFile("drive_c/App/App.txt"), "app");
    EXPECT_EQ(ReadFile("drive_c/App/Help/Topics/Index.txt"), "index");
    EXPECT_EQ(ReadFile("drive_c/App/Empty.txt"), "");
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/Win.txt"), "windows");
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/SYSTEM32/Sys.dll"), "system");
    // The name of each entry is shown before it is written, the bar after it.
    ASSERT_GE(dialog.m_shown.size(), 2u);
    // Setup.aqx holds three entries, so the first percentage is 100/3 = 33, on a bar whose range
    // top is 100.
    EXPECT_EQ(dialog.m_shown[0], (Shown{kEntryNameCommand, "App.txt", 0, 100}));
    EXPECT_EQ(dialog.m_shown[1], (Shown{kPercentCommand, "App.txt", 33, 100}));
}

TEST_F(InstallTest, OnlyTheWindowsArchive) {
    BuildArchive("Windows.aqx", kindLzss, {{"Win.txt", "windows"}});
    RecordingProgressDlg dialog;
    ASSERT_EQ(Extract(dialog), IDOK);
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/Win.txt"), "windows");
    // With no Setup.aqx the destination folder is never created.
    EXPECT_FALSE(fs::exists(m_driveC + "/App"));
}

TEST_F(InstallTest, NoArchiveInstallsNothingAndSucceeds) {
    RecordingProgressDlg dialog;
    EXPECT_EQ(Extract(dialog), IDOK);
    EXPECT_TRUE(dialog.m_shown.empty());
}

// An archive is checked whole before its first file is written: one entry that may not be
// written refuses it all, and nothing changes on disk.
TEST_F(InstallTest, AnEntryThatMayNotBeWrittenRefusesTheWholeArchive) {
    // Each case has a label, the bad entry, what plant puts under C:\App beforehand, and a text
    // the failure must contain.
    struct Case {
        const char* what;
        const char* entry;  // the bad entry's name in the archive
        std::function<void(const std::string& app)> plant;
        const char* why;
    };
    const Case cases[] = {
        {"a name that climbs out", "UP\\outside.txt", nullptr, "climbs out"},
        {"a read-only file", "locked.txt",
         [](const std::string& app) { ::chmod((app + "/locked.txt").c_str(), 0444); }, "read-only"},
        {"a file where a folder goes", "plain\\inner.txt",
         [](const std::string& app) { std::ofstream(app + "/plain") << "a file"; }, "not a folder"},
        {"a symlink to a folder elsewhere", "Docs\\new.txt",
         [this](const std::string& app) {
             // App\Docs links to elsewhere, so Docs\new.txt followed through it would land outside
             // C:\App.
             fs::create_directory_symlink(m_root + "/elsewhere", app + "/Docs");
         },
         "symbolic link"},
        {"a symlink as the file", "link.txt",
         [this](const std::string& app) {
             fs::create_symlink(m_root + "/elsewhere/target.txt", app + "/link.txt");
         },
         "symbolic link"},
    };
    for (const Case& c : cases) {
        // Every case rebuilds App with locked.txt and elsewhere with only target.txt, so one
        // case's leftovers cannot mask the next.
        fs::remove_all(m_driveC + "/App");
        fs::remove_all(m_root + "/elsewhere");
        fs::create_directories(m_root + "/elsewhere");
        WriteFile("elsewhere/target.txt", "outside");
        WriteFile("drive_c/App/locked.txt", "old locked");
        BuildArchive("Setup.aqx", kindLzss,
                     {{"good.txt", "good"}, {c.entry, "bad"}, {"last.txt", "last"}});
        if (std::string(c.entry) == "UP\\outside.txt") {
            // The builder refuses such a name; a hostile archive has it all the same.
            std::string bytes = ReadFile("drive_c/dist/Setup.aqx");
            // Replacing the two letters UP with .. keeps the length, so the entry reads
            // ..\outside.txt and no other byte moves.
            bytes.replace(bytes.rfind("UP\\outside"), 2, "..");
            WriteFile("drive_c/dist/Setup.aqx", bytes);
        }
        if (c.plant)
            c.plant(m_driveC + "/App");
        RecordingProgressDlg dialog;
        EXPECT_EQ(Extract(dialog), IDCANCEL) << c.what;
        EXPECT_NE(dialog.m_strFailure.Find(c.why), -1)
            << c.what << ": " << dialog.m_strFailure.str();
        EXPECT_FALSE(fs::exists(m_driveC + "/App/good.txt")) << c.what;
        EXPECT_FALSE(fs::exists(m_driveC + "/App/last.txt")) << c.what;
        // C:\outside.txt is where ..\outside.txt would land from C:\App.
        EXPECT_FALSE(fs::exists(m_driveC + "/outside.txt")) << c.what;
        EXPECT_EQ(ReadFile("drive_c/App/locked.txt"), "old locked") << c.what;
        EXPECT_EQ(ReadFile("elsewhere/target.txt"), "outside") << c.what;
        // elsewhere still holding only target.txt means nothing was written through the Docs link.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(m_root + "/elsewhere"), fs::directory_iterator()),
            1)
            << c.what;
        // A refused archive still ends the bar with the one closing 100.
        EXPECT_EQ(Percentages(dialog), (std::vector<int>{100})) << c.what;
    }
}

// The longest name a folder takes installs, new or over an older file: the installation's
// own temporary names stay short.
TEST_F(InstallTest, TheLongestNamesInstall) {
    std::string name(255, 'n');
    std::string deep = "Deep\\" + std::string(240, 'd');
    BuildArchive("Setup.aqx", kindLzss, {{name, "new long"}, {deep, "new deep"}});
    // The older file under the 255-character name makes this a replacement, not only a new file.
    WriteFile("drive_c/App/" + name, "old long");
    RecordingProgressDlg dialog;
    ASSERT_EQ(Extract(dialog), IDOK) << dialog.m_strFailure.str();
    EXPECT_EQ(ReadFile("drive_c/App/" + name), "new long");
    EXPECT_EQ(ReadFile("drive_c/App/Deep/" + std::string(240, 'd')), "new deep");
}

// The format keeps no modes: programs become executable; a replaced file keeps its mode.
TEST_F(InstallTest, ProgramsBecomeExecutableAndReplacedFilesKeepTheirMode) {
    // With no modes stored, the content decides: script opens with #!, program with the ELF magic,
    // x is just #!, and text.txt opens with # alone.
    BuildArchive("Setup.aqx", kindHuff,
                 {{"script", "#!/bin/sh\necho hi\n"},
                  {"program", std::string("\177ELF\2\1\1", 7) + std::string(100, '\0')},
                  {"text.txt", "#not a program"},
                  {"private.txt", "new secret"},
                  {"x", "#!"}});
    WriteFile("drive_c/App/private.txt", "old secret");
    ::chmod((m_driveC + "/App/private.txt").c_str(), 0600);
    RecordingProgressDlg dialog;
    ASSERT_EQ(Extract(dialog), IDOK) << dialog.m_strFailure.str();
    auto mode = [this](const char* name) {
        struct stat info {};
        ::stat((m_driveC + "/App/" + name).c_str(), &info);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type; a
        // failed stat leaves info zeroed, so 0.
        return info.st_mode & 07777;
    };
    // 0100 is the owner's execute bit; 0111 below covers all three.
    EXPECT_NE(mode("script") & 0100, 0u);
    EXPECT_NE(mode("program") & 0100, 0u);
    EXPECT_NE(mode("x") & 0100, 0u);  // two bytes are enough to tell
    EXPECT_EQ(mode("text.txt") & 0111, 0u);
    EXPECT_EQ(mode("private.txt"), 0600u);
    EXPECT_EQ(ReadFile("drive_c/App/private.txt"), "new secret");
}

TEST_F(InstallTest, ATruncatedArchiveLeavesTheOldFilesAndFails) {
    std::string big(200000, 'q');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + (i * 7919 % 26));
    BuildArchive("Setup.aqx", kindLzw, {{"big.txt", big}});
    WriteFile("drive_c/App/big.txt", "old");
    // Half the archive's size leaves it ending before its contents do.
    fs::resize_file(m_driveC + "/dist/Setup.aqx", fs::file_size(m_driveC + "/dist/Setup.aqx") / 2);
    RecordingProgressDlg dialog;
    EXPECT_EQ(Extract(dialog), IDCANCEL);
    EXPECT_EQ(ReadFile("drive_c/App/big.txt"), "old");
    EXPECT_EQ(Percentages(dialog), (std::vector<int>{100}));
}

TEST_F(InstallTest, AnEmptyDestinationInstallsNothing) {
    BuildArchive("Setup.aqx", kindLzss, {{"App.txt", "app"}});
    RecordingProgressDlg dialog;
    dialog.m_strDestination = "";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.m_shown.empty());
}

TEST_F(InstallTest, EscapeDoesNotStopTheInstallation) {
    BuildArchive("Setup.aqx", kindLzss, {{"App.txt", "app"}});
    // The step returns false until an Installing... window exists, then presses Escape and returns
    // true; PendingSteps of 0 below proves it ran.
    headless::AddStep([] {
        if (!headless::FindWindowByCaption("Installing..."))
            return false;
        headless::PressKey(VK_ESCAPE);
        return true;
    });
    RecordingProgressDlg dialog;
    EXPECT_EQ(Extract(dialog), IDOK);
    EXPECT_EQ(headless::PendingSteps(), 0u);
    EXPECT_EQ(ReadFile("drive_c/App/App.txt"), "app");
}

}  // namespace
