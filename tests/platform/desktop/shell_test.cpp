/*
 * Tests the desktop shell layer that answers Windows-style calls (FindExecutableA, WinExec,
 * sndPlaySoundA) on a Linux desktop. It covers path mapping, MIME lookup from globs files, default
 * applications from mimeapps lists and caches, desktop entries, and launching directly, through
 * wine, through xdg-open or in a terminal. ShellTest builds on the DesktopTest fixture, which
 * supplies the folders (m_dataHome, m_systemData, m_configHome, m_driveC, m_bin) and the helpers
 * Associate, WriteFile, WriteArgumentRecorder and WaitForArguments. SetUp registers an aqxdoc
 * association and writes a document under drive_c that most tests open. Launch tests write a
 * program with WriteArgumentRecorder, start it, then compare what WaitForArguments returns for
 * that program's name.
 */
#include "platform/desktop/shell.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/core/path.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/mime.h"
#include "platform/desktop/sound.h"
#include "tests/support/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// Passed as the show command to every WinExec call; the tests only check WinExec's result.
constexpr UINT kShowNormal = 1;

class ShellTest : public aqx::test::DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The entry's Exec takes a single file through %f, so later plans for aqxdoc files pass
        // the document and nothing else.
        Associate("aqxdoc", "application/x-aqx-test", "aqx-test-viewer.desktop",
                  "aqx-test-viewer %f");
        // The file name is mixed case while the tests mostly name it in lower case, so every
        // lookup must match names case-insensitively.
        m_document = WriteFile("drive_c/Program Files/My App/Read Me.AQXDOC", "document");
        m_viewerEntry = m_dataHome + "/applications/aqx-test-viewer.desktop";
    }

    // The buffer is filled with 'x' so that a call which leaves it untouched shows up in result.
    // The returned handle is cast to an int; by the Win32 convention, a value above 32 means
    // success.
    int Find(const char* file, const char* directory, std::string& result) {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        auto code = reinterpret_cast<std::intptr_t>(FindExecutableA(file, directory, buffer));
        result = buffer;
        return static_cast<int>(code);
    }

    std::string m_document;
    std::string m_viewerEntry;
};

// FindExecutableA answers with the default application's desktop entry in Windows form, not with a
// program binary.
TEST_F(ShellTest, FindExecutableNamesTheDesktopEntryOfTheDefaultApplication) {
    std::string result;
    EXPECT_GT(Find("c:\\program files\\my app\\read me.aqxdoc", ".", result), 32);
    EXPECT_EQ(result, aqx::ToWindowsPath(m_viewerEntry));
    // The answer keeps its .desktop extension.
    EXPECT_NE(result.find('.'), std::string::npos);
    // A relative name is found in the folder given.
    EXPECT_GT(Find("READ ME.aqxdoc", "C:\\Program Files\\My App", result), 32);
    EXPECT_EQ(result, aqx::ToWindowsPath(m_viewerEntry));
}

// Each failure code is checked together with an empty result, so a failed lookup must clear the
// buffer.
TEST_F(ShellTest, FindExecutableFailuresLeaveAnEmptyResult) {
    WriteFile("drive_c/notes.unknownext", "x");
    Associate("aqxbroken", "application/x-aqx-broken", "aqx-broken.desktop",
              "aqx-no-such-program %f");
    WriteFile("drive_c/file.aqxbroken", "x");
    struct Case {
        const char* file;
        int expected;
    };
    const Case cases[] = {
        {"C:\\missing.aqxdoc", SE_ERR_FNF},
        {"C:\\No Folder\\missing.aqxdoc", SE_ERR_PNF},
        {"C:\\notes.unknownext", SE_ERR_NOASSOC},
        {"C:\\file.aqxbroken", SE_ERR_NOASSOC},  // its program is not on the PATH
        {"", SE_ERR_FNF},
    };
    for (const auto& c : cases) {
        std::string result;
        EXPECT_EQ(Find(c.file, ".", result), c.expected) << c.file;
        EXPECT_EQ(result, "") << c.file;
    }
}

