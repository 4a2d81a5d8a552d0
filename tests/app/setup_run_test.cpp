// The real setup program starting what it installed ("Run") and making its menu entries, each
// file started the way what it is asks: native programs themselves, Windows programs through
// wine, documents with their application (in a terminal when that needs one). Every program
// that should run is a recorder of its arguments, so the tests see exactly what ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/core/process.h"
#include "platform/desktop/desktop_entry.h"
#include "tests/support/pictures.h"
#include "tests/support/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using Arguments = std::vector<std::string>;

// A distribution whose tree holds a program of each kind and documents of three types, on a
// PATH of the test's own: the recorders, and of the host only the tools they use, so that a
// wine, xdg-open or terminal emulator of the machine never stands in for a missing one.
class SetupStartTest : public aqx::test::SetupRunTest {
  protected:
    void SetUp() override {
        SetupRunTest::SetUp();
        fs::create_directories(Host("tools"));
        for (const char* tool : {"basename", "mv"}) {
            auto found = aqx::FindProgram(tool);
            ASSERT_TRUE(found) << tool;
            fs::create_symlink(*found, Host(std::string("tools/") + tool));
        }
        m_validator = aqx::FindProgram("desktop-file-validate").value_or("");
        ::setenv("PATH", (m_bin + ":" + Host("tools")).c_str(), 1);

        fs::create_directories(Host("dist/Payload"));
        fs::copy_file(AQX_ARGUMENT_RECORDER, Host("dist/Payload/tool"));
        WriteArgumentRecorder("dist/Payload/Tool.EXE");
        ::chmod(Host("dist/Payload/Tool.EXE").c_str(), 0644);  // setup makes it executable
        WriteFile("dist/Payload/Setup.exe", std::string("MZ\x90\0\3\0\0\0", 8) + "PE image");
        WriteFile("dist/Payload/Data.ini", "[Data]\n");
        WriteFile("dist/Payload/Readme.aqxdoc", "read me");
        WriteFile("dist/Payload/Notes.aqxtext", "notes");
        WriteFile("dist/Payload/Data.unknown", "data");
        WriteFile("dist/Payload/Notes.txt", "not a picture");
        fs::copy_file(std::string(AQX_SOURCE_DIR) + "/res/setup.ico", Host("dist/Payload/App.ico"));
        fs::copy_file(aqx::test::FixturePath("bmp8.bmp"), Host("dist/Payload/Logo.bmp"));

        Associate("aqxdoc", "application/x-aqx-doc", "aqx-test-viewer.desktop",
                  "aqx-test-viewer %f");
        WriteArgumentRecorder("bin/aqx-test-editor");
        Associate("aqxtext", "text/x-aqx-text", "aqx-test-editor.desktop", "aqx-test-editor %f");
        std::ofstream(m_dataHome + "/applications/aqx-test-editor.desktop", std::ios::app)
            << "Terminal=true\n";
    }

    // The recorders standing in for programs a machine may or may not have.
    void Install(const std::vector<std::string>& standIns) const {
        for (const auto& name : standIns)
            WriteArgumentRecorder("bin/" + name);
    }

    std::string Installed(const std::string& name) const { return Host("drive_c/App/" + name); }

    std::string m_validator;  // found on the host's PATH, before the test's own replaced it

