// The real setup program standing in a distribution folder of the test's own (dist/), with
// a desktop and a drive C: of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/desktop_fixture.h"
#include "tests/support/run_process.h"

namespace aqx::test {

class SetupRunTest : public DesktopTest {
  protected:
    void SetUp() override;

    // Packs the files under src/<folder> into the distribution's archive with a codec.
    void Pack(const std::string& archive, const std::string& codec, const std::string& folder);
    // setup --unattended with the arguments, its temporary folder inside the test's, and
    // the environment entries ("NAME=value") added.
    ProcessResult RunSetup(std::vector<std::string> arguments,
                           std::vector<std::string> environment = {});
    void Script(const std::string& text) { WriteFile("dist/Setup.ini", text); }
    bool Exists(const std::string& relative) const;

    std::string m_dist;
};

}  // namespace aqx::test
