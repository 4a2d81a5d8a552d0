// The engine's parts on their own: journal lines, opening below a folder without following
// links, the name index, and undoing or finishing from a journal's records alone (as the
// next run does after a kill).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/beneath.h"
#include "engine/folder_tree.h"
#include "engine/journal.h"
#include "engine/manifest.h"
#include "engine/record_line.h"
#include "engine/recovery.h"
#include "engine/undo.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Adds helpers that lay down journal files as a killed run leaves them, and test for paths without
// following a final link.
class EngineTest : public aqx::test::TempFolderTest {
  protected:
    // A journal file in the state folder's transactions/, as a killed run leaves it.
    void LeaveJournal(const std::string& name, const std::string& text) {
        // The later recovery test expects RecoverInterrupted on state/ to find journals written
        // here.
        WriteFile("state/transactions/" + name, text);
    }
    // Builds a journal text from three lines and then one line per given record: the header with
    // version 1, a begin record carrying the transaction id and the product name that recovery
    // messages quote, and root 0 pointing at target/.
    std::string Journal(const std::vector<std::vector<std::string>>& records) const {
        std::string text = aqx::FormatRecord({"aqx-journal", "1"});
        text += aqx::FormatRecord({"begin", "0000abcd", "1", "2026-01-01T00:00:00Z", "Acme"});
        text += aqx::FormatRecord({"root", "0", Host("target")});
        for (const auto& record : records) {
            std::string line;
            // Each field is escaped as FormatRecord escapes a one-field record, its trailing
            // newline is dropped, and the fields are joined by tabs, so records of any length can
            // be written.
            for (std::size_t i = 0; i < record.size(); ++i) {
                std::string field = aqx::FormatRecord({record[i]});
                field.pop_back();
                line += (i ? "\t" : "") + field;
            }
            text += line + "\n";
        }
        return text;
    }
    bool Exists(const std::string& relative) const {
        // symlink_status makes a link count as existing even when its target is gone, and never
        // follows it.
        return fs::exists(fs::symlink_status(Host(relative)));
    }
};

// FormatRecord must escape tabs, newlines, carriage returns and backslashes so that its only
// newline is the last byte, and ParseRecord must give back every field byte for byte, the empty
// one included.
TEST_F(EngineTest, RecordsKeepEveryByteOnOneLine) {
    for (std::string field :
         {std::string(""), std::string("plain name.txt"), std::string("tab\there"),
          std::string("line\nfeed\r\n"), std::string("back\\slash\\t"),
          std::string("\x01\xff utf-8 \xc3\xa9")}) {
        std::string line = aqx::FormatRecord({"new", field, "7"});
        ASSERT_EQ(line.find('\n'), line.size() - 1) << field;
        line.pop_back();
        auto fields = aqx::ParseRecord(line);
        ASSERT_TRUE(fields.has_value()) << field;
        EXPECT_EQ(*fields, (std::vector<std::string>{"new", field, "7"}));
    }
    // An unknown escape, or a backslash with nothing after it, makes the whole line unreadable
    // rather than half read.
    EXPECT_FALSE(aqx::ParseRecord("bad\\x escape").has_value());
    EXPECT_FALSE(aqx::ParseRecord("ends in a backslash\\").has_value());
}

