#include "app/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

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
