/*
 * Makes a host file executable when its first bytes look like a program. It opens the path without
 * following a symbolic link and requires a regular file. It reads up to 4 bytes for IsProgramHead,
 * then applies the execute bits from WithExecute through fchmod on the same descriptor. It returns
 * true only when the bits were already present or were set.
 */
#include "archive/program_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"

namespace aqx {

bool MarkExecutableIfProgram(const std::string& hostPath) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info;
    char head[4] = {};
    ssize_t got = 0;
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        // A read interrupted by a signal is retried; an empty file or a read error leaves got at 0
        // or below, which counts as no program.
        while ((got = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {
        }
    }
    bool program = got > 0 && IsProgramHead(std::string_view(head, static_cast<std::size_t>(got)));
    if (!regular || !program) {
        ::close(fd);
        return false;
    }
    mode_t mode = info.st_mode & 07777;
    mode_t executable = WithExecute(mode);
    bool changed = executable == mode || ::fchmod(fd, executable) == 0;
    if (!changed)
        Log(LogLevel::warning, "cannot make %s executable: %s", hostPath.c_str(),
            std::strerror(errno));
    ::close(fd);
    return changed;
}

}  // namespace aqx