    // The recorders that ran, waiting a little for late starters.
    std::vector<std::string> Ran() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host("out"))) {
            std::string name = entry.path().filename().string();
            if (name.ends_with(".args"))
                names.push_back(name.substr(0, name.size() - 5));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct RunCase {
    const char* name;
    const char* run;                    // the script's "Run"
    std::vector<std::string> standIns;  // recorders put on the PATH
    const char* program;                // the recorder that must run, or null
    Arguments arguments;                // what it must receive (host paths as "@name")
    const char* said;                   // what setup must say on stderr, or null
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupRunCommandTest : public SetupStartTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SetupRunCommandTest, StartsWhatTheFileIs) {
    const RunCase& c = GetParam();
    Install(c.standIns);
    Script(std::string("[General]\nDestination=C:\\App\nCopyMode=1\nRun=") + c.run +
           "\n[Copy]\nFrom=Payload\n");
    ProcessResult run = RunSetup({});
    // The installation is complete whatever becomes of the start.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("setup: installed into C:\\App"), std::string::npos) << run.out;

    if (c.said) {
        EXPECT_NE(run.err.find(std::string("setup: ") + c.said), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.err.find("cannot"), std::string::npos) << run.err;
    }
    if (!c.program) {
        EXPECT_EQ(Ran(), Arguments{});
        return;
    }
    Arguments expected;
    for (const auto& argument : c.arguments)
        expected.push_back(argument.starts_with("@") ? Installed(argument.substr(1)) : argument);
    EXPECT_EQ(WaitForArguments(c.program), expected);
    EXPECT_EQ(Ran(), Arguments{c.program});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SetupRunCommandTest,
    ::testing::Values(
        // Found whatever the case of its name; a switch arrives as written, a file as its
        // host path.
        RunCase{"ElfWithoutExtension",
                "$(Destination)\\TOOL /Config=ABC $(Destination)\\data.ini",
                {},
                "tool",
                {"/Config=ABC", "@Data.ini"},
                nullptr},
        RunCase{"ShellScriptNamedExe",
                "$(Destination)\\Tool.EXE /Mode=Fast",
                {},
                "Tool.EXE",
                {"/Mode=Fast"},
                nullptr},
        RunCase{"WindowsProgramWithWine",
                "$(Destination)\\Setup.exe /S",
                {"wine"},
                "wine",
                {"@Setup.exe", "/S"},
                nullptr},
        RunCase{"WindowsProgramWithoutWine",
                "$(Destination)\\Setup.exe /S",
                {},
                nullptr,
                {},
                "cannot start C:\\App\\Setup.exe: it is a Windows program and wine is not "
                "installed"},
        RunCase{"DocumentWithItsApplication",
                "$(Destination)\\README.aqxdoc",
                {},
                "aqx-test-viewer",
                {"@Readme.aqxdoc"},
                nullptr},
        RunCase{"TerminalApplicationInATerminal",
                "$(Destination)\\Notes.aqxtext",
                {"x-terminal-emulator"},
                "x-terminal-emulator",
                {"-e", "aqx-test-editor", "@Notes.aqxtext"},
                nullptr},
        RunCase{"TerminalApplicationWithoutATerminal",
                "$(Destination)\\Notes.aqxtext",
                {},
                nullptr,
                {},
                "cannot open C:\\App\\Notes.aqxtext: aqx-test-editor runs in a terminal and no "
                "terminal emulator (x-terminal-emulator) is installed; run it in one: "
                "aqx-test-editor "},
        RunCase{"DocumentNothingOpens",
                "$(Destination)\\Data.unknown",
                {},
                nullptr,
                {},
                "cannot open C:\\App\\Data.unknown: no application opens files of its kind"},
        RunCase{"MissingProgram",
                "$(Destination)\\Missing.exe /S",
                {"wine"},
                nullptr,
                {},
                "cannot start C:\\App\\Missing.exe: it does not exist"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The menu entries of a group with an item of each kind, started as a desktop starts them.
class SetupMenuTest : public SetupStartTest {
  protected:
    // The item entries of the installation, by name (but for the remover's, which every
    // installation adds).
    std::map<std::string, std::string> Entries() const {
        std::map<std::string, std::string> entries;
        for (const auto& file : fs::directory_iterator(m_dataHome + "/applications")) {
            std::string path = file.path().string();
            if (!file.path().filename().string().starts_with("aqx-acme"))
                continue;
            auto entry = aqx::ReadDesktopEntry(path);
            if (entry && !entry->Get("Name").starts_with("Uninstall "))
                entries[entry->Get("Name")] = path;
        }
        return entries;
    }

    // Runs an entry the way a desktop does: Exec split and its field codes expanded, in its
    // Path, inside the terminal emulator when it says Terminal=true.
    void Launch(const aqx::DesktopEntry& entry) const {
        auto command = aqx::ExpandExec(entry.Get("Exec"), {});
        ASSERT_TRUE(command) << entry.Get("Exec");
        if (entry.Get("Terminal") == "true")
            command->insert(command->begin(), {"x-terminal-emulator", "-e"});
        auto program = aqx::FindProgram(command->front());
        ASSERT_TRUE(program) << command->front();
        Arguments arguments(command->begin() + 1, command->end());
        fs::path folder = fs::current_path();
        if (!entry.Get("Path").empty())
            fs::current_path(entry.Get("Path"));
        ProcessResult run = RunProcess(*program, arguments);
        fs::current_path(folder);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }

    void ExpectValid(const std::string& path) const {
        ASSERT_FALSE(m_validator.empty())
            << "desktop-file-validate is missing (package desktop-file-utils)";
        ProcessResult run = RunProcess(m_validator, {path});
        EXPECT_EQ(run.exitCode, 0) << path << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    }
};

TEST_F(SetupMenuTest, EveryItemStartsWhatItNamesAndShowsAPicture) {
    Install({"wine", "xdg-open"});
    Script(
        "[General]\nDestination=C:\\App\nCopyMode=1\n[Copy]\nFrom=Payload\n"
        "[Group]\nGroup=Acme\n"
        "1=Tool\t$(Destination)\\tool /Config=ABC\t$(Destination)\\App.ico\t0\n"
        "2=Windows Tool\t$(Destination)\\Setup.exe /S\t$(Destination)\\Setup.exe\t0\n"
        "3=Read Me\t$(Destination)\\Readme.aqxdoc\t$(Destination)\\Notes.txt\t0\n"
        "4=Notes\t$(Destination)\\Notes.aqxtext\t\t0\n"
        "5=Data\t$(Destination)\\Data.unknown\t$(Destination)\\Logo.bmp\t0\n"
        "6=Tools, Utilities (\"Caf\xe9\")\t$(Destination)\\Tool.EXE\t\t0\n");
    ProcessResult run = RunSetup({"--no-run"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The terminal emulator is the desktop's, needed only when an entry starts.
    Install({"x-terminal-emulator"});

    struct Item {
        std::string name;
        const char* program;  // the recorder the entry starts
        Arguments arguments;  // host paths as "@name"
        const char* icon;     // a theme icon, or null for a picture made from the icon file
        const char* size;     // the picture's size folder
    };
    const Item items[] = {
        {"Tool", "tool", {"/Config=ABC"}, nullptr, "32x32"},
        {"Windows Tool", "wine", {"@Setup.exe", "/S"}, "application-x-executable", nullptr},
        {"Read Me", "aqx-test-viewer", {"@Readme.aqxdoc"}, "text-x-generic", nullptr},
        {"Notes",
         "x-terminal-emulator",
         {"-e", "aqx-test-editor", "@Notes.aqxtext"},
         "text-x-generic",
         nullptr},
        {"Data", "xdg-open", {"@Data.unknown"}, nullptr, "13x7"},
        // A title with the command language's own characters keeps them; Windows-1252
        // text becomes UTF-8.
        {"Tools, Utilities (\"Caf\xc3\xa9\")", "Tool.EXE", {}, "application-x-executable", nullptr},
    };
    auto entries = Entries();
    ASSERT_EQ(entries.size(), std::size(items));
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        ASSERT_EQ(entries.count(item.name), 1u);
        const std::string& path = entries[item.name];
        ExpectValid(path);
        auto entry = aqx::ReadDesktopEntry(path);
        ASSERT_TRUE(entry);
        std::string icon = entry->Get("Icon");
        EXPECT_FALSE(icon.ends_with(".txt")) << icon;
        if (item.icon) {
            EXPECT_EQ(icon, item.icon);
        } else {
            std::string id = fs::path(path).stem().string();
            EXPECT_EQ(icon, m_dataHome + "/icons/hicolor/" + item.size + "/apps/" + id + ".png");
            EXPECT_TRUE(aqx::test::ReadPng(icon)) << icon;
        }

        fs::remove_all(Host("out"));
        fs::create_directories(Host("out"));
        Launch(*entry);
        Arguments expected;
        for (const auto& argument : item.arguments)
            expected.push_back(argument.starts_with("@") ? Installed(argument.substr(1))
                                                         : argument);
        EXPECT_EQ(WaitForArguments(item.program), expected);
    }
    // The bitmap's picture has its pixels.
    auto logo = aqx::test::ReadPng(entries.count("Data")
                                       ? aqx::ReadDesktopEntry(entries["Data"])->Get("Icon")
                                       : std::string());
    auto reference = aqx::test::ReadPpm(aqx::test::FixturePath("bmp8.ppm"));
    ASSERT_TRUE(logo && reference);
    EXPECT_EQ(logo->pixels, reference->pixels);
}

TEST_F(SetupMenuTest, ATitleCannotCommandProgramManager) {
    // Another program's group, installed before.
    Script(
        "[General]\nDestination=C:\\Other\nCopyMode=1\n[Copy]\nFrom=Payload\n"
        "[Group]\nGroup=Other App\n1=Other Item\t$(Destination)\\tool\t\t0\n");
    ASSERT_EQ(RunSetup({"--no-run"}).exitCode, 0);
    std::map<std::string, std::string> before;
    for (const auto& file : fs::directory_iterator(m_dataHome + "/applications"))
        before[file.path().string()] = ReadFile(fs::relative(file.path(), m_root).string());
    ASSERT_EQ(before.size(), 4u);  // the item, the remover's and the two associated applications

    const std::string injection =
        "Help)][ShowGroup(Other App,1)][ReplaceItem(Other Item)][AddItem(/bin/touch x,Other Item";
    Script(
        "[General]\nDestination=C:\\App\nCopyMode=1\n[Copy]\nFrom=Payload\n[Group]\nGroup=Acme\n"
        "1=" +
        injection + "\t$(Destination)\\Tool.EXE\t\t0\n");
    ProcessResult run = RunSetup({"--no-run"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const auto& [path, contents] : before)
        EXPECT_EQ(ReadFile(fs::relative(path, m_root).string()), contents) << path;
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, injection);
    EXPECT_EQ(aqx::ExpandExec(aqx::ReadDesktopEntry(entries.begin()->second)->Get("Exec"), {}),
              Arguments{Installed("Tool.EXE")});
}

TEST_F(SetupMenuTest, AnItemThatCannotBeMadeRollsTheInstallationBack) {
    struct Case {
        const char* item;
        const char* said;
    };
    const Case cases[] = {
        // A control character cannot be carried by any command.
        {"Tool\x1b[2J\t$(Destination)\\tool\t\t0", "a field holds a control character"},
        // A program that is not there: the script names the wrong file.
        {"Tool\t$(Destination)\\Missing.exe /S\t\t0",
         "group item 2 (\"Tool\"): cannot start C:\\App\\Missing.exe: it does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Script(std::string("[General]\nDestination=C:\\App\nCopyMode=1\n[Copy]\nFrom=Payload\n"
                           "[Group]\nGroup=Acme\n1=Read Me\t$(Destination)\\Readme.aqxdoc\t"
                           "$(Destination)\\App.ico\t0\n2=") +
               c.item + "\n");
        ProcessResult run = RunSetup({"--no-run"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(Exists("drive_c/App"));
        EXPECT_TRUE(Entries().empty());
        EXPECT_FALSE(Exists("xdg/data/icons/hicolor/32x32/apps") &&
                     !fs::is_empty(Host("xdg/data/icons/hicolor/32x32/apps")));
        EXPECT_FALSE(Exists("xdg/data/desktop-directories") &&
                     !fs::is_empty(Host("xdg/data/desktop-directories")));
    }
}

TEST_F(SetupMenuTest, ItemsThisDesktopCannotStartAreLeftOut) {
    Script(
        "[General]\nDestination=C:\\App\nCopyMode=1\n[Copy]\nFrom=Payload\n"
        "[Group]\nGroup=Acme\n1=Windows Tool\t$(Destination)\\Setup.exe\t\t0\n"
        "2=Data\t$(Destination)\\Data.unknown\t\t0\n3=Tool\t$(Destination)\\tool\t\t0\n");
    ProcessResult run = RunSetup({"--no-run"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "Tool");
    auto logAt = run.out.find("setup: log: ");
    ASSERT_NE(logAt, std::string::npos) << run.out;
    std::string log = run.out.substr(logAt + 12, run.out.find('\n', logAt) - logAt - 12);
    std::ifstream logFile(log);
    std::string logText{std::istreambuf_iterator<char>(logFile), {}};
    EXPECT_NE(logText.find("\"Windows Tool\" is left out: cannot start C:\\App\\Setup.exe: it is "
                           "a Windows program and wine is not installed"),
              std::string::npos)
        << logText;
    EXPECT_NE(logText.find("\"Data\" is left out: cannot open C:\\App\\Data.unknown"),
              std::string::npos)
        << logText;
}

}  // namespace
