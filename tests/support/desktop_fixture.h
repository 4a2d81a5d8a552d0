// A private freedesktop environment for each test: XDG folders, PATH and a MIME database of
// its own inside the test's folder, so associations and menus never touch the user's.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace aqx::test {

class DesktopTest : public TempFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes an executable script at a host path relative to the test folder that records
    // its arguments, one a line, in "out/<its file name>.args".
    std::string WriteArgumentRecorder(const std::string& relative) const;

    // The recorded arguments of the program of that file name, waited for up to ten
    // seconds; empty, and the test failed, when the program did not run.
    std::vector<std::string> WaitForArguments(const std::string& programName) const;

    // Associates extension ("aqxdoc") with mimeType and that with the desktop entry id, whose
    // Exec is exec (the viewer script "aqx-test-viewer" is on the PATH).
    void Associate(const std::string& extension, const std::string& mimeType, const std::string& id,
                   const std::string& exec) const;

    std::string m_dataHome;    // $XDG_DATA_HOME
    std::string m_configHome;  // $XDG_CONFIG_HOME
    std::string m_systemData;  // the one folder of $XDG_DATA_DIRS
    std::string m_bin;         // first on $PATH; holds aqx-test-viewer

  private:
    std::vector<std::pair<std::string, std::string>> m_saved;  // variable, old value
    std::vector<std::string> m_unset;
};

}  // namespace aqx::test
