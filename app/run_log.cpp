#include "app/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/say.h"
#include "engine/recovery.h"
#include "install/install_transaction.h"
#include "platform/core/log.h"

std::string StartRunLog() {
    if (const char* configured = std::getenv("AQX_LOG"); configured && *configured)
        return configured;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string path = folder + "/aqx-setup-" + stamp + "-" + std::to_string(::getpid()) + ".log";
    // Made here, so that a name someone else put there first is never appended to.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    ::close(fd);
    ::setenv("AQX_LOG", path.c_str(), 1);
    return path;
}

std::string RunLogPath() {
    const char* path = std::getenv("AQX_LOG");
    return path ? path : "";
}

int RecoverEarlierRuns(bool sayNothingFound) {
    std::vector<std::string> lines = aqx::RecoverInterrupted(InstallStateFolder());
    if (lines.empty() && sayNothingFound)
        std::fprintf(stderr, "setup: no installation was left unfinished\n");
    int problems = 0;
    for (const std::string& line : lines) {
        // The first line of each installation taken up says what was done; the others are
        // what could not be put back.
        bool summary = line.rfind("rolled back ", 0) == 0 || line.rfind("finished ", 0) == 0;
        if (!summary)
            ++problems;
        Say(stderr, line);
        aqx::Log(summary ? aqx::LogLevel::info : aqx::LogLevel::error, "%s", line.c_str());
    }
    return problems;
}
