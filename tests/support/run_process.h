// Runs one of the real binaries and captures what it says.
#pragma once

#include <string>
#include <vector>

namespace aqx::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args (no shell), in the current folder, with extra "NAME=value"
// environment entries added to this process's environment.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {});

// The path of a binary built from tools/ ("aqx").
std::string ToolPath(const std::string& name);

}  // namespace aqx::test
