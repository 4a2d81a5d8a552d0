#include "engine/beneath.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace aqx {
namespace {

// Whether openat2 may be tried: kernels before 5.6 lack it, and some sandboxes refuse it.
std::atomic<bool> g_openat2Usable{true};

}  // namespace

int OpenBeneathNameByName(int folder, std::string_view relative, int flags, mode_t mode) {
    int current = folder;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = relative.find('/', start);
        std::string name(relative.substr(
            start, slash == std::string_view::npos ? relative.npos : slash - start));
        bool last = slash == std::string_view::npos;
        if (name.empty() || name == "." || name == "..") {
            // Never a way out of the folder, whatever a damaged record says.
            if (current != folder)
                ::close(current);
            errno = EXDEV;
            return -1;
        }
        int next =
            last ? ::openat(current, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                 : ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        if (current != folder)
            ::close(current);
        if (next < 0) {
            // A symlink opened with O_PATH | O_DIRECTORY | O_NOFOLLOW fails with ENOTDIR.
            errno = (!last && error == ENOTDIR) ? ELOOP : error;
            return -1;
        }
        if (last)
            return next;
        current = next;
        start = slash + 1;
    }
}

int OpenBeneath(int folder, std::string_view relative, int flags, mode_t mode) {
    if (relative.empty() || relative == ".")
        return ::openat(folder, ".", flags | O_CLOEXEC, mode);
    if (g_openat2Usable.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        std::string path(relative);
        long fd = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG)
            return -1;
        // EPERM is also a sandbox refusing the call: only a plain open that then succeeds
        // tells the two apart.
        int fallback = OpenBeneathNameByName(folder, relative, flags, mode);
        if (fallback >= 0 || errno != EPERM)
            g_openat2Usable.store(false, std::memory_order_relaxed);
        return fallback;
    }
    return OpenBeneathNameByName(folder, relative, flags, mode);
}

}  // namespace aqx