// Checks the order of the user's mimeapps.list, then the system's list, then mimeinfo.cache, and
// how unusable entries are skipped.
TEST_F(ShellTest, DefaultApplicationFollowsTheListsInTheirOrder) {
    auto entry = [&](const std::string& folder, const std::string& id, const std::string& exec) {
        fs::create_directories(folder);
        std::ofstream(folder + "/" + id)
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec << "\n";
    };
    auto list = [&](const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    };
    std::string system = m_systemData + "/applications";
    entry(system, "system.desktop", "aqx-test-viewer");
    entry(system, "broken.desktop", "aqx-no-such-program");
    entry(m_dataHome + "/applications/vendor", "sub.desktop", "aqx-test-viewer");
    entry(m_dataHome + "/applications", "hidden.desktop", "aqx-test-viewer");
    // The appended Hidden=true makes hidden.desktop unusable, just as broken.desktop is because
    // its program does not exist.
    std::ofstream(m_dataHome + "/applications/hidden.desktop", std::ios::app) << "Hidden=true\n";

    // The user's list names an unusable entry first; the system's list then decides.
    list(m_configHome + "/mimeapps.list",
         "[Default Applications]\ntext/x-a=broken.desktop;hidden.desktop\n"
         "[Removed Associations]\ntext/x-b=system.desktop\n"
         "[Added Associations]\ntext/x-c=vendor-sub.desktop\n");
    list(system + "/mimeapps.list", "[Default Applications]\ntext/x-a=system.desktop\n");
    list(system + "/mimeinfo.cache",
         "[MIME Cache]\ntext/x-b=system.desktop;\n"
         "text/x-d=broken.desktop;system.desktop;\n");
    // text/x-a: both entries in the user's list are unusable, so the system list's system.desktop
    // wins.
    EXPECT_EQ(aqx::DefaultApplicationEntry("text/x-a"), system + "/system.desktop");
    EXPECT_EQ(aqx::DefaultApplicationEntry("text/x-b"), std::nullopt);  // removed by the user
    // The desktop file ID vendor-sub.desktop resolves to the file sub.desktop in the
    // applications/vendor subfolder.
    EXPECT_EQ(aqx::DefaultApplicationEntry("text/x-c"),
              m_dataHome + "/applications/vendor/sub.desktop");
    // text/x-d: the cache names broken.desktop first; it is skipped and the next usable entry is
    // taken.
    EXPECT_EQ(aqx::DefaultApplicationEntry("text/x-d"), system + "/system.desktop");
    // Neither an ID that would resolve to a parent folder nor a name containing slashes leads
    // outside the applications folders.
    EXPECT_EQ(aqx::FindDesktopFile("..-sub.desktop"), std::nullopt);
    EXPECT_EQ(aqx::FindDesktopFile("../applications/system.desktop"), std::nullopt);
}

// globs2 lines are weight:type:pattern, with an optional flags field.
TEST_F(ShellTest, MimeTypeComesFromTheExtensionWhateverItsCase) {
    fs::create_directories(m_systemData + "/mime");
    std::ofstream(m_systemData + "/mime/globs2")
        << "# comment\n50:application/gzip:*.gz\n50:application/x-compressed-tar:*.tar.gz\n"
           "60:text/x-heavy:*.hv\n40:text/x-light:*.hv\n50:text/x-readme:README*\n"
           "50:text/x-hidden:*.hid\n50:text/x-cs:*.CS:cs\n";
    // The user's __NOGLOBS__ line for text/x-hidden cancels the system's *.hid glob.
    std::ofstream(m_dataHome + "/mime/globs2", std::ios::app)
        << "50:text/x-hidden:__NOGLOBS__\n50:text/x-mine:*.hv2\n";
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"C:\\Docs\\Read Me.AQXDOC", "application/x-aqx-test"},
        {"archive.TAR.GZ", "application/x-compressed-tar"},  // the longer glob
        {"file.gz", "application/gzip"},
        {"x.hv", "text/x-heavy"},  // the heavier glob
        {"x.hv2", "text/x-mine"},
        {"README", ""},         // no extension glob
        {"x.hid", ""},          // hidden by the user's folder
        {"x.cs", "text/x-cs"},  // compared as Windows does
        {"noextension", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aqx::MimeTypeOfName(c.name), c.type) << c.name;
}

