// The real setup program standing in a distribution folder of the test's own (dist/), with
// a desktop and a drive C: of its own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/desktop_fixture.h"
#include "tests/support/run_process.h"

namespace aqx::test {

// Everything below a folder, links not followed: relative path to the file's bytes, "->"
// and the target for a symlink, "<folder>" for a folder.
using Snapshot = std::map<std::string, std::string>;

// What differs between two snapshots, by name: "+name" only in after, "-name" only in before,
// "~name" changed.
std::string Differences(const Snapshot& before, const Snapshot& after);

// Text that does not repeat, so that it codes to about its own size.
std::string Varied(std::size_t size, unsigned seed);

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

    // Everything below the test folder's relative folder (empty when it is not there).
    Snapshot Take(const std::string& relative) const;
    // The journals of installations not finished.
    std::vector<std::string> Journals() const;
    // Names an installation keeps aside or writes under while it runs, anywhere below.
    std::vector<std::string> Leftovers(const std::string& relative) const;

    std::string m_dist;
};

}  // namespace aqx::test
