// What setup leaves registered, and what it takes away again: the installed remover,
// upgrades, repairs, files shared between products and a removal killed halfway. Each case
// checks the disk (drive C: and the XDG folders), not only the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::Differences;
using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::Snapshot;

class SetupUninstallTest : public aqx::test::SetupRunTest {
  protected:
    // An installation of product name: src/<folder> packed as Setup.aqx (and src/<system>
    // as System.aqx when given), with the script's other sections after [General].
    void Install(const std::string& name, const std::string& folder,
                 const std::string& sections = "", const std::string& system = "") {
        Pack("Setup.aqx", "lzss", folder);
        fs::remove(m_dist + "/System.aqx");
        if (!system.empty())
            Pack("System.aqx", "huff", system);
        Script("[General]\nName=" + name + "\nDestination=C:\\" + name + "\n" + sections);
        ProcessResult run = RunSetup({"--no-run"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    // setup --uninstall with the arguments, run by the program given (the distribution's
    // setup by default).
    ProcessResult Uninstall(std::vector<std::string> arguments, std::string program = "") {
        arguments.insert(arguments.begin(), "--unattended");
        return RunProcess(program.empty() ? m_dist + "/setup" : program, arguments,
                          {"TMPDIR=" + Host("tmp")});
    }
    // The XDG files: the menus and what setup keeps of its own, but not the folders, which
    // stay as a desktop leaves them.
    Snapshot DesktopFiles() const {
        Snapshot files;
        for (const char* folder : {"xdg/data", "xdg/config"})
            for (const auto& [name, content] : Take(folder))
                if (content != "<folder>")
                    files[std::string(folder) + "/" + name] = content;
        return files;
    }
    std::size_t Registrations() const { return Take("xdg/data/aqx/installed").size(); }
};

// The remover an installation leaves behind takes it all away but what the user made or
// changed; drive C: and the menus are as they were before.
TEST_F(SetupUninstallTest, TheInstalledRemoverPutsTheMachineBack) {
    WriteFile("drive_c/WINDOWS/Win.ini", "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
    WriteFile("src/app/App.txt", "the application");
    WriteFile("src/app/Changed.txt", "as installed");
    WriteFile("src/app/Docs/Guide.txt", "the guide");
    WriteFile("src/app/Tool.sh", "#!/bin/sh\n");
    fs::copy_file(std::string(AQX_SOURCE_DIR) + "/res/setup.ico", Host("src/app/Tool.ico"));
    WriteFile("src/sys/Acme.dll", "a library");
    Snapshot drive = Take("drive_c"), desktop = DesktopFiles();
    Install(
        "Acme", "app",
        "[Ini]\n1=$(Windows)\\\tWin.ini\tExtensions\ttxt\t$(Destination)\\App.txt\n"
        "2=$(Windows)\\\tAcme.ini\tPaths\tHome\t$(Destination)\n"
        "[Group]\nGroup=Acme Tools\n1=Tool\t$(Destination)\\Tool.sh\t$(Destination)\\Tool.ico\t0\n",
        "sys");
    ASSERT_TRUE(Exists("drive_c/WINDOWS/SYSTEM32/Acme.dll"));
    struct stat info {};
    ASSERT_EQ(::stat(Host("drive_c/Acme/uninstall").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    bool listed = false, icon = false;
    for (const auto& [name, content] : DesktopFiles()) {
        icon = icon || name.ends_with(".png");
        listed =
            listed || (content.find("Name=Uninstall Acme\n") != std::string::npos &&
                       content.find("Exec=" + Host("drive_c/Acme/uninstall")) != std::string::npos);
    }
    EXPECT_TRUE(listed) << "no menu item starts the remover";
    EXPECT_TRUE(icon) << "the item's icon was not made a picture";

    WriteFile("drive_c/Acme/Changed.txt", "changed by the user");
    WriteFile("drive_c/Acme/Mine.txt", "the user's own");
    ProcessResult removal = Uninstall({}, Host("drive_c/Acme/uninstall"));
    EXPECT_EQ(removal.exitCode, 1) << removal.out << removal.err;
    EXPECT_NE(removal.err.find("Changed.txt was changed since it was installed"), std::string::npos)
        << removal.err;
    EXPECT_EQ(Differences({{"Changed.txt", "changed by the user"}, {"Mine.txt", "the user's own"}},
                          Take("drive_c/Acme")),
              "");
    Snapshot after = Take("drive_c");
    for (auto it = after.begin(); it != after.end();)
        it = it->first.starts_with("Acme") ? after.erase(it) : std::next(it);
    EXPECT_EQ(Differences(drive, after), "");
    EXPECT_EQ(Differences(desktop, DesktopFiles()), "");
    EXPECT_TRUE(Journals().empty());

    // Forced, the changed file goes too; the user's own stays. The remover started through a
    // link of another name is still the remover.
    Install("Acme", "app");
    WriteFile("drive_c/Acme/Changed.txt", "changed again");
    fs::create_symlink(Host("drive_c/Acme/uninstall"), Host("remove-acme"));
    ProcessResult forced = Uninstall({"--force"}, Host("remove-acme"));
    EXPECT_EQ(forced.exitCode, 0) << forced.out << forced.err;
    EXPECT_EQ(Differences({{"Mine.txt", "the user's own"}}, Take("drive_c/Acme")), "");
    EXPECT_EQ(Registrations(), 0u);
}

// A second version at the same place replaces the first: its files stay (new), the files
// only the first had go, but for one the user changed; one registration remains.
TEST_F(SetupUninstallTest, AnUpgradeLeavesOnlyTheNewVersion) {
    WriteFile("src/v1/A.txt", "A one");
    WriteFile("src/v1/B.txt", "B one");
    WriteFile("src/v1/Edited.txt", "as installed");
    WriteFile("src/v1/Old/O.txt", "old");
    WriteFile("src/v2/B.txt", "B two");
    WriteFile("src/v2/C.txt", "C two");
    WriteFile("src/v1/Old.sh", "#!/bin/sh\n");
    WriteFile("src/v2/New.sh", "#!/bin/sh\n");
    Install("Acme", "v1",
            "[Ini]\n1=$(Windows)\\\tAcme.ini\tPaths\tVersion\tone\n"
            "[Group]\nGroup=Acme\n1=Old Tool\t$(Destination)\\Old.sh\t\t0\n");
    WriteFile("drive_c/Acme/Edited.txt", "edited");
    Install("Acme", "v2",
            "[Ini]\n1=$(Windows)\\\tAcme.ini\tPaths\tVersion\ttwo\n"
            "[Group]\nGroup=Acme\n1=New Tool\t$(Destination)\\New.sh\t\t0\n");
    std::string entries;
    for (const auto& [name, content] : DesktopFiles())
        if (name.ends_with(".desktop"))
            entries +=
                content.substr(content.find("Name="),
                               content.find('\n', content.find("Name=")) - content.find("Name=")) +
                ";";
    EXPECT_EQ(entries, "Name=New Tool;Name=Uninstall Acme;");

    Snapshot expected{{"B.txt", "B two"},
                      {"C.txt", "C two"},
                      {"Edited.txt", "edited"},
                      {"New.sh", "#!/bin/sh\n"},
                      {"uninstall", ReadFile("dist/setup")}};
    EXPECT_EQ(Differences(expected, Take("drive_c/Acme")), "");
    EXPECT_EQ(Registrations(), 1u);
    ProcessResult list =
        RunProcess(m_dist + "/setup", {"--list-installed"}, {"TMPDIR=" + Host("tmp")});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("Acme  C:\\Acme (" + Host("drive_c/Acme") + ")"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("  5 files\n"), std::string::npos) << list.out;

    // Removed, both versions' INI values are undone and the edited file is still listed.
    ProcessResult removal = Uninstall({"--uninstall"});
    EXPECT_EQ(removal.exitCode, 1) << removal.out << removal.err;
    EXPECT_NE(removal.err.find("Edited.txt was changed since"), std::string::npos) << removal.err;
    EXPECT_FALSE(Exists("drive_c/WINDOWS/Acme.ini"));
    EXPECT_EQ(Differences({{"Edited.txt", "edited"}}, Take("drive_c/Acme")), "");
}

// An INI key someone changed since the installation is left as it is, and told.
TEST_F(SetupUninstallTest, AKeyChangedSinceStaysAndIsTold) {
    WriteFile("src/a/A.txt", "a");
    Install("Acme", "a", "[Ini]\n1=$(Windows)\\\tWin.ini\tAcme\tHome\t$(Destination)\n");
    WriteFile("drive_c/WINDOWS/Win.ini", "[Acme]\r\nHome=D:\\Elsewhere\r\n");
    ProcessResult removal = Uninstall({"--uninstall"});
    EXPECT_EQ(removal.exitCode, 1) << removal.out << removal.err;
    EXPECT_NE(removal.err.find("[Acme] Home in " + Host("drive_c/WINDOWS/Win.ini") +
                               " was changed since; it is left as it is"),
              std::string::npos)
        << removal.err;
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/Win.ini"), "[Acme]\r\nHome=D:\\Elsewhere\r\n");
    EXPECT_FALSE(Exists("drive_c/Acme"));
    EXPECT_EQ(Registrations(), 0u);
}

// A repair puts back what is missing or changed and leaves every other file as it is.
TEST_F(SetupUninstallTest, ARepairRestoresOnlyWhatIsMissingOrChanged) {
    WriteFile("src/app/Kept.txt", "kept");
    WriteFile("src/app/Lost.txt", "lost");
    WriteFile("src/app/Damaged.txt", "damaged");
    Install("Acme", "app");
    struct stat before {};
    ASSERT_EQ(::stat(Host("drive_c/Acme/Kept.txt").c_str(), &before), 0);
    fs::remove(Host("drive_c/Acme/Lost.txt"));
    WriteFile("drive_c/Acme/Damaged.txt", "garbage");
    WriteFile("drive_c/Acme/Mine.txt", "the user's own");

    ProcessResult repair = RunSetup({"--repair"});
    ASSERT_EQ(repair.exitCode, 0) << repair.out << repair.err;
    EXPECT_NE(repair.out.find("repaired in C:\\Acme"), std::string::npos) << repair.out;
    EXPECT_EQ(ReadFile("drive_c/Acme/Lost.txt"), "lost");
    EXPECT_EQ(ReadFile("drive_c/Acme/Damaged.txt"), "damaged");
    EXPECT_EQ(ReadFile("drive_c/Acme/Mine.txt"), "the user's own");
    struct stat after {};
    ASSERT_EQ(::stat(Host("drive_c/Acme/Kept.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an intact file was written again";
    EXPECT_EQ(Registrations(), 1u);

    // Nothing to repair where nothing is registered.
    fs::remove_all(Host("xdg/data/aqx/installed"));
    ProcessResult none = RunSetup({"--repair"});
    EXPECT_EQ(none.exitCode, 1) << none.out << none.err;
    EXPECT_NE(none.err.find("Acme is not registered"), std::string::npos) << none.err;
}

// A library two products install stays until the last of them is removed.
TEST_F(SetupUninstallTest, ASharedSystemFileStaysUntilTheLastProductGoes) {
    WriteFile("src/a/A.txt", "a");
    WriteFile("src/b/B.txt", "b");
    WriteFile("src/sys/Shared.dll", "shared");
    Install("Alpha", "a", "", "sys");
    Install("Beta", "b", "", "sys");
    ASSERT_EQ(Registrations(), 2u);

    ProcessResult first = Uninstall({"--uninstall=C:\\Alpha"});
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("Shared.dll stays: Beta uses it too"), std::string::npos) << first.out;
    EXPECT_FALSE(Exists("drive_c/Alpha"));
    EXPECT_EQ(ReadFile("drive_c/WINDOWS/SYSTEM32/Shared.dll"), "shared");

    ProcessResult second = Uninstall({"--uninstall=" + Host("drive_c/Beta")});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_FALSE(Exists("drive_c/Beta"));
    EXPECT_FALSE(Exists("drive_c/WINDOWS/SYSTEM32/Shared.dll"));
    EXPECT_EQ(Registrations(), 0u);
}

// Files the user removed already, their folder and all, are not missed, and no folder is
// made again.
TEST_F(SetupUninstallTest, WhatTheUserRemovedAlreadyIsNotMissed) {
    WriteFile("src/a/A.txt", "a");
    WriteFile("src/sys/Alpha.dll", "library");
    Install("Alpha", "a", "[Ini]\n1=$(Windows)\\\tAlpha.ini\tPaths\tHome\t$(Destination)\n", "sys");
    fs::remove_all(Host("drive_c/Alpha"));
    fs::remove(Host("drive_c/WINDOWS/Alpha.ini"));
    ProcessResult removal = Uninstall({"--uninstall=C:\\Alpha"});
    EXPECT_EQ(removal.exitCode, 0) << removal.out << removal.err;
    EXPECT_FALSE(Exists("drive_c/Alpha"));
    EXPECT_FALSE(Exists("drive_c/WINDOWS/SYSTEM32/Alpha.dll"));
    EXPECT_FALSE(Exists("drive_c/WINDOWS/Alpha.ini"));
    EXPECT_EQ(Registrations(), 0u);
}

// Which installation is meant must be clear, and a removal nobody confirmed does nothing.
TEST_F(SetupUninstallTest, TheInstallationMeantMustBeClear) {
    WriteFile("src/a/A.txt", "a");
    Install("Alpha", "a");
    Script("[General]\nName=Alpha\nDestination=C:\\Second\n");
    ASSERT_EQ(RunSetup({"--no-run"}).exitCode, 0);
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* said;
    };
    for (const Case& c : {
             Case{"two of the product", {"--uninstall"}, 2, "More than one installation of Alpha"},
             Case{"a folder with none", {"--uninstall=C:\\Nothing"}, 1, "No installation is"},
             Case{"--force alone", {"--force"}, 2, "--force goes with --uninstall"},
             Case{"two things at once", {"--uninstall", "--repair"}, 2, "go alone"},
         }) {
        ProcessResult run = Uninstall(c.arguments);
        EXPECT_EQ(run.exitCode, c.status) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << "\n" << run.err;
    }
    fs::remove(m_dist + "/Setup.ini");
    ProcessResult unnamed = Uninstall({"--uninstall"});
    EXPECT_EQ(unnamed.exitCode, 2) << unnamed.out << unnamed.err;
    EXPECT_NE(unnamed.err.find("no Setup.ini beside setup"), std::string::npos) << unnamed.err;
    // Without --unattended, no display and no terminal: nobody to ask, nothing removed.
    ProcessResult unasked = RunProcess(m_dist + "/setup", {"--uninstall=C:\\Second"},
                                       {"TMPDIR=" + Host("tmp"), "DISPLAY="});
    EXPECT_EQ(unasked.exitCode, 2) << unasked.out << unasked.err;
    EXPECT_TRUE(Exists("drive_c/Second/A.txt"));
    EXPECT_EQ(Registrations(), 2u);
}

// On a terminal without a display, the question is asked there: "n" keeps everything, "y"
// removes it.
TEST_F(SetupUninstallTest, OnATerminalItAsksThere) {
    WriteFile("src/a/A.txt", "a");
    Install("Acme", "a");
    for (const char* answer : {"n", "y"}) {
        // script(1) gives setup a terminal of its own and passes the answer on to it.
        std::string command = m_dist + "/setup --uninstall=" + Host("drive_c/Acme");
        ProcessResult run = RunProcess(
            "/bin/sh",
            {"-c", "echo " + std::string(answer) + " | script -qec '" + command + "' /dev/null"},
            {"TMPDIR=" + Host("tmp"), "DISPLAY="});
        EXPECT_NE(run.out.find("Remove Acme from C:\\Acme"), std::string::npos) << run.out;
        EXPECT_EQ(run.exitCode, *answer == 'y' ? 0 : 1) << answer << "\n" << run.out;
        EXPECT_EQ(Exists("drive_c/Acme/A.txt"), *answer == 'n') << answer;
    }
}

// Stopped halfway through moving the files aside (strace sends the signal at its 60th
// rename), a removal leaves the installation whole: by a signal it puts everything back
// itself; killed, it leaves its journal and the next run does. Then it removes it whole.
TEST_F(SetupUninstallTest, AStoppedRemovalLeavesTheInstallationWhole) {
    for (int k = 0; k < 200; ++k)
        WriteFile("src/app/File" + std::to_string(k) + ".txt", "file " + std::to_string(k));
    Install("Acme", "app", "[Ini]\n1=$(Windows)\\\tAcme.ini\tPaths\tHome\t$(Destination)\n");
    Snapshot installed = Take("drive_c"), desktop = DesktopFiles();
    for (const char* signal : {"SIGTERM", "SIGKILL"}) {
        ProcessResult stopped = RunProcess(
            "/usr/bin/strace",
            {"-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
             "inject=rename,renameat,renameat2:signal=" + std::string(signal) + ":when=60",
             m_dist + "/setup", "--uninstall", "--unattended"},
            {"TMPDIR=" + Host("tmp")});
        if (std::string(signal) == "SIGKILL") {
            ASSERT_EQ(Journals().size(), 1u) << stopped.out << stopped.err;
            ASSERT_FALSE(Leftovers("drive_c/Acme").empty()) << "not killed halfway";
            ProcessResult recovered =
                RunProcess(m_dist + "/setup", {"--recover"}, {"TMPDIR=" + Host("tmp")});
            EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
            EXPECT_NE(recovered.err.find("rolled back the removal of Acme"), std::string::npos)
                << recovered.err;
        } else {
            EXPECT_NE(stopped.err.find("Acme was not removed: interrupted by signal 15"),
                      std::string::npos)
                << stopped.err;
        }
        EXPECT_EQ(Differences(installed, Take("drive_c")), "") << signal;
        EXPECT_EQ(Differences(desktop, DesktopFiles()), "") << signal;
        EXPECT_TRUE(Journals().empty()) << signal;
    }

    ProcessResult again = Uninstall({"--uninstall"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_FALSE(Exists("drive_c/Acme"));
    EXPECT_FALSE(Exists("drive_c/WINDOWS/Acme.ini"));
    EXPECT_EQ(Registrations(), 0u);
    EXPECT_TRUE(Journals().empty());
}

}  // namespace