TEST_F(ShellTest, RunOpensALowerCasedDocumentWithItsApplication) {
    // The final step of an installation: the whole command lower-cased, then the program
    // found for the document and started with it.
    std::string command = "c:\\program files\\my app\\read me.aqxdoc";
    std::string program;
    ASSERT_GT(Find(command.c_str(), ".", program), 32);
    // WinExec reports success with a value above 31; the program path and the document are joined
    // into one command line.
    EXPECT_GT(WinExec((program + " " + command).c_str(), kShowNormal), 31u);
    // The viewer receives the host path, so the lower-cased Windows path was mapped back to the
    // file's real name.
    EXPECT_EQ(WaitForArguments("aqx-test-viewer"), (Arguments{m_document}));
}

// The unquoted program path contains blanks; the parser must resolve it to the existing Tool
// rather than stop at the first blank.
TEST_F(ShellTest, WinExecMapsProgramAndFileArgumentsWithBlanks) {
    std::string tool = WriteArgumentRecorder("drive_c/Program Files/My App/Tool");
    // An existing file drive_c/Program matches the first blank-separated prefix, yet the expected
    // arguments show that Tool is the one run.
    WriteFile("drive_c/Program", "Windows would run this one");
    fs::create_directories(m_driveC + "/Data Folder");
    EXPECT_GT(WinExec("c:\\program files\\my app\\tool -x \"c:\\program files\\my app\\read "
                      "me.aqxdoc\" /S \"c:\\data folder\" c:\\missing \"\" a\\\"b",
                      kShowNormal),
              31u);
    // Quoted paths that exist are mapped to host paths; c:\missing is passed on unchanged; ""
    // becomes an empty argument; a\"b becomes a"b.
    EXPECT_EQ(
        WaitForArguments("Tool"),
        (Arguments{"-x", m_document, "/S", m_driveC + "/Data Folder", "c:\\missing", "", "a\"b"}));
}

// The program name is given in upper case, and the document's path contains blanks but no quotes.
TEST_F(ShellTest, WinExecTakesAnUnquotedExistingDocumentAsOneArgument) {
    WriteArgumentRecorder("drive_c/Program Files/My App/Tool");
    EXPECT_GT(WinExec("C:\\PROGRAM FILES\\MY APP\\TOOL c:\\program files\\my app\\read me.aqxdoc",
                      kShowNormal),
              31u);
    EXPECT_EQ(WaitForArguments("Tool"), (Arguments{m_document}));
}

TEST_F(ShellTest, WindowsProgramsRunThroughWine) {
    std::string exe = WriteFile("drive_c/Program Files/My App/App.exe", "MZ");
    // The MZ file is refused with ERROR_BAD_FORMAT until a wine program exists in the fixture's
    // bin folder.
    EXPECT_EQ(WinExec("c:\\program files\\my app\\app.exe /s", kShowNormal), ERROR_BAD_FORMAT);
    WriteArgumentRecorder("bin/wine");
    EXPECT_GT(WinExec("c:\\program files\\my app\\app.exe /s", kShowNormal), 31u);
    // wine receives the host path of the exe followed by the original arguments.
    EXPECT_EQ(WaitForArguments("wine"), (Arguments{exe, "/s"}));
}

