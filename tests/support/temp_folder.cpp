/*
 * Gives each test its own scratch folder and points the installer's environment at it. SetUp
 * creates a uniquely named folder under the system temp folder, makes drive_c inside it, records
 * and then overrides AQX_DRIVE_C and XDG_DATA_HOME, and changes into the folder. TearDown undoes
 * those steps in reverse and deletes the tree. WriteFile and ReadFile resolve names through Host,
 * so they work from m_root whatever the current folder is.
 */
#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace aqx::test {

void TempFolderTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "aqx-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern's own buffer, so pattern then holds the created path;
    // if this fails, the assertion returns before m_root is set.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_driveC = m_root + "/drive_c";
    std::filesystem::create_directories(m_driveC);
    // The drive, and the data folder where installations keep their journals and manifests.
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"AQX_DRIVE_C", m_driveC},
                                      {"XDG_DATA_HOME", m_root + "/xdg-data"}}) {
        const char* previous = std::getenv(name);
        // An unset variable is kept as nullopt so that TearDown unsets it rather than setting it
        // to an empty value.
        m_previousVariables.emplace_back(
            name, previous ? std::optional<std::string>(previous) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    m_previousFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(m_root);
}

void TempFolderTest::TearDown() {
    // Leaves the folder before deleting it, so the process is not left in a removed current
    // folder.
    std::filesystem::current_path(m_previousFolder);
    for (const auto& [name, value] : m_previousVariables) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    m_previousVariables.clear();
    std::error_code ignored;
    // Gives the owner full rights on the root again so that remove_all can enter it; errors are
    // ignored so teardown never throws.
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
