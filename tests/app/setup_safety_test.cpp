// The real setup program attacked: planted symlinks, destinations that may not be used,
// loops and pipes in the tree it copies, damaged archives, kills and signals halfway, two
// runs at once. Each case checks the disk inside and outside the targets, not only the
// exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "tests/support/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::BackgroundProcess;
using aqx::test::Differences;
using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::Snapshot;
using aqx::test::Varied;

// Adds two helpers that damage a packed archive in dist in place; each reads the whole file,
// overwrites one 32-bit field with memcpy in host byte order and writes the file back.
class SetupSafetyTest : public aqx::test::SetupRunTest {
  protected:
    // The archive's name count (at the offset its last 4 bytes give) set to count.
    void SetNameCount(const std::string& archive, std::uint32_t count) {
        std::string bytes = ReadFile("dist/" + archive);
        std::uint32_t table = 0;
        // The last four bytes hold the offset of the name table; for an archive whose final four
        // bytes read 1200, the count is the four bytes from 1200 to 1203.
        std::memcpy(&table, bytes.data() + bytes.size() - 4, 4);
        // Only the count changes and the names stay, so the archive is damaged only in what the
        // count claims.
        std::memcpy(bytes.data() + table, &count, 4);
        WriteFile("dist/" + archive, bytes);
    }
    // The unpacked size of entry index raised by more, so that it decodes short.
    void LengthenEntry(const std::string& archive, int index, std::uint32_t more) {
        std::string bytes = ReadFile("dist/" + archive);
        // Entries begin at byte 8, and each starts with an 8-byte header, the unpacked size and
        // then the packed size, followed by its packed bytes.
        std::size_t at = 8;
        for (int k = 0; k < index; ++k) {
            std::uint32_t packed = 0;
            std::memcpy(&packed, bytes.data() + at + 4, 4);
            // Skipping an entry passes its header and its data: entry 0 with 30 packed bytes puts
            // entry 1 at 8 + 8 + 30 = 46.
            at += 8 + packed;
        }
        std::uint32_t unpacked = 0;
        std::memcpy(&unpacked, bytes.data() + at, 4);
        // A header claiming more bytes than its data yields makes the decoder run out before the
        // declared size.
        unpacked += more;
        std::memcpy(bytes.data() + at, &unpacked, 4);
        WriteFile("dist/" + archive, bytes);
    }
};

TEST_F(SetupSafetyTest, PlantedSymlinksAreNeverFollowed) {
    struct Case {
        const char* what;
        const char* archiveFolder;  // src/<folder> packed into Setup.aqx
        const char* actions;        // script sections after [General]
        bool linkTheFile;           // App.txt itself is a link, not the Docs folder
    };
    // The docs folder gives an archive entry under Docs; the plain folder has App.txt alone, for
    // the cases where an action, not an entry, goes through the link.
    WriteFile("src/plain/App.txt", "the application");
    WriteFile("src/docs/App.txt", "the application");
    WriteFile("src/docs/Docs/Guide.txt", "the guide");
    WriteFile("dist/Extra.txt", "extra");
    const Case cases[] = {
        {"an entry below a folder link", "docs", "", false},
        {"a Copy into a folder link", "plain",
         "[Copy]\n0=$(Source)\\Extra.txt#$(Destination)\\Docs\\Extra.txt\n", false},
        {"a Del through a folder link", "plain", "[Del]\n0=$(Destination)\\Docs\\victim.txt\n",
         false},
        {"an Ini edit through a folder link", "plain",
         "[Ini]\n1=$(Destination)\\Docs\\\tvictim.ini\tS\tK\tV\n", false},
        {"an entry that is a file link", "plain", "", true},
    };
    // Each case starts from a fresh destination and outside folder, plus a file to keep, so the
    // snapshots catch any write, deletion or edit.
    for (const Case& c : cases) {
        fs::remove_all(Host("drive_c/App"));
        fs::remove_all(Host("elsewhere"));
        WriteFile("elsewhere/victim.txt", "outside");
        WriteFile("elsewhere/victim.ini", "[S]\nK=outside\n");
        WriteFile("drive_c/App/Keep.txt", "kept");
        // Either App.txt itself points at the outside victim, or Docs inside the destination
        // points at the whole outside folder.
        if (c.linkTheFile) {
            fs::create_symlink(Host("elsewhere/victim.txt"), Host("drive_c/App/App.txt"));
        } else {
            fs::create_directory_symlink(Host("elsewhere"), Host("drive_c/App/Docs"));
        }
        Pack("Setup.aqx", "lzss", c.archiveFolder);
        Script(std::string("[General]\nDestination=C:\\App\n") + c.actions);
        // Outside the target catches writes through the link; the target itself shows nothing was
        // replaced or removed, Keep.txt and the link included.
        Snapshot outside = Take("elsewhere"), target = Take("drive_c/App");

        ProcessResult run = RunSetup({"--no-run"});
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(Differences(outside, Take("elsewhere")), "") << c.what;
        EXPECT_EQ(Differences(target, Take("drive_c/App")), "") << c.what;
        // No journal remains, so the refusal left nothing to roll back.
        EXPECT_TRUE(Journals().empty()) << c.what;
    }
}

