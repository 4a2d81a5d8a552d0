#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace aqx::test {

void TempFolderTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "aqx-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_driveC = m_root + "/drive_c";
    std::filesystem::create_directories(m_driveC);
    if (const char* drive = std::getenv("AQX_DRIVE_C")) {
        m_hadDrive = true;
        m_previousDrive = drive;
    }
    ::setenv("AQX_DRIVE_C", m_driveC.c_str(), 1);
    m_previousFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(m_root);
}

void TempFolderTest::TearDown() {
    std::filesystem::current_path(m_previousFolder);
    if (m_hadDrive) {
        ::setenv("AQX_DRIVE_C", m_previousDrive.c_str(), 1);
    } else {
        ::unsetenv("AQX_DRIVE_C");
    }
    std::error_code ignored;
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_root, ignored);
}

std::string TempFolderTest::WriteFile(const std::string& relative,
                                      const std::string& contents) const {
    std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
}

std::string TempFolderTest::ReadFile(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace aqx::test
