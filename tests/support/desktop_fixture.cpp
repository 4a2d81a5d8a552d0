/*
 * Builds a private freedesktop environment inside each test's folder. SetUp records the current
 * value or absence of every variable in kVariables, creates the XDG data, config and system
 * folders plus bin and out, and points the environment at them. TearDown puts each variable back
 * before the folder fixture ends. A test calls Associate to register an extension, MIME type and
 * desktop entry, runs the code under test, and then reads what a recorder script received through
 * WaitForArguments, which polls out/ for the file the script renames into place.
 */
#include "tests/support/desktop_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace aqx::test {
namespace {

// SetUp changes every variable listed here and TearDown restores only these, so a variable changed
// elsewhere in SetUp but missing from this list keeps the test's value for later tests.
constexpr const char* kVariables[] = {"XDG_DATA_HOME",   "XDG_CONFIG_HOME",     "XDG_DATA_DIRS",
                                      "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "PATH",
                                      "AQX_TEST_OUTPUT"};

}  // namespace

void DesktopTest::SetUp() {
    TempFolderTest::SetUp();
    // The old values are saved before any setenv below, so TearDown gets back what the process had
    // before this test.
    for (const char* variable : kVariables) {
        if (const char* value = std::getenv(variable)) {
            m_saved.emplace_back(variable, value);
        } else {
            m_unset.emplace_back(variable);
        }
    }
    // The mime subfolder is created with the others because Associate appends to mime/globs2
    // through a plain ofstream, which does not create folders.
    m_dataHome = Host("xdg/data");
    m_configHome = Host("xdg/config");
    m_systemData = Host("xdg/system");
    m_bin = Host("bin");
    for (const auto& folder :
         {m_dataHome + "/mime", m_configHome, m_systemData, m_bin, Host("out")})
        std::filesystem::create_directories(folder);
    ::setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", m_systemData.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", Host("xdg/etc").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // The recorder scripts need a shell and the basic tools, nothing else from the host.
    ::setenv("PATH", (m_bin + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("AQX_TEST_OUTPUT", Host("out").c_str(), 1);
    // Every test starts with this script in bin, which is first on PATH, so an Exec naming
    // aqx-test-viewer runs the recorder.
    WriteArgumentRecorder("bin/aqx-test-viewer");
}

void DesktopTest::TearDown() {
    // Saved variables get their old values back, and ones that were absent are removed again, all
    // before the folder fixture tears down.
    for (const auto& [variable, value] : m_saved)
        ::setenv(variable.c_str(), value.c_str(), 1);
    for (const auto& variable : m_unset)
        ::unsetenv(variable.c_str());
    TempFolderTest::TearDown();
}

// The script fills a file named with its process id ($$) and then moves it onto the .args name.
// WaitForArguments checks only that the file exists, so it never reads a half-written list, and
// each run replaces the previous one.
std::string DesktopTest::WriteArgumentRecorder(const std::string& relative) const {
    std::string path = WriteFile(relative,
                                 "#!/bin/sh\n"
                                 "out=\"$AQX_TEST_OUTPUT/$(basename \"$0\").args\"\n"
                                 "part=\"$out.$$\"\n"
                                 ": > \"$part\"\n"
                                 "for argument in \"$@\"; do\n"
                                 "  printf '%s\\n' \"$argument\" >> \"$part\"\n"
                                 "done\n"
                                 "mv \"$part\" \"$out\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::string> DesktopTest::WaitForArguments(const std::string& programName) const {
    std::string path = Host("out/" + programName + ".args");
    // Polling every 20 ms against a ten-second deadline makes at most about 500 checks before the
    // test is failed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << programName << " did not run";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(path);
    std::vector<std::string> arguments;
    // Arguments are split back on newlines, so one argument that contains a newline comes back as
    // several entries.
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    return arguments;
}

// Each call appends, for example extension aqxdoc with type application/x-aqx adds the globs2 line
// "50:application/x-aqx:*.aqxdoc", and mimeapps.list gets a fresh [Default Applications] header
// with its one line.
void DesktopTest::Associate(const std::string& extension, const std::string& mimeType,
                            const std::string& id, const std::string& exec) const {
    std::ofstream(m_dataHome + "/mime/globs2", std::ios::app)
        << "50:" << mimeType << ":*." << extension << "\n";
    WriteFile("xdg/data/applications/" + id,
              "[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=" + exec + "\n");
    std::ofstream(m_configHome + "/mimeapps.list", std::ios::app) << "[Default Applications]\n"
                                                                  << mimeType << "=" << id << "\n";
}

}  // namespace aqx::test
