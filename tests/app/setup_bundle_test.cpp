// One file that installs: a distribution folder made a bundle with aqx bundle installs as the
// folder does, alone in an empty folder, reading its files in place; a damaged byte is found
// before anything of it stays installed, and named; the bundle opens without running.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/bundle.h"
#include "tests/support/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::Differences;
using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::Snapshot;

// Before every test, builds a distribution with two archives, a license and a script; each test
// then turns it into one bundle file, with every path kept below the test's own root through Host.
class SetupBundleTest : public aqx::test::SetupRunTest {
  protected:
    void SetUp() override {
        SetupRunTest::SetUp();
        WriteFile("src/app/App.txt", "the application");
        // 3 << 20 is 3,145,728 bytes of varied content, so the huff archive holds one member far
        // larger than the short texts around it.
        WriteFile("src/app/Docs/Guide.txt", aqx::test::Varied(3 << 20, 5));
        WriteFile("src/sys/Acme.dll", "a library");
        // Setup.aqx takes src/app with huff: two files, App.txt and Docs/Guide.txt, which is why
        // the info test looks for "an archive of 2 files (huff".
        Pack("Setup.aqx", "huff", "app");
        // System.aqx carries the library that the folder install puts in WINDOWS/SYSTEM32, which
        // the first test removes again.
        Pack("System.aqx", "lzss", "sys");
        WriteFile("dist/License.txt", "Terms of use.");
        // License=1 is why every install of this distribution passes --accept-license, and the Ini
        // line writes the destination as Home under Paths in $(Windows)\Acme.ini, a change outside
        // the destination that the comparison must also match.
        Script(
            "[General]\nName=Acme\nDestination=C:\\Acme\nLicense=1\n"
            "[Ini]\n1=$(Windows)\\\tAcme.ini\tPaths\tHome\t$(Destination)\n");
    }
    // The bundle of the distribution, alone in a folder of its own.
    std::string Bundle() {
        // The folder holds nothing but the bundle, so a run of it finds no distribution file
        // beside it.
        fs::create_directories(Host("alone"));
        // The tool is given the distribution's setup program, the distribution folder and the file
        // to write.
        ProcessResult made =
            RunProcess(aqx::test::ToolPath("aqx"),
                       {"bundle", "--setup", m_dist + "/setup", m_dist, Host("alone/acme.run")});
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void, and this one returns the path.
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return Host("alone/acme.run");
    }
    ProcessResult Run(const std::string& program, std::vector<std::string> arguments,
                      std::vector<std::string> environment = {}) {
        // Appended after the caller's variables, so every run started through Run keeps its
        // temporary files in the test's tmp folder.
        environment.push_back("TMPDIR=" + Host("tmp"));
        return RunProcess(program, arguments, environment);
    }
};

TEST_F(SetupBundleTest, ItInstallsAsItsFolderDoes) {
    // The install from the folder comes first and is the reference that the bundle's install must
    // match exactly.
    ProcessResult folder = RunSetup({"--accept-license", "--no-run"});
    ASSERT_EQ(folder.exitCode, 0) << folder.out << folder.err;
    Snapshot fromFolder = Take("drive_c");
    // Everything the folder install made is removed, the manifests too, so the bundle installs
    // onto the same drive the folder did rather than over an existing installation.
    fs::remove_all(Host("drive_c/Acme"));
    fs::remove(Host("drive_c/WINDOWS/Acme.ini"));
    fs::remove(Host("drive_c/WINDOWS/SYSTEM32/Acme.dll"));
    fs::remove_all(m_dataHome + "/aqx/installed");

    std::string bundle = Bundle();
    fs::remove_all(m_dist);  // nothing of the folder is left to read
    ProcessResult alone = Run(bundle, {"--unattended", "--accept-license", "--no-run"});
    ASSERT_EQ(alone.exitCode, 0) << alone.out << alone.err;
    EXPECT_EQ(Differences(fromFolder, Take("drive_c")), "");
    // No temporary file of the bundle's install may be left anywhere in drive_c.
    EXPECT_TRUE(Leftovers("drive_c").empty());
    // The remover is the program alone, without the files it installed.
    EXPECT_LT(fs::file_size(Host("drive_c/Acme/uninstall")), fs::file_size(bundle));
}

// A tree copied from the distribution and a "Copy" entry from $(Source): read as members.
TEST_F(SetupBundleTest, ATreeAndCopiedFilesAreReadInPlace) {
    // The Payload tree and one Copy entry supply all the files; with both archives removed nothing
    // is unpacked, so only members read as plain files are checked here.
    WriteFile("dist/Payload/Readme.txt", "read me");
    WriteFile("dist/Payload/Sub/Tool.sh", "#!/bin/sh\n");
    WriteFile("dist/Extra.txt", "extra");
    fs::remove(m_dist + "/Setup.aqx");
    fs::remove(m_dist + "/System.aqx");
    Script(
        "[General]\nName=Acme\nDestination=C:\\Acme\nCopyMode=1\n[Copy]\nFrom=Payload\n"
        "0=$(Source)\\Extra.txt#$(Destination)\\Extra.txt\n");
    // This script asks for no license, so no --accept-license is passed.
    ProcessResult folder = RunSetup({"--no-run"});
    ASSERT_EQ(folder.exitCode, 0) << folder.out << folder.err;
    Snapshot fromFolder = Take("drive_c");
    fs::remove_all(Host("drive_c/Acme"));
    fs::remove_all(m_dataHome + "/aqx/installed");

    std::string bundle = Bundle();
    fs::remove_all(m_dist);
    ProcessResult alone = Run(bundle, {"--unattended", "--no-run"});
    ASSERT_EQ(alone.exitCode, 0) << alone.out << alone.err;
    EXPECT_EQ(Differences(fromFolder, Take("drive_c")), "");
}

