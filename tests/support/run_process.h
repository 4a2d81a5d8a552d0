// Runs one of the real binaries and captures what it says.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace aqx::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs program with args (no shell), in the current folder, with this process's
// environment and the "NAME=value" entries given, which replace inherited ones.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {});

// A program running in the background (for tests that stop it halfway, or run several at
// once); what it says goes to files, read when it has ended.
class BackgroundProcess {
  public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});
    ~BackgroundProcess();  // kills it if it still runs
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    void Signal(int signal) const;
    // Waits for it to end; after limitSeconds it is killed (the result then shows SIGKILL),
    // so a program that hangs fails its test instead of holding it up.
    ProcessResult Wait(int limitSeconds = 120);

  private:
    int m_pid = -1;
    std::string m_out, m_err;  // the files its standard output and error go to
};

// The path of a binary built from tools/ ("aqx").
std::string ToolPath(const std::string& name);

}  // namespace aqx::test