TEST_F(SetupSafetyTest, DestinationsThatMayNotBeUsedAreRefusedBeforeAnyWrite) {
    struct Case {
        const char* what;
        std::string destination;
        std::string copyMode;
        const char* told;
    };
    // Windows.aqx gives even the empty-destination case something to install, so its refusal is
    // about the destination alone.
    WriteFile("src/Windows/Shared.ini", "[Shared]\nx=1\n");
    Pack("Windows.aqx", "lzss", "Windows");
    WriteFile("dist/Payload/a.txt", "a");
    const Case cases[] = {
        {"an empty destination, only Windows.aqx", "", "0", "no destination folder was given"},
        {"the root of drive C:", "C:\\", "0", "the root of drive C:"},
        {"the host's root", "/", "0", "the root of drive Z:"},
        {"a folder inside the distribution", m_dist + "/sub", "0",
         "inside the distribution folder"},
        {"a folder holding the tree it copies", Host(""), "1", "contains the folder"},
    };
    for (const Case& c : cases) {
        // Each --destination overrides the script's C:\Default; CopyMode=1 copies the Payload
        // tree, which the last case's destination contains.
        Script("[General]\nDestination=C:\\Default\nCopyMode=" + c.copyMode +
               "\n[Copy]\nFrom=Payload\n0=$(Source)\\Payload\\a.txt#$(Destination)\\x.txt\n");
        Snapshot drive = Take("drive_c"), dist = Take("dist");
        ProcessResult run = RunSetup({"--destination=" + c.destination, "--no-run"});
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(Differences(drive, Take("drive_c")), "") << c.what;
        EXPECT_EQ(Differences(dist, Take("dist")), "") << c.what;
        // With the test's root as the destination, x.txt would land there; its absence shows the
        // Copy entry never ran.
        EXPECT_FALSE(Exists("x.txt")) << c.what;
    }
}