// The cases separate a missing folder (path not found) from a missing file, with or without
// arguments, and from an empty command. They also cover a folder (access denied), and both a plain
// file and a desktop entry whose Exec uses the unknown field code %z (bad format).
TEST_F(ShellTest, WinExecReportsWhyNothingStarted) {
    WriteFile("drive_c/Plain.txt", "not a program");
    fs::create_directories(m_driveC + "/Folder");
    WriteFile("drive_c/Broken.desktop", "[Desktop Entry]\nType=Application\nExec=bad %z\n");
    struct Case {
        const char* command;
        UINT expected;
    };
    const Case cases[] = {
        {"C:\\Missing\\App.exe", ERROR_PATH_NOT_FOUND},
        {"C:\\missing-tool /x", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {"C:\\Folder", ERROR_ACCESS_DENIED},
        {"C:\\Plain.txt", ERROR_BAD_FORMAT},
        {"C:\\Broken.desktop", ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinExec(c.command, kShowNormal), c.expected) << c.command;
}

// PlanLaunch decides by content, mode and association, not by extension.
TEST_F(ShellTest, AFileStartsAsWhatItIsWhateverItsName) {
    auto file = [&](const std::string& name, const std::string& contents, mode_t mode) {
        std::string path = WriteFile("drive_c/" + name, contents);
        ::chmod(path.c_str(), mode);
        return path;
    };
    Associate("aqxtext", "text/x-aqx-text", "aqx-test-editor.desktop", "aqx-test-editor %F");
    std::ofstream(m_dataHome + "/applications/aqx-test-editor.desktop", std::ios::app)
        << "Terminal=true\n";
    WriteArgumentRecorder("bin/aqx-test-editor");
    std::string elf = file("tool",
                           std::string("\x7f"
                                       "ELF\2\1\1",
                                       7),
                           0755);
    // A shell script named .EXE runs directly, because its content is checked before its name.
    std::string script = file("Tool.EXE", "#!/bin/sh\n", 0755);
    std::string windows = file("App.exe", "MZ\x90", 0644);
    std::string com = file("Old.com", "\xb4\x09", 0644);
    std::string marked = file("runme", "\x01\x02", 0755);
    // Although its mode is 0755, the association wins, and since %f takes one file, the extra
    // argument "a" is dropped.
    std::string document = file("Read.aqxdoc", "doc", 0755);  // executable, but a document
    // The editor's entry uses %F and Terminal=true, so "a" is kept and the plan asks for a
    // terminal.
    std::string text = file("Notes.aqxtext", "notes", 0644);
    std::string unknown = file("Data.unknown", "data", 0644);
    fs::create_directories(m_driveC + "/Folder");

    struct Case {
        std::string path;
        Arguments expected;  // empty: refused
        bool terminal;
        const char* failure;
    };
    const Case withWine[] = {
        {elf, {elf, "a"}, false, ""},
        {script, {script, "a"}, false, ""},
        {windows, {"wine", windows, "a"}, false, ""},
        {com, {"wine", com, "a"}, false, ""},
        {marked, {marked, "a"}, false, ""},
        {document, {"aqx-test-viewer", document}, false, ""},
        {text, {"aqx-test-editor", text, "a"}, true, ""},
        {m_viewerEntry, {"aqx-test-viewer", "a"}, false, ""},
        {unknown, {"xdg-open", unknown}, false, ""},
        {m_driveC + "/Folder", {}, false, "it is a folder"},
        {m_driveC + "/missing", {}, false, "it does not exist"},
        {m_driveC + "/No Folder/missing", {}, false, "its folder does not exist"},
    };
    WriteArgumentRecorder("bin/wine");
    WriteArgumentRecorder("bin/xdg-open");
    for (const auto& c : withWine) {
        aqx::Launch launch = aqx::PlanLaunch(c.path, {"a"});
        EXPECT_EQ(launch.arguments, c.expected) << c.path;
        EXPECT_EQ(launch.terminal, c.terminal) << c.path;
        EXPECT_EQ(launch.failure, c.failure) << c.path;
        // error is zero exactly when the plan has arguments to run.
        EXPECT_EQ(launch.error == 0, !c.expected.empty()) << c.path;
    }

    // What is missing on this machine is said, not started.
    fs::remove(m_bin + "/wine");
    // With wine and xdg-open removed and PATH limited to m_bin, those plans must fail and explain
    // why.
    fs::remove(m_bin + "/xdg-open");
    ::setenv("PATH", m_bin.c_str(), 1);
    const Case without[] = {
        {windows, {}, false, "it is a Windows program and wine is not installed"},
        {unknown, {}, false, "no application opens files of its kind"},
        {document, {"aqx-test-viewer", document}, false, ""},
    };
    for (const auto& c : without) {
        aqx::Launch launch = aqx::PlanLaunch(c.path, {});
        EXPECT_EQ(launch.arguments, c.expected) << c.path;
        EXPECT_EQ(launch.failure, c.failure) << c.path;
    }
    // Without a terminal emulator on PATH no terminal command can be built; once
    // x-terminal-emulator exists, it runs the command through -e.
    EXPECT_EQ(aqx::CommandInTerminal({"vi", "x"}), std::nullopt);
    WriteArgumentRecorder("bin/x-terminal-emulator");
    EXPECT_EQ(aqx::CommandInTerminal({"vi", "x"}),
              (Arguments{"x-terminal-emulator", "-e", "vi", "x"}));
    // Arguments with blanks, quotes or no text are single-quoted; an embedded ' becomes '\''. A
    // plain -n=1,2 stays bare.
    EXPECT_EQ(aqx::ShellCommandText({"vi", "/a b/it's", "", "-n=1,2"}),
              "vi '/a b/it'\\''s' '' -n=1,2");
}

// Failure text is "cannot start" for programs and "cannot open" for documents, followed by the
// reason that PlanLaunch gives.
TEST_F(ShellTest, StartCommandLineSaysWhyNothingStarted) {
    ::setenv("PATH", m_bin.c_str(), 1);
    WriteFile("drive_c/App/Setup.exe", "MZ");
    WriteFile("drive_c/App/Data.unknown", "x");
    struct Case {
        const char* command;
        UINT result;
        const char* failure;
    };
    const Case cases[] = {
        {"C:\\App\\Setup.exe /S", ERROR_BAD_FORMAT,
         "cannot start C:\\App\\Setup.exe: it is a Windows program and wine is not installed"},
        {"C:\\App\\Data.unknown", ERROR_BAD_FORMAT,
         "cannot open C:\\App\\Data.unknown: no application opens files of its kind"},
        {"C:\\App\\Missing.exe", ERROR_FILE_NOT_FOUND,
         "cannot start C:\\App\\Missing.exe: it does not exist"},
        {"Q:\\Unmapped.exe", ERROR_PATH_NOT_FOUND,
         "cannot start Q:\\Unmapped.exe: it lies on a drive that is not mapped"},
    };
    for (const auto& c : cases) {
        aqx::StartOutcome outcome = aqx::StartCommandLine(c.command);
        EXPECT_EQ(outcome.result, c.result) << c.command;
        EXPECT_EQ(outcome.failure, c.failure) << c.command;
    }
}

// Children of this process, reaped or not.
int CountChildren() {
    int count = 0;
    // If /proc cannot be opened, the loop does not run and the count is zero.
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        // Only entries whose names start with a digit are processes.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The command name sits in parentheses and may itself contain blanks or ')', so parsing
        // starts after the last ')'. For "12 (a b) S 7 …", close+2 points at "S 7", giving state S
        // and parent 7.
        std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        // A child whose exit has not been collected still has a stat entry, so it is counted here.
        count += parent == ::getpid();
    }
    if (proc)
        ::closedir(proc);
    return count;
}

TEST_F(ShellTest, StartedProgramsLeaveNoZombies) {
    WriteArgumentRecorder("drive_c/Quick");
    // Three fast starts; each must report success.
    for (int run = 0; run < 3; ++run)
        ASSERT_GT(WinExec("C:\\Quick", kShowNormal), 31u);
    WaitForArguments("Quick");
    // Children are given up to 10 seconds, checked every 20 ms, to exit and be collected before
    // the final count.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CountChildren() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(CountChildren(), 0);
}

TEST(SoundTest, MissingFilesPlayNothing) {
    // Both a missing file and a null name return false.
    EXPECT_FALSE(sndPlaySoundA("/no/such/sound.wav", SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(sndPlaySoundA(nullptr, SND_ASYNC));
}

}  // namespace