TEST_F(SetupBundleTest, ADamagedByteIsNamedAndNothingStays) {
    std::string bundle = Bundle();
    std::string why;
    // The index gives each member's offset and size within the bundle file, which locates
    // Setup.aqx's bytes.
    auto index = aqx::ReadBundleIndex(bundle, why);
    ASSERT_TRUE(index) << why;
    const aqx::BundleMember* archive = index->Find("Setup.aqx");
    ASSERT_NE(archive, nullptr);
    std::string bytes = ReadFile("alone/acme.run");
    // One bit of the byte ten before the member's end is flipped; for a member at offset 4000 of
    // 900 bytes, byte 4890 changes.
    bytes[archive->offset + archive->size - 10] ^= 0x40;
    WriteFile("alone/acme.run", bytes);
    // Rewriting the file through WriteFile may leave it without execute permission, which the runs
    // below need.
    fs::permissions(bundle, fs::perms::owner_exec, fs::perm_options::add);

    // --check reads the bundle without installing anything and must fail with 1, naming the
    // damaged member.
    ProcessResult check = Run(bundle, {"--check"});
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    EXPECT_NE(check.err.find("Setup.aqx is damaged"), std::string::npos) << check.err;
    // Taken before the install, so any file that stays behind shows as a difference.
    Snapshot drive = Take("drive_c");
    ProcessResult install = Run(bundle, {"--unattended", "--accept-license", "--no-run"});
    EXPECT_EQ(install.exitCode, 1) << install.out << install.err;
    EXPECT_NE(install.err.find("Setup.aqx of " + bundle + " is damaged"), std::string::npos)
        << install.err;
    EXPECT_EQ(Differences(drive, Take("drive_c")), "");
}

TEST_F(SetupBundleTest, ItOpensWithoutRunning) {
    std::string bundle = Bundle();
    ProcessResult info = Run(bundle, {"--info"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("name: Acme\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Setup.aqx"), std::string::npos) << info.out;
    // Setup.aqx holds App.txt and Docs/Guide.txt packed with huff, hence "2 files (huff".
    EXPECT_NE(info.out.find("an archive of 2 files (huff"), std::string::npos) << info.out;
    ProcessResult check = Run(bundle, {"--check"});
    EXPECT_EQ(check.exitCode, 0) << check.err;

    // Extraction writes the members back into a folder that must equal the distribution, except
    // for its setup program.
    ProcessResult extract =
        RunProcess(aqx::test::ToolPath("aqx"), {"bundle", "--extract", bundle, Host("back")});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    Snapshot folder = Take("dist");
    // The setup program is the bundle's runnable part and not one of its members, so it is left
    // out of the comparison.
    folder.erase("setup");
    EXPECT_EQ(Differences(folder, Take("back")), "");
    // The folder's own setup is no bundle, and --check there ends with 2, distinct from a bundle's
    // 0 or 1.
    ProcessResult plain = Run(m_dist + "/setup", {"--check"});
    EXPECT_EQ(plain.exitCode, 2);

    // list and test take the bundle as they take an archive, naming the members of the archives
    // inside it with Windows separators.
    ProcessResult list = RunProcess(aqx::test::ToolPath("aqx"), {"list", bundle});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("License.txt"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Docs\\Guide.txt"), std::string::npos) << list.out;
    ProcessResult test = RunProcess(aqx::test::ToolPath("aqx"), {"test", bundle});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
}

// The demo distribution, made one file, installs the same files as its folder.
TEST_F(SetupBundleTest, TheDemoAsOneFileInstallsAsItsFolder) {
    std::string demo = std::string(AQX_BIN_DIR) + "/../demo";
    std::vector<std::string> arguments{"--unattended", "--accept-license", "--no-run"};
    ASSERT_EQ(Run(demo + "/setup", arguments).exitCode, 0);
    Snapshot fromFolder = Take("drive_c");
    // drive_c is emptied entirely and recreated, so the bundle installs onto a bare drive.
    fs::remove_all(m_driveC);
    fs::create_directories(m_driveC);
    fs::remove_all(m_dataHome + "/aqx/installed");
    ProcessResult made = RunProcess(aqx::test::ToolPath("aqx"),
                                    {"bundle", "--setup", demo + "/setup", demo, Host("demo.run")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ProcessResult alone = Run(Host("demo.run"), arguments);
    ASSERT_EQ(alone.exitCode, 0) << alone.out << alone.err;
    EXPECT_EQ(Differences(fromFolder, Take("drive_c")), "");
}

// Nothing is ever unpacked into the temporary folder: one mounted noexec does not matter.
TEST_F(SetupBundleTest, ANoexecTemporaryFolderDoesNotMatter) {
    // Mounting needs root, so unprivileged runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a noexec folder needs root";
    std::string bundle = Bundle();
    fs::create_directories(Host("noexec"));
    // A 16 MB tmpfs mounted noexec and nosuid: nothing placed in it could be executed.
    ASSERT_EQ(::mount("tmpfs", Host("noexec").c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID, "size=16m"),
              0);
    // RunProcess is called directly, not through Run, so TMPDIR is the noexec mount and not the
    // test's tmp folder.
    ProcessResult run = RunProcess(bundle, {"--unattended", "--accept-license", "--no-run"},
                                   {"TMPDIR=" + Host("noexec")});
    ::umount(Host("noexec").c_str());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Guide.txt comes from Setup.aqx, so its presence shows the archive was unpacked while the
    // temporary folder could run nothing.
    EXPECT_TRUE(Exists("drive_c/Acme/Docs/Guide.txt"));
}

}  // namespace