// A last line without its newline is dropped with no problem reported: of the three lines only the
// header and the first new record come back, hence 2.
TEST_F(EngineTest, AJournalCutOffMidLineKeepsTheRecordsBefore) {
    std::string text = aqx::FormatRecord({"aqx-journal", "1"}) +
                       aqx::FormatRecord({"new", "0", "a"}) +
                       "new\t0\tb";  // the run ended while writing this one
    std::string problem;
    auto records = aqx::ParseJournal(text, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(records.size(), 2u);
    // A text whose first line is not the journal header is reported through problem.
    aqx::ParseJournal("something else\n", problem);
    EXPECT_NE(problem, "");
}

TEST_F(EngineTest, OpeningBelowAFolderMeetsLinksInsteadOfFollowingThem) {
    WriteFile("root/real/file.txt", "inside");
    WriteFile("outside/secret.txt", "outside");
    fs::create_directory_symlink(Host("outside"), Host("root/link"));
    fs::create_symlink(Host("outside/secret.txt"), Host("root/real/alias.txt"));
    // This descriptor is the base of every open below, and the one-step and name-by-name ways are
    // held to the same outcomes.
    int root = ::open(Host("root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    // Both ways: the kernel's in one step, and name by name where the kernel lacks it.
    for (auto open : {&aqx::OpenBeneath, &aqx::OpenBeneathNameByName}) {
        int fd = open(root, "real/file.txt", O_RDONLY, 0);
        EXPECT_GE(fd, 0);
        ::close(fd);
        // Each path either leaves root or ends on a link: through a folder link, a file link as
        // the last name, the link itself, and two climbs out with ..; each must fail.
        for (const char* path : {"link/secret.txt", "real/alias.txt", "link",
                                 "../outside/secret.txt", "real/../../outside/secret.txt"}) {
            fd = open(root, path, O_RDONLY, 0);
            EXPECT_LT(fd, 0) << path
                             << (open == &aqx::OpenBeneath ? " (one step)" : " (name by name)");
            if (fd >= 0)
                ::close(fd);
        }
        // Creating through a folder link must fail too, and nothing may appear in outside/.
        fd = open(root, "link/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_LT(fd, 0);
        EXPECT_FALSE(Exists("outside/new.txt"));
    }
    ::close(root);
}

TEST_F(EngineTest, TheNameIndexMatchesWithoutCasePreferringTheExactName) {
    WriteFile("target/Readme.TXT", "a");
    WriteFile("target/readme.txt", "b");
    WriteFile("target/Docs/Guide.txt", "c");
    aqx::FolderTree tree;
    aqx::TargetFolder* root = tree.AddRoot(
        ::open(Host("target").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Host("target"));
    std::string why;
    // Two names differ only in case: the exact one wins, and a spelling matching neither exactly
    // still finds a file case-insensitively.
    EXPECT_EQ(tree.FindName(root, "readme.txt", why)->name, "readme.txt");
    EXPECT_EQ(tree.FindName(root, "Readme.TXT", why)->name, "Readme.TXT");
    EXPECT_EQ(tree.FindName(root, "README.TXT", why)->kind, aqx::NameKind::file);
    // Parts are separated by backslashes, and Path keeps the case found on disk, Docs rather than
    // DOCS.
    aqx::TargetFolder* docs = tree.FindFolder(root, "DOCS", false, why);
    ASSERT_NE(docs, nullptr) << why;
    EXPECT_EQ(docs->Path(), "Docs");
    EXPECT_EQ(tree.FindName(docs, "GUIDE.TXT", why)->name, "Guide.txt");
    // A name that is not there keeps the case given, and a folder made for it needs no listing.
    aqx::TargetFolder* made = tree.FindFolder(root, "New\\Deeper", true, why);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Path(), "New/Deeper");
    // Both New and New/Deeper were planned, hence 2.
    EXPECT_EQ(tree.TakePlannedFolders().size(), 2u);
    // A path through a file gives nullptr, and why says the file is not a folder.
    EXPECT_EQ(tree.FindFolder(root, "Readme.TXT\\x", true, why), nullptr);
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

// Rolling back twice is rolling back once: a run killed while rolling back is taken up again.
TEST_F(EngineTest, ARollbackFromTheRecordsCanBeRunAgain) {
    // The disk midway: kept.txt already replaced with its old copy kept as record 1, a
    // half-written .new of that record, made/ with a new file, and gone.txt's content kept as
    // record 2; the names carry the begin id and the record's number.
    WriteFile("target/kept.txt", "new kept");
    WriteFile("target/.aqx-0000abcd-1.old", "old kept");
    WriteFile("target/.aqx-0000abcd-1.new", "half written");
    WriteFile("target/made/new.txt", "new");
    WriteFile("target/.aqx-0000abcd-2.old", "deleted");
    // The last record names a file never written, so rollback must pass over a record with nothing
    // on disk.
    std::string text = Journal({{"folder", "0", "made"},
                                {"new", "0", "made/new.txt"},
                                {"replace", "0", "kept.txt", "1"},
                                {"delete", "0", "gone.txt", "2"},
                                {"new", "0", "never/reached.txt"}});
    std::string problem;
    auto records = aqx::ParseJournal(text, problem);
    ASSERT_EQ(problem, "");
    // The second pass starts from the already restored disk and must still report no problems and
    // change nothing.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(aqx::RollBack(records).empty()) << pass;
        EXPECT_EQ(ReadFile("target/kept.txt"), "old kept");
        EXPECT_EQ(ReadFile("target/gone.txt"), "deleted");
        EXPECT_FALSE(Exists("target/made"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host("target")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // Only the two restored files remain: made/ and the .old and .new copies are all gone.
        EXPECT_EQ(names, (std::vector<std::string>{"gone.txt", "kept.txt"})) << pass;
    }
}

TEST_F(EngineTest, TheNextRunFinishesOrRollsBackWhatWasLeft) {
    // One committed (its kept copy goes, its manifest takes its place), one cut short (rolled
    // back), one that is no journal (kept aside, untouched), one still running (left alone).
    WriteFile("target/a.txt", "new a");
    WriteFile("target/.aqx-0000abcd-1.old", "old a");
    WriteFile("state/installed/.aqx-0000abcd-2.new", "manifest");
    std::string manifest = Host("state/installed/acme.manifest");
    LeaveJournal(
        "0000abcd.journal",
        Journal({{"replace", "0", "a.txt", "1"}, {"manifest", manifest, "2"}, {"commit"}}));
    WriteFile("target/b.txt", "new b");
    std::string cut = Journal({{"new", "0", "b.txt"}});
    // Renaming the transaction in the begin record makes the cut journal a second installation,
    // whose only record made b.txt.
    cut.replace(cut.find("0000abcd"), 8, "0000ef01");
    LeaveJournal("0000ef01.journal", cut);
    LeaveJournal("garbage.journal", "not a journal\n");
    std::string error;
    // A journal written now by a live Journal, which recovery must leave in place.
    auto live = aqx::Journal::Create(Host("state/transactions"), error);
    ASSERT_TRUE(live) << error;
    live->Add({"new", "0", "untouched"});
    ASSERT_TRUE(live->Write(false, error));

    // The lines are messages for people; the test only looks for phrases and the damaged file's
    // name in them.
    std::vector<std::string> lines = aqx::RecoverInterrupted(Host("state"));
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    EXPECT_NE(all.find("finished the installation of Acme"), std::string::npos) << all;
    EXPECT_NE(all.find("rolled back the installation of Acme"), std::string::npos) << all;
    EXPECT_NE(all.find("garbage.journal"), std::string::npos) << all;
    EXPECT_EQ(ReadFile("target/a.txt"), "new a");
    EXPECT_FALSE(Exists("target/.aqx-0000abcd-1.old"));
    EXPECT_EQ(ReadFile("state/installed/acme.manifest"), "manifest");
    EXPECT_FALSE(Exists("target/b.txt"));
    // The unreadable journal is set aside with .damaged added, not deleted.
    EXPECT_TRUE(Exists("state/transactions/garbage.journal.damaged"));
    EXPECT_TRUE(fs::exists(live->Path()));
    // Both handled journals are removed once finished or rolled back.
    EXPECT_FALSE(Exists("state/transactions/0000abcd.journal"));
    EXPECT_FALSE(Exists("state/transactions/0000ef01.journal"));
    // Recovery left the live journal, so the test removes it itself.
    live->Remove();
}

}  // namespace

// A manifest reads back as it was written; one of the first version (INI records without
// what they made) still reads; a damaged one is refused with its line, never half taken.
TEST_F(EngineTest, ManifestsReadBackAndDamageIsRefused) {
    // A tab, a newline, a Windows path and an optional left empty exercise escaping and absent
    // values.
    aqx::Manifest written;
    written.name = "Acme\tTools";
    written.date = "2026-01-01T00:00:00Z";
    written.destination = "C:\\Acme";
    written.destinationHost = Host("drive_c/Acme");
    written.folders = {Host("drive_c/Acme")};
    written.files = {{Host("drive_c/Acme/a\nb.txt"), 3, "ab12"}, {Host("drive_c/Acme/z"), 0, ""}};
    written.inis = {{Host("drive_c/WINDOWS/Win.ini"), "S", "K", std::nullopt, "v", true, true},
                    {Host("drive_c/WINDOWS/Win.ini"), "S", "K", "v", "w", false, false}};
    written.menus = {Host("menus/acme.menu")};
    WriteFile("state/installed/acme.manifest", aqx::FormatManifest(written));
    std::string problem;
    auto read = aqx::ReadManifest(Host("state/installed/acme.manifest"), problem);
    ASSERT_TRUE(read) << problem;
    // The round trip is judged by formatting both manifests and comparing the texts.
    EXPECT_EQ(aqx::FormatManifest(*read), aqx::FormatManifest(written));
    ASSERT_TRUE(read->FindFile(Host("drive_c/Acme/z")));
    EXPECT_FALSE(read->FindFile(Host("drive_c/Acme/y")));

    // A version 1 ini record has six fields after its tag; its old value reads back, and both made
    // flags come back false.
    std::string firstVersion = aqx::FormatRecord({"aqx-manifest", "1"}) +
                               aqx::FormatRecord({"destination", "C:\\A", Host("A")}) +
                               aqx::FormatRecord({"ini", "f", "S", "K", "1", "old", "new"});
    WriteFile("state/installed/old.manifest", firstVersion);
    read = aqx::ReadManifest(Host("state/installed/old.manifest"), problem);
    ASSERT_TRUE(read) << problem;
    ASSERT_EQ(read->inis.size(), 1u);
    EXPECT_EQ(read->inis[0].old, std::optional<std::string>("old"));
    EXPECT_FALSE(read->inis[0].sectionMade || read->inis[0].fileMade);

    struct Case {
        const char* what;
        std::string text;
        const char* problem;
    };
    std::string head = aqx::FormatRecord({"aqx-manifest", "1"}) +
                       aqx::FormatRecord({"destination", "C:\\A", Host("A")});
    for (const Case& c : {
             Case{"another file", "[General]\n", "not a manifest"},
             Case{"a size that is no number", head + "file\tx\t12z\tab\n", "line 3"},
             Case{"a record it does not know", head + "erase\tx\n", "line 3"},
             Case{"no destination", aqx::FormatRecord({"aqx-manifest", "1"}), "no destination"},
         }) {
        WriteFile("state/installed/bad.manifest", c.text);
        problem.clear();
        EXPECT_FALSE(aqx::ReadManifest(Host("state/installed/bad.manifest"), problem)) << c.what;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
    // The damaged one is left out of the registrations, and said.
    std::vector<std::string> problems;
    // installed/ now holds acme, old and the last bad.manifest, which has no destination: two
    // read, one problem reported.
    EXPECT_EQ(aqx::ReadInstalled(Host("state"), &problems).size(), 2u);
    EXPECT_EQ(problems.size(), 1u);
}
