// A fresh, empty folder for each test, with drive C: mapped inside it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace aqx::test {

// Creates <tmp>/aqx-test-XXXXXX, maps C: to its "drive_c" subfolder and $XDG_DATA_HOME to its
// "xdg-data" (where installations keep journals and manifests), makes it the current folder,
// and removes it all afterwards.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of a name inside the folder.
    std::string Host(const std::string& relative) const { return m_root + "/" + relative; }
    // Writes a file (creating its folders) and returns its host path.
    std::string WriteFile(const std::string& relative, const std::string& contents) const;
    std::string ReadFile(const std::string& relative) const;

    std::string m_root;    // host path of the folder
    std::string m_driveC;  // host path of C:\ (m_root + "/drive_c")

  private:
    std::string m_previousFolder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_previousVariables;
};

}  // namespace aqx::test
