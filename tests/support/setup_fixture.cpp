/*
 * Supports installer tests on top of DesktopTest. SetUp adds the drive_c folders, a dist folder
 * holding a copy of the setup binary, and a tmp folder. A test packs archives from src/ into dist
 * with the aqx tool, runs the installer unattended through RunSetup with TMPDIR inside the test
 * folder, and captures folder trees with Take for Differences to compare. Journals and Leftovers
 * list the transaction files and the ".aqx-" entries left behind.
 */
#include "tests/support/setup_fixture.h"

#include <filesystem>

namespace aqx::test {

namespace fs = std::filesystem;

std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::string text;
    // Additions and changes are marked first, removals last: before {a, b} and after {a changed,
    // c} give the marks " ~a", " +c" and " -b".
    for (const auto& [name, content] : after) {
        auto found = before.find(name);
        if (found == before.end())
            text += " +" + name;
        else if (found->second != content)
            text += " ~" + name;
    }
    for (const auto& [name, content] : before)
        if (!after.count(name))
            text += " -" + name;
    return text;
}

// A linear congruential sequence makes the text; the same seed always gives the same string, and
// each character is one of 90 printable ones from ' ' to 'y'.
std::string Varied(std::size_t size, unsigned seed) {
    std::string text(size, ' ');
    std::uint32_t state = seed;
    for (char& ch : text) {
        state = state * 1103515245u + 12345u;
        // The higher bits of the state are used, as the low bits of this kind of generator repeat
        // with short periods.
        ch = static_cast<char>(' ' + (state >> 16) % 90);
    }
    return text;
}

void SetupRunTest::SetUp() {
    DesktopTest::SetUp();
    // Drive C: always has these (the platform makes them on first use).
    for (const char* folder : {"drive_c/Program Files", "drive_c/WINDOWS/SYSTEM32"})
        fs::create_directories(Host(folder));
    m_dist = Host("dist");
    fs::create_directories(m_dist);
    fs::create_directories(Host("tmp"));
    // The installer reads its distribution from the folder it stands in.
    fs::copy_file(ToolPath("setup"), m_dist + "/setup");
}

void SetupRunTest::Pack(const std::string& archive, const std::string& codec,
                        const std::string& folder) {
    ProcessResult packed = RunProcess(
        ToolPath("aqx"),
        {"create", "-m", codec, "-C", Host("src/" + folder), m_dist + "/" + archive, "."});
    // ASSERT returns only from Pack, so a failed pack marks the test failed but the caller keeps
    // running.
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
}

ProcessResult SetupRunTest::RunSetup(std::vector<std::string> arguments,
                                     std::vector<std::string> environment) {
    // --unattended always comes before the caller's arguments.
    arguments.insert(arguments.begin(), "--unattended");
    environment.push_back("TMPDIR=" + Host("tmp"));
    return RunProcess(m_dist + "/setup", arguments, environment);
}

bool SetupRunTest::Exists(const std::string& relative) const {
    // symlink_status makes a dangling symlink count as present.
    return fs::exists(fs::symlink_status(Host(relative)));
}

// A missing root gives an empty snapshot. Keys are paths relative to the root; symlinks are
// recorded by their target and not followed, folders as "<folder>", and files by their content.
Snapshot SetupRunTest::Take(const std::string& relative) const {
    Snapshot snapshot;
    fs::path root = Host(relative);
    if (!fs::exists(fs::symlink_status(root)))
        return snapshot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink()) {
            snapshot[name] = "->" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            snapshot[name] = "<folder>";
        } else {
            snapshot[name] = ReadFile(relative + "/" + name);
        }
    }
    return snapshot;
}

std::vector<std::string> SetupRunTest::Journals() const {
    std::vector<std::string> found;
    std::string folder = m_dataHome + "/aqx/transactions";
    // With no transactions folder the list is empty.
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
    return found;
}

std::vector<std::string> SetupRunTest::Leftovers(const std::string& relative) const {
    std::vector<std::string> found;
    for (const auto& [name, content] : Take(relative))
        if (fs::path(name).filename().string().rfind(".aqx-", 0) == 0)
            found.push_back(name);
    return found;
}

}  // namespace aqx::test
