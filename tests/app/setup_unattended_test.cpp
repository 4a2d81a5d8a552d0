// The real setup program in its unattended mode: whole installations from a distribution
// folder of the test's own, with a desktop of its own, checked on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/support/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::ToolPath;

// Each test runs the real setup through the fixture and reads the results back from the host
// folders: drive_c stands for drive C:, dist holds the distribution, and tmp is where setup leaves
// its logs.
class SetupUnattendedTest : public aqx::test::SetupRunTest {
  protected:
    // What setup left in its temporary folder besides its logs.
    std::string TemporaryFiles() const {
        // Each name is followed by one space, so two leftovers read as "a b " and an empty result
        // means only the aqx-setup- logs remain; fs::directory_iterator throws if tmp does not
        // exist.
        std::string names;
        for (const auto& entry : fs::directory_iterator(Host("tmp")))
            if (!entry.path().filename().string().starts_with("aqx-setup-"))
                names += entry.path().filename().string() + " ";
        return names;
    }
};

// Three archives, each built with another compressor, land in three places: Files under the
// destination, Windows in drive_c/WINDOWS and System in drive_c/WINDOWS/SYSTEM32, as the reads
// below check.
TEST_F(SetupUnattendedTest, ArchivesAndEveryActionEndToEnd) {
    WriteFile("src/Files/App.txt", "the application");
    WriteFile("src/Files/Help/Topics/Index.txt", "help index");
    WriteFile("src/Files/Old.txt", "to be deleted");
    WriteFile("src/Files/Docs/Readme.aqxdoc", "read me");
    WriteFile("src/Files/bin/tool", "#!/bin/sh\necho tool\n");
    WriteFile("src/Windows/Shared.ini", "[Shared]\nx=1\n");
    WriteFile("src/System/Driver.dat", std::string(100000, 'd'));
    Pack("Setup.aqx", "lzss", "Files");
    Pack("Windows.aqx", "huff", "Windows");
    Pack("System.aqx", "lzw", "System");
    WriteFile("dist/Extra.txt", "extra");
    WriteFile("drive_c/App/App.txt", "an older application, longer than the new one");
    Associate("aqxdoc", "application/x-aqx-test-doc", "aqx-test-viewer.desktop",
              "aqx-test-viewer %f");
    Script(
        "[General]\nTitle=Acme "
        "Setup\nName=Acme\nDestination=C:\\App\nRun=$(Destination)\\Docs\\Readme.aqxdoc\n"
        "[Copy]\n0=$(Source)\\Extra.txt#$(Destination)\\Extra.txt\n1=$(Destination)\\App.txt#$("
        "Destination)\\Copy.txt\n"
        "[Del]\n0=$(Destination)\\Old.txt\n1=$(Destination)\\Missing.txt\n2=$(Destination)\\Extra."
        "txt\n"
        "[Ini]\n1=$(Destination)\\\tApp.ini\tPaths\tHome\t$(Destination)\n"
        "[Group]\nGroup=Acme\n1=Acme "
        "App\t$(Destination)\\bin\\tool\t$(Destination)\\bin\\tool\t0\n");
    // The four pictures checked at the end of the test are saved into the shots folder given here.
    ProcessResult run = RunSetup({"--screenshots=" + Host("shots")});
    // ASSERT rather than EXPECT, because every later check reads files that only a completed
    // installation writes.
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    EXPECT_EQ(ReadFile("drive_c/App/App.txt"), "the application");
    EXPECT_EQ(ReadFile("drive_c/App/Help/Topics/Index.txt"), "help index");
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/Shared.ini"), "[Shared]\nx=1\n");
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/SYSTEM32/Driver.dat"), std::string(100000, 'd'));
    // X_OK passes only if the execute permission on the packed shell script survived extraction.
    EXPECT_EQ(::access(Host("drive_c/App/bin/tool").c_str(), X_OK), 0);
    // The lists in order: copies, then deletions (Extra.txt was copied, then deleted).
    EXPECT_EQ(ReadFile("drive_c/App/Copy.txt"), "the application");
    EXPECT_FALSE(Exists("drive_c/App/Old.txt"));
    EXPECT_FALSE(Exists("drive_c/App/Extra.txt"));
    // This is a search rather than a whole-file comparison, so the check holds whatever else setup
    // writes around the key.
    EXPECT_NE(ReadFile("drive_c/App/App.ini").find("Home=C:\\App"), std::string::npos);
    bool item = false;
    // The entry's file name is only searched for "acme-app", so the name made from the item "Acme
    // App" may carry any prefix or suffix.
    for (const auto& entry : fs::directory_iterator(m_dataHome + "/applications"))
        item = item || entry.path().filename().string().find("acme-app") != std::string::npos;
    EXPECT_TRUE(item) << "no desktop entry for the group's item";
    // Run opened the document with the program associated with its type, lower-cased.
    auto arguments = WaitForArguments("aqx-test-viewer");
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0], Host("drive_c/App/Docs/Readme.aqxdoc"));

    EXPECT_NE(run.out.find("installed C:\\App\\Help\\Topics\\Index.txt\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("100%\n"), std::string::npos) << run.out;
    // The summary line gives the Windows-style destination followed by its host folder in
    // parentheses.
    EXPECT_NE(run.out.find("setup: installed into C:\\App (" + Host("drive_c/App") + ")"),
              std::string::npos)
        << run.out;
    auto logAt = run.out.find("setup: log: ");
    ASSERT_NE(logAt, std::string::npos) << run.out;
    // "setup: log: " is 12 characters long, so the path runs from logAt + 12 to the next newline.
    // For example, with logAt at 100 and the newline at 140, the length is 140 - 100 - 12 = 28.
    std::string log = run.out.substr(logAt + 12, run.out.find('\n', logAt) - logAt - 12);
    // rfind with position 0 can only match at the start, so this is a prefix test: the log must
    // lie under the test's own tmp folder.
    EXPECT_EQ(log.rfind(Host("tmp/"), 0), 0u) << log;
    std::ifstream logFile(log);
    std::string logText{std::istreambuf_iterator<char>(logFile), {}};
    // The log file records installed files too, including those from the System archive.
    EXPECT_NE(logText.find("installed C:\\WINDOWS\\SYSTEM32\\Driver.dat"), std::string::npos)
        << logText;
    EXPECT_NE(logText.find("Missing.txt"), std::string::npos) << logText;
    for (const char* shot :
         {"01-billboard.png", "02-welcome.png", "03-destination.png", "04-progress.png"})
        EXPECT_TRUE(Exists(std::string("shots/") + shot)) << shot;
}

TEST_F(SetupUnattendedTest, TreeCopyIntoTheDestinationGiven) {
    WriteFile("dist/Payload/a.txt", "a");
    WriteFile("dist/Payload/sub/b.txt", "b");
    Script("[General]\nDestination=C:\\Default\nCopyMode=1\n[Copy]\nFrom=Payload\n");
    ProcessResult run = RunSetup({"--destination=C:\\Chosen Place", "--no-run"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile("drive_c/Chosen Place/sub/b.txt"), "b");
    EXPECT_FALSE(Exists("drive_c/Default"));
    EXPECT_NE(run.out.find("installed C:\\Chosen Place\\a.txt\n"), std::string::npos) << run.out;

    // Screenshots that cannot be saved (their folder would be under a file) are a warning.
    WriteFile("a-file", "");
    // The screenshot folder would have to be created under a regular file, which fails. The
    // installation still completes, with status 0 and only a warning on standard error.
    ProcessResult unshot =
        RunSetup({"--destination=C:\\Shot Place", "--no-run", "--screenshots=" + Host("a-file/x")});
    ASSERT_EQ(unshot.exitCode, 0) << unshot.out << unshot.err;
    EXPECT_EQ(ReadFile("drive_c/Shot Place/sub/b.txt"), "b");
    EXPECT_NE(unshot.err.find("warning: cannot save screenshots into"), std::string::npos)
        << unshot.err;

    // The value may follow as the next argument too; without one it is an error.
    ProcessResult spaced = RunSetup({"--destination", "C:\\Other Place", "--no-run"});
    ASSERT_EQ(spaced.exitCode, 0) << spaced.out << spaced.err;
    EXPECT_EQ(ReadFile("drive_c/Other Place/sub/b.txt"), "b");
    // --destination given last has no value to take, so setup stops with status 2 and an error
    // message.
    ProcessResult refused = RunSetup({"--no-run", "--destination"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--destination needs a folder"), std::string::npos) << refused.err;
}

// With License=1, a run without --accept-license ends with status 3 and writes nothing to drive
// C:. The same script with the flag installs.
TEST_F(SetupUnattendedTest, TheLicenseMustBeAccepted) {
    WriteFile("dist/Payload/a.txt", "a");
    WriteFile("dist/License.txt", "terms");
    Script("[General]\nDestination=C:\\App\nCopyMode=1\nLicense=1\n[Copy]\nFrom=Payload\n");
    ProcessResult declined = RunSetup({});
    EXPECT_EQ(declined.exitCode, 3);
    EXPECT_NE(declined.err.find("--accept-license"), std::string::npos) << declined.err;
    EXPECT_FALSE(Exists("drive_c/App"));

    ProcessResult accepted = RunSetup({"--accept-license"});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.out << accepted.err;
    EXPECT_TRUE(Exists("drive_c/App/a.txt"));
}

TEST_F(SetupUnattendedTest, TheDemoDistributionInstalls) {
    // The demo distribution sits in the build tree beside the binaries and is started directly,
    // without the fixture's RunSetup.
    ProcessResult run =
        RunProcess(std::string(AQX_BIN_DIR) + "/../demo/setup",
                   {"--unattended", "--accept-license", "--no-run"}, {"TMPDIR=" + Host("tmp")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::string app = "drive_c/Program Files/Aqx Demo/";
    EXPECT_EQ(::access(Host(app + "bin/hello").c_str(), X_OK), 0);
    // The copy at the top of the installation must match Docs/Guide.txt byte for byte.
    EXPECT_EQ(ReadFile(app + "Guide.txt"), ReadFile(app + "Docs/Guide.txt"));
    EXPECT_FALSE(Exists(app + "Docs/Obsolete.txt"));
    EXPECT_TRUE(Exists("drive_c/WINDOWS/AqxDemo.ini"));
    EXPECT_TRUE(Exists("drive_c/WINDOWS/SYSTEM32/AqxDemo.dat"));
    // The association line must appear in Win.ini exactly as written, caret included.
    EXPECT_NE(
        ReadFile("drive_c/WINDOWS/Win.ini").find("dmo=C:\\Program Files\\Aqx Demo\\Demo.exe ^.dmo"),
        std::string::npos);
}

TEST_F(SetupUnattendedTest, BadArgumentsAreRefused) {
    // An unknown option and an --screenshots= with an empty value are both refused with status 2
    // and the usage text.
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--bogus"}, {"--screenshots="}}) {
        ProcessResult run = RunSetup(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments[0];
        EXPECT_NE(run.err.find("usage: setup"), std::string::npos) << run.err;
    }
    // Called directly without --unattended, setup also ends with status 2.
    ProcessResult run = RunProcess(m_dist + "/setup", {"--no-run"});
    EXPECT_EQ(run.exitCode, 2);
}

TEST_F(SetupUnattendedTest, HelpAndVersionGoToStandardOutput) {
    // Both spellings must print only to standard output, leave standard error empty and name every
    // listed option as well as the exit status section.
    for (const char* option : {"--help", "-h"}) {
        ProcessResult run = RunProcess(m_dist + "/setup", {option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        for (const char* named : {"--unattended", "--destination=", "--accept-license", "--no-run",
                                  "--screenshots=", "--recover", "--version", "Exit status"})
            EXPECT_NE(run.out.find(named), std::string::npos) << option << " lacks " << named;
    }
    ProcessResult run = RunProcess(m_dist + "/setup", {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The version line must match exactly, including its single trailing newline.
    EXPECT_EQ(run.out, std::string("setup (aqx) ") + AQX_VERSION + "\n");
}

// Where fontconfig finds no font at all (a bare system, a chroot), the face built into setup
// draws the dialogs' text exactly as the installed one does, and its licence is there.
TEST_F(SetupUnattendedTest, WithoutFontsTheBuiltInFaceDrawsTheText) {
    // No title: captions are bold, and the built-in face makes its bold by emboldening.
    Script("[General]\nName=Acme\nDestination=C:\\App\n");
    // This fontconfig configuration lists no fonts, so the run that uses it finds none.
    WriteFile("empty-fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    // The first run uses the installed fonts and supplies the reference screenshots.
    ProcessResult installed = RunSetup({"--no-run", "--screenshots=" + Host("installed")});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    ProcessResult bare =
        RunSetup({"--no-run", "--screenshots=" + Host("bare")},
                 {"FONTCONFIG_FILE=" + Host("empty-fonts.conf"), "AQX_LOG=" + Host("bare.log")});
    ASSERT_EQ(bare.exitCode, 0) << bare.out << bare.err;
    EXPECT_NE(ReadFile("bare.log").find("drawn with the face built into the program"),
              std::string::npos);
    // The two welcome pictures are compared byte for byte, so the built-in face must produce
    // identical pixels.
    EXPECT_TRUE(ReadFile("bare/02-welcome.png") == ReadFile("installed/02-welcome.png"))
        << "the built-in face draws other text";

    ProcessResult licenses = RunProcess(m_dist + "/setup", {"--licenses"});
    EXPECT_EQ(licenses.exitCode, 0);
    EXPECT_NE(licenses.out.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
}

// Without its script there is nothing to install: setup says so and stops with status 2,
// instead of walking blank dialogs into an empty destination.
TEST_F(SetupUnattendedTest, AMissingOrUnreadableScriptStopsTheRun) {
    WriteFile("src/plain.ini", "[General]\nDestination=C:\\App\n");
    // A compressed form of a valid script is made first, so that a copy cut to its first 16 bytes
    // can stand in as a damaged script.
    ASSERT_EQ(
        RunProcess(ToolPath("aqx"), {"qx10", "pack", Host("src/plain.ini"), Host("src/packed")})
            .exitCode,
        0);
    std::string packed = ReadFile("src/packed");
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    std::string script = m_dist + "/Setup.ini";
    // The three cases are an absent Setup.ini, a folder in its place and a truncated compressed
    // script. Each must fail the same way.
    for (const Case& c : {Case{"no script", [] {}},
                          Case{"a folder in its place", [&] { fs::create_directory(script); }},
                          Case{"a compressed script cut short",
                               [&] { WriteFile("dist/Setup.ini", packed.substr(0, 16)); }}}) {
        // remove_all clears whatever the previous case left, whether a file or a folder, and does
        // nothing when the path is absent.
        fs::remove_all(script);
        c.make();
        ProcessResult run = RunSetup({"--no-run"});
        EXPECT_EQ(run.exitCode, 2) << c.what << run.out << run.err;
        EXPECT_NE(run.err.find("Setup.ini"), std::string::npos) << c.what << run.err;
        EXPECT_NE(run.err.find("is missing or cannot be read"), std::string::npos) << run.err;
        // No dialog step was reached, so the word "destination" never appears on standard output.
        EXPECT_EQ(run.out.find("destination"), std::string::npos) << c.what << run.out;
        EXPECT_FALSE(Exists("drive_c/App")) << c.what;
    }
}

TEST_F(SetupUnattendedTest, ACompressedScriptIsExpandedAndFollowed) {
    WriteFile("src/Files/App.txt", "the application");
    Pack("Setup.aqx", "lzss", "Files");
    WriteFile("src/plain.ini",
              "[General]\nName=Packed\nDestination=C:\\App\n"
              "[Ini]\n1=$(Destination)\\\tApp.ini\tS\tDir\t$(Destination)\n");
    // The packed script is written straight to Setup.ini, so setup must recognise the compressed
    // form and expand it before reading it.
    ASSERT_EQ(
        RunProcess(ToolPath("aqx"), {"qx10", "pack", Host("src/plain.ini"), m_dist + "/Setup.ini"})
            .exitCode,
        0);
    ProcessResult run = RunSetup({"--no-run"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile("drive_c/App/App.txt"), "the application");
    EXPECT_NE(ReadFile("drive_c/App/App.ini").find("Dir=C:\\App"), std::string::npos);
    // TemporaryFiles skips the aqx-setup- logs, so the empty string proves that the expanded copy
    // of the script was deleted.
    EXPECT_EQ(TemporaryFiles(), "");  // the expanded copy is gone
}

// A name may hold any byte: on the terminal and in the log it cannot forge a line of its
// own or reach the terminal as a control sequence.
TEST_F(SetupUnattendedTest, NamesReachTheTerminalAndTheLogEscaped) {
    // Unescaped, this file name would print a line that reads like a real "installed" entry of its
    // own.
    WriteFile("dist/Payload/line\ninstalled C:\\forged.txt", "a");
    WriteFile("dist/Payload/esc\x1b[2J.txt", "b");
    Script("[General]\nDestination=C:\\App\nCopyMode=1\n[Copy]\nFrom=Payload\n");
    ProcessResult run = RunSetup({"--no-run"}, {"AQX_LOG=" + Host("run.log")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile("drive_c/App/esc\x1b[2J.txt"), "b");
    std::string log = ReadFile("run.log");
    // Standard output, standard error and the log file must each be free of raw ESC bytes and of a
    // forged line start.
    for (const std::string* said : {&run.out, &run.err, &log}) {
        EXPECT_EQ(said->find('\x1b'), std::string::npos) << *said;
        EXPECT_EQ(said->find("\ninstalled C:\\forged"), std::string::npos) << *said;
    }
    // The expected escaped forms spell the newline as \n and the ESC byte as \x1b, inside one
    // line.
    EXPECT_NE(run.out.find("installed C:\\App\\line\\ninstalled C:\\forged.txt\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("installed C:\\App\\esc\\x1b[2J.txt\n"), std::string::npos) << run.out;
}

// Drive C: and the menus belong in the user's home: with none, setup refuses instead of
// putting them in a folder that everyone shares.
TEST_F(SetupUnattendedTest, WithoutAHomeNothingIsInstalled) {
    // Switching to another user needs root, and the test runs setup through setpriv.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as a user without a home";
    WriteFile("src/Files/App.txt", "the application");
    Pack("Setup.aqx", "lzss", "Files");
    Script("[General]\nDestination=C:\\App\n");
    // A user the password database does not know, who may read the distribution.
    for (const char* folder : {"", "dist"})
        ASSERT_EQ(::chmod(Host(folder).c_str(), 0755), 0);
    // An empty HOME, a HOME that does not exist and HOME=/ must each be refused.
    for (const char* home : {"HOME=", "HOME=/nonexistent", "HOME=/"}) {
        ProcessResult run = RunProcess(
            "/usr/bin/setpriv",
            {"--reuid=54321", "--regid=54321", "--clear-groups", m_dist + "/setup", "--unattended",
             "--no-run"},
            {home, "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "AQX_DRIVE_C=", "TMPDIR=" + Host("tmp")});
        EXPECT_EQ(run.exitCode, 2) << home << run.out << run.err;
        EXPECT_NE(run.err.find("there is no home folder to install into"), std::string::npos)
            << home << run.err;
        EXPECT_EQ(run.out, "") << home;
    }
    EXPECT_EQ(TemporaryFiles(), "");
}

// Faults during the installation: everything is rolled back (the files already there stay
// as they were, no new one is left), the actions and the final start are skipped, and the
// exit status says the installation failed.
class SetupFaultTest : public SetupUnattendedTest {
  protected:
    // Every fault test starts with older copies of Keep.txt and Big.dat in the destination, a Run
    // line and one copy action. A rolled-back installation must leave those older copies and skip
    // the action.
    void SetUp() override {
        SetupUnattendedTest::SetUp();
        WriteFile("src/Files/Keep.txt", "new keep");
        WriteFile("src/Files/Big.dat", BigData());
        WriteFile("drive_c/App/Keep.txt", "old keep");
        WriteFile("drive_c/App/Big.dat", "old big");
        WriteFile("dist/Extra.txt", "extra");
        Script(
            "[General]\nDestination=C:\\App\nRun=$(Destination)\\Keep.txt\n[Copy]\n0=$(Source)"
            "\\Extra.txt#$(Destination)\\Extra.txt\n");
    }
    static std::string BigData() {
        std::string data(3'000'000, ' ');
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>('a' + (i * 7919 + i / 13) % 26);
        return data;
    }
    void ExpectOldFilesAndNoActions(const ProcessResult& run) {
        // Status 1 means the installation failed, as opposed to the status 2 given for refused
        // arguments.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_EQ(ReadFile("drive_c/App/Big.dat"), "old big");
        EXPECT_EQ(ReadFile("drive_c/App/Keep.txt"), "old keep");
        EXPECT_FALSE(Exists("drive_c/App/Extra.txt"));
        EXPECT_NE(run.out.find("setup: the installation did not complete"), std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("everything it had done was undone"), std::string::npos) << run.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host("drive_c/App")))
            names.push_back(entry.path().filename().string());
        // directory_iterator visits files in no set order, so the names are sorted first. Exactly
        // Big.dat and Keep.txt must remain, with no partial or temporary file left.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Big.dat", "Keep.txt"}));
    }
};

TEST_F(SetupFaultTest, AReadOnlyTargetFile) {
    Pack("Setup.aqx", "lzss", "Files");
    ::chmod(Host("drive_c/App/Big.dat").c_str(), 0444);
    ProcessResult run = RunSetup({});
    ExpectOldFilesAndNoActions(run);
    EXPECT_NE(run.out.find("FAILED C:\\App\\Big.dat: refused: "), std::string::npos) << run.out;
}

TEST_F(SetupFaultTest, AFileSizeLimitHitDuringExtraction) {
    Pack("Setup.aqx", "huff", "Files");
    ProcessResult run = RunProcess(
        "/bin/sh", {"-c", "ulimit -f 1000 && exec \"$0\" --unattended", m_dist + "/setup"},
        {"TMPDIR=" + Host("tmp")});
    ExpectOldFilesAndNoActions(run);
}

TEST_F(SetupFaultTest, ATruncatedArchive) {
    Pack("Setup.aqx", "lzw", "Files");
    // Cutting 4000 bytes off the end of the lzw archive damages it partway through extraction.
    fs::resize_file(m_dist + "/Setup.aqx", fs::file_size(m_dist + "/Setup.aqx") - 4000);
    ExpectOldFilesAndNoActions(RunSetup({}));
}

TEST_F(SetupFaultTest, ANameThatClimbsOutOfTheTarget) {
    WriteFile("src/Files/UP/Escape.txt", "escaped");
    Pack("Setup.aqx", "lzss", "Files");
    std::string bytes = ReadFile("dist/Setup.aqx");
    // rfind finds the last "UP\Escape" and replaces its two letters with "..", which keeps the
    // archive the same length so the bytes after it do not move.
    bytes.replace(bytes.rfind("UP\\Escape"), 2, "..");
    WriteFile("dist/Setup.aqx", bytes);
    ProcessResult run = RunSetup({});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // The file must not appear one level above the destination, and the failure is reported under
    // the name as packed.
    EXPECT_FALSE(Exists("drive_c/Escape.txt"));
    EXPECT_NE(run.out.find("FAILED C:\\App\\..\\Escape.txt"), std::string::npos) << run.out;
    EXPECT_FALSE(Exists("drive_c/App/Extra.txt"));
}

}  // namespace