// A destination typed as a host path is the Windows path it names, for every step: the
// copy, the macros of the actions and the progress.
TEST_F(SetupSafetyTest, HostPathsTypedAsTheDestinationAreTheWindowsPathsTheyName) {
    WriteFile("dist/Payload/a.txt", "a");
    WriteFile("dist/Payload/sub/b.txt", "b");
    Script(
        "[General]\nDestination=C:\\Default\nCopyMode=1\n[Copy]\nFrom=Payload\n"
        "[Ini]\n1=$(Destination)\\\tApp.ini\tS\tDir\t$(Destination)\n");
    Snapshot dist = Take("dist");
    fs::create_directories(Host("start"));
    fs::create_directories(Host("home"));
    // Drive Z: names the test's root: a root of /tmp/r becomes Z:\tmp\r.
    std::string root = "Z:" + m_root;
    std::replace(root.begin(), root.end(), '/', '\\');
    struct Case {
        std::string typed, folder, windows;  // folder: where the files go, below the test's
    };
    // Relative paths resolve against start, "../start/./rel/" normalising to start/rel; "~" takes
    // HOME; a host path under drive_c and a C: path both end in drive_c.
    for (const Case& c :
         {Case{"out", "start/out", root + "\\start\\out"},
          Case{"../start/./rel/", "start/rel", root + "\\start\\rel"},
          Case{Host("abs/x"), "abs/x", root + "\\abs\\x"},
          Case{"~/apps/x", "home/apps/x", root + "\\home\\apps\\x"},
          Case{Host("drive_c/Tools/../Apps"), "drive_c/Apps", "C:\\Apps"},
          Case{"C:\\Program Files\\X", "drive_c/Program Files/X", "C:\\Program Files\\X"}}) {
        // The working folder is set for the run and restored after it, so the relative cases
        // resolve from start.
        fs::current_path(Host("start"));
        ProcessResult run =
            RunSetup({"--destination=" + c.typed, "--no-run"}, {"HOME=" + Host("home")});
        fs::current_path(Host(""));
        ASSERT_EQ(run.exitCode, 0) << c.typed << run.out << run.err;
        EXPECT_EQ(ReadFile(c.folder + "/a.txt"), "a") << c.typed;
        EXPECT_EQ(ReadFile(c.folder + "/sub/b.txt"), "b") << c.typed;
        std::string ini = ReadFile(c.folder + "/App.ini");
        // INI lines end in CRLF, and the macro holds the Windows form of the destination, not the
        // typed one.
        EXPECT_NE(ini.find("Dir=" + c.windows + "\r\n"), std::string::npos)
            << c.typed << ": " << ini;
        // The summary names both the Windows path and the host folder it maps to.
        EXPECT_NE(run.out.find("installed into " + c.windows + " (" + Host(c.folder) + ")"),
                  std::string::npos)
            << c.typed << ": " << run.out;
        // Progress reaches 100% and never overshoots, whichever form the destination took.
        EXPECT_EQ(run.out.find("101%"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("100%"), std::string::npos) << run.out;
    }
    EXPECT_EQ(Differences(dist, Take("dist")), "");
}

TEST_F(SetupSafetyTest, LinksAndPipesInTheCopiedTreeHoldNothingUp) {
    WriteFile("dist/Payload/a.txt", "a");
    WriteFile("dist/Payload/sub/b.txt", "b");
    // Each link points at its own folder, so following either would recurse without end.
    fs::create_directory_symlink(".", Host("dist/Payload/loop1"));
    fs::create_directory_symlink(".", Host("dist/Payload/sub/loop2"));
    // FIFOs with no writer: opening one for reading would block until something writes.
    ASSERT_EQ(::mkfifo(Host("dist/Payload/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(Host("dist/Extra.pipe").c_str(), 0644), 0);
    struct Case {
        const char* what;
        const char* actions;
        int status;
    };
    for (Case c :
         {Case{"the tree alone", "", 0},
          Case{"a Copy from a pipe", "0=$(Source)\\Extra.pipe#$(Destination)\\Extra.txt\n", 1}}) {
        fs::remove_all(Host("drive_c/App"));
        Script(std::string("[General]\nDestination=C:\\App\nCopyMode=1\n[Copy]\nFrom=Payload\n") +
               c.actions);
        // Run in the background and waited on with a limit of 60, so a setup stuck on a loop or
        // pipe fails the case instead of holding up the suite.
        BackgroundProcess setup(m_dist + "/setup", {"--unattended", "--no-run"},
                                {"TMPDIR=" + Host("tmp"), "AQX_LOG=" + Host("tmp/run.log")});
        ProcessResult run = setup.Wait(60);
        EXPECT_EQ(run.signal, 0) << c.what << ": it hung";
        EXPECT_EQ(run.exitCode, c.status) << c.what << "\n" << run.out << run.err;
        // AQX_LOG sends setup's log to a known file, read here to show that the loop and the
        // tree's pipe were named and skipped.
        std::string log = ReadFile("tmp/run.log");
        EXPECT_NE(log.find("loop1: a symbolic link is not followed"), std::string::npos) << log;
        EXPECT_NE(log.find("pipe: not a plain file or folder"), std::string::npos) << log;
        // On success the plain files are copied and the remover is written as a copy of the
        // distribution's setup program; a failing Copy from a pipe leaves nothing in the
        // destination.
        Snapshot expected = c.status == 0 ? Snapshot{{"a.txt", "a"},
                                                     {"sub", "<folder>"},
                                                     {"sub/b.txt", "b"},
                                                     {"uninstall", ReadFile("dist/setup")}}
                                          : Snapshot{};
        EXPECT_EQ(Differences(expected, Take("drive_c/App")), "") << c.what;
        // Removed so that the next case reads only its own log lines.
        fs::remove(Host("tmp/run.log"));
    }
}

// Pipes with no writer in place of the distribution's own files: read as empty, never waited on.
TEST_F(SetupSafetyTest, PipesInPlaceOfTheDistributionsFilesHoldNothingUp) {
    // The archive, the license the script asks for and both pictures are all replaced by FIFOs.
    for (const char* name : {"Setup.aqx", "License.txt", "App.bmp", "Company.bmp"})
        ASSERT_EQ(::mkfifo((m_dist + "/" + name).c_str(), 0644), 0) << name;
    Script("[General]\nDestination=C:\\App\nLicense=1\n");
    BackgroundProcess setup(m_dist + "/setup", {"--unattended", "--accept-license", "--no-run"},
                            {"TMPDIR=" + Host("tmp")});
    ProcessResult run = setup.Wait(60);
    EXPECT_EQ(run.signal, 0) << "it hung";
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // Read as empty, Setup.aqx is too short for an archive, so setup ends with 1 before creating
    // the destination.
    EXPECT_NE(run.err.find("too short to be an archive"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("drive_c/App"));
}

TEST_F(SetupSafetyTest, ADamagedNameTableInstallsNothing) {
    struct Case {
        const char* what;
        std::uint32_t count;
        const char* told;
    };
    WriteFile("src/Files/a.txt", "a");
    WriteFile("src/Files/b.txt", "b");
    WriteFile("src/Files/c.txt", "c");
    // 0xFFFFFFFF read as a signed 32-bit count is -1; 2 names for the three packed files a, b and
    // c leaves one entry unnamed.
    for (Case c : {Case{"a negative count", 0xFFFFFFFFu, "negative number of names"},
                   Case{"fewer names than entries", 2, "holds 3 entries but names only 2"}}) {
        // Packed anew in each case, because SetNameCount changes the file in place.
        Pack("Setup.aqx", "huff", "Files");
        SetNameCount("Setup.aqx", c.count);
        Script("[General]\nDestination=C:\\App\n");
        ProcessResult run = RunSetup({"--no-run"});
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << c.what << "\n" << run.err;
        // The damage is reported on stdout too, with the archive's path.
        EXPECT_NE(run.out.find("\\Setup.aqx: the archive is damaged: "), std::string::npos)
            << c.what << "\n"
            << run.out;
        EXPECT_FALSE(Exists("drive_c/App")) << c.what;
    }
}

// An entry that cannot be decoded halfway through an upgrade: every file of the earlier
// version comes back byte for byte, every new file and folder goes, the actions' changes are
// undone and the earlier manifest stays.
TEST_F(SetupSafetyTest, AFailingEntryRollsBackOverAnEarlierVersion) {
    // Win.ini already holds a txt key that the script's Ini line overwrites, so rolling back must
    // restore an edited file, not only delete new ones.
    WriteFile("drive_c/WINDOWS/Win.ini", "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
    WriteFile("src/v1/a.txt", Varied(3000, 1));
    WriteFile("src/v1/b.txt", Varied(70000, 2));
    WriteFile("src/v1/sub/c.txt", "c one");
    const char* script =
        "[General]\nName=Acme\nDestination=C:\\App\n[Ini]\n"
        "1=$(Windows)\\\tWin.ini\tExtensions\ttxt\t$(Destination)\\a.txt\n";
    Pack("Setup.aqx", "lzss", "v1");
    Script(script);
    ProcessResult first = RunSetup({"--no-run"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    // After v1 the drive and the manifest folder are the state to return to, with exactly one
    // manifest.
    Snapshot drive = Take("drive_c"), manifests = Take("xdg/data/aqx/installed");
    ASSERT_EQ(manifests.size(), 1u);

    // v2 changes a, b and sub/c, and adds d, e, f and a new sub2 folder: replaced files, new files
    // and a new folder.
    WriteFile("src/v2/a.txt", Varied(2000, 3));
    WriteFile("src/v2/b.txt", Varied(90000, 4));
    WriteFile("src/v2/d.txt", "new d");
    WriteFile("src/v2/e.txt", Varied(9000, 5));  // damaged below
    WriteFile("src/v2/f.txt", "new f");
    WriteFile("src/v2/sub/c.txt", "c two");
    WriteFile("src/v2/sub2/g.txt", "new g");
    Pack("Setup.aqx", "lzss", "v2");
    // Entry 3 is e.txt, whose header now claims 10,000 unpacked bytes for 9000 bytes of data, so
    // decoding fails after a, b and d were already written.
    LengthenEntry("Setup.aqx", 3, 1000);  // entries go in byte order: a, b, d, e, ...
    ProcessResult second = RunSetup({"--no-run"});
    EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
    EXPECT_NE(second.out.find("FAILED C:\\App\\e.txt: damaged"), std::string::npos) << second.out;
    EXPECT_EQ(Differences(drive, Take("drive_c")), "");
    EXPECT_EQ(Differences(manifests, Take("xdg/data/aqx/installed")), "");
    EXPECT_TRUE(Journals().empty());
}

// Stopped while a large file is being written: by a signal, setup rolls back itself and ends
// as the signal would end it; killed, it leaves its journal, and the next run (or
// setup --recover) rolls back and removes every temporary file.
TEST_F(SetupSafetyTest, StoppedHalfwayThenRolledBack) {
    struct Case {
        const char* what;
        int signal;
        std::vector<std::string> after;  // the run that follows, if any
    };
    // v2's Big.dat is 24,000,000 bytes packed with huff, so writing it takes long enough to be
    // caught in progress.
    WriteFile("src/v1/Big.dat", "old big");
    WriteFile("src/v1/Keep.txt", "old keep");
    WriteFile("src/v2/Big.dat", Varied(24'000'000, 7));
    WriteFile("src/v2/Keep.txt", "new keep");
    WriteFile("src/v2/Zebra.txt", "new");
    Pack("v1.aqx", "lzss", "v1");
    Pack("v2.aqx", "huff", "v2");
    Script("[General]\nName=Acme\nDestination=C:\\App\n");
    const Case cases[] = {
        {"SIGTERM", SIGTERM, {}},
        {"SIGINT", SIGINT, {}},
        {"SIGKILL, then setup --recover", SIGKILL, {"--recover"}},
        {"SIGKILL, then another installation", SIGKILL, {"--unattended", "--no-run"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(Host("drive_c/App"));
        // Each case installs v1 first, so before is always v1's tree.
        fs::copy_file(m_dist + "/v1.aqx", m_dist + "/Setup.aqx",
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(RunSetup({"--no-run"}).exitCode, 0) << c.what;
        Snapshot before = Take("drive_c/App");

        fs::copy_file(m_dist + "/v2.aqx", m_dist + "/Setup.aqx",
                      fs::copy_options::overwrite_existing);
        BackgroundProcess setup(m_dist + "/setup", {"--unattended", "--no-run"},
                                {"TMPDIR=" + Host("tmp")});
        // Halfway through Big.dat: its new bytes are going into a temporary file beside it.
        bool halfway = false;
        // Polls up to 6000 times at 5 ms, about 30 seconds, for a leftover file over 1,000,000
        // bytes among the destination's files.
        for (int wait = 0; wait < 6000 && !halfway; ++wait) {
            for (const std::string& name : Leftovers("drive_c/App")) {
                // The error_code overload keeps a temporary file that vanishes between listing and
                // sizing from throwing.
                std::error_code error;
                if (fs::file_size(Host("drive_c/App/" + name), error) > 1'000'000)
                    halfway = true;
            }
            if (!halfway)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(halfway) << c.what << ": the large file was never seen halfway";
        setup.Signal(c.signal);
        ProcessResult stopped = setup.Wait();
        // In every case the process ends by the signal sent; TERM and INT roll back first and then
        // end that way.
        EXPECT_EQ(stopped.signal, c.signal) << c.what << "\n" << stopped.out << stopped.err;

        // SIGKILL cannot be caught, so the journal and the half-written file must still be there
        // for the next run.
        if (c.signal == SIGKILL) {
            EXPECT_FALSE(Journals().empty()) << c.what;
            EXPECT_FALSE(Leftovers("drive_c/App").empty()) << c.what;
            // v1 goes back in place, so the follow-up installation installs the same files as
            // before and the drive stays comparable.
            fs::copy_file(m_dist + "/v1.aqx", m_dist + "/Setup.aqx",
                          fs::copy_options::overwrite_existing);
            ProcessResult next = RunProcess(m_dist + "/setup", c.after, {"TMPDIR=" + Host("tmp")});
            EXPECT_EQ(next.exitCode, 0) << c.what << "\n" << next.out << next.err;
            EXPECT_NE(next.err.find("rolled back the installation of Acme"), std::string::npos)
                << c.what << "\n"
                << next.err;
        }
        // All four cases must end the same way: v1's tree, no leftovers and no journal.
        EXPECT_EQ(Differences(before, Take("drive_c/App")), "") << c.what;
        EXPECT_TRUE(Leftovers("drive_c/App").empty()) << c.what;
        EXPECT_TRUE(Journals().empty()) << c.what;
    }
}

// Two setups writing into one INI file at once: each sees the other's keys, none is lost.
TEST_F(SetupSafetyTest, TwoSetupsEditOneIniFileAtOnce) {
    // 300 keys for each setup, so that the two runs' edits overlap in time.
    constexpr int kKeys = 300;
    std::vector<std::unique_ptr<BackgroundProcess>> runs;
    for (std::string who : {"a", "b"}) {
        std::string dist = "dist-" + who;
        fs::create_directories(Host(dist));
        // Each setup runs from its own folder with its own script and no archive, so only the INI
        // edits happen.
        fs::copy_file(aqx::test::ToolPath("setup"), Host(dist + "/setup"));
        std::string script = "[General]\nDestination=C:\\App-" + who + "\n[Ini]\n";
        // Keys a1 to a300 and b1 to b300 go into one Shared section of WINDOWS\Win.ini, each value
        // naming its writer, as in "value a7".
        for (int k = 1; k <= kKeys; ++k)
            script += std::to_string(k) + "=$(Windows)\\\tWin.ini\tShared\t" + who +
                      std::to_string(k) + "\tvalue " + who + std::to_string(k) + "\n";
        WriteFile(dist + "/Setup.ini", script);
    }
    // Both start before either is waited on, so they run at once.
    for (std::string who : {"a", "b"})
        runs.push_back(std::make_unique<BackgroundProcess>(
            Host("dist-" + who + "/setup"), std::vector<std::string>{"--unattended", "--no-run"},
            std::vector<std::string>{"TMPDIR=" + Host("tmp")}));
    for (auto& run : runs) {
        ProcessResult result = run->Wait();
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    std::string ini = ReadFile("drive_c/WINDOWS/Win.ini");
    int found = 0;
    for (std::string who : {"a", "b"})
        for (int k = 1; k <= kKeys; ++k)
            found += ini.find(who + std::to_string(k) + "=value " + who + std::to_string(k) +
                              "\r\n") != std::string::npos;
    // 2 × 300 = 600 keys; an edit by either run that overwrote the other's file would leave fewer.
    EXPECT_EQ(found, 2 * kKeys);
}

}  // namespace
