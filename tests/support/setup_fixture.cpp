#include "tests/support/setup_fixture.h"

#include <filesystem>

namespace aqx::test {

namespace fs = std::filesystem;

void SetupRunTest::SetUp() {
    DesktopTest::SetUp();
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
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
}

ProcessResult SetupRunTest::RunSetup(std::vector<std::string> arguments,
                                     std::vector<std::string> environment) {
    arguments.insert(arguments.begin(), "--unattended");
    environment.push_back("TMPDIR=" + Host("tmp"));
    return RunProcess(m_dist + "/setup", arguments, environment);
}

bool SetupRunTest::Exists(const std::string& relative) const {
    return fs::exists(fs::symlink_status(Host(relative)));
}

}  // namespace aqx::test
