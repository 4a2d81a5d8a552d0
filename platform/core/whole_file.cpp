/*
 * Writes a file by way of a temporary file in the target's folder. Begin creates the temporary
 * file exclusively, Write appends to it, and Commit closes it and renames it over the target.
 * Abandon closes and unlinks whatever is still pending; Begin, a failed Commit and the destructor
 * all call it. The host-path Begin opens the folder itself and marks it owned, so that Abandon
 * closes the folder too.
 */
#include "platform/core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/core/file.h"

namespace aqx {
namespace {

// Short whatever the target's name, and unique in the process; O_EXCL catches the rest.
std::string PickTemporaryName() {
    static std::atomic<unsigned> serial{0};
    std::string name = ".~aqx";
    name.append(std::to_string(::getpid())).append("-").append(std::to_string(++serial));
    return name;
}

}  // namespace

bool WholeFile::Begin(int folder, std::string name, mode_t mode, std::string temporaryName) {
    Abandon();
    // Only names picked here are retried; a clash on a caller-given name ends at the first
    // attempt.
    bool picked = temporaryName.empty();
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = picked ? PickTemporaryName() : temporaryName;
        m_fd = ::openat(folder, m_temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Stops on success, on any error other than EEXIST, or when the name came from the caller.
        if (m_fd >= 0 || errno != EEXIST || !picked)
            break;
    }
    if (m_fd < 0) {
        // Cleared so that no later Abandon unlinks the file that caused EEXIST.
        m_temporary.clear();
        return false;
    }
    m_folder = folder;
    m_name = std::move(name);
    return true;
}

bool WholeFile::Begin(const std::string& hostPath, mode_t mode) {
    Abandon();
    std::size_t slash = hostPath.rfind('/');
    std::string folderPath(slash == std::string::npos ? "." : "/");
    // "/a/b" gives folder "/a" and name "b", "/b" gives folder "/", and "b" gives ".".
    if (slash != std::string::npos && slash > 0)
        folderPath.assign(hostPath, 0, slash);
    int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    if (!Begin(folder, hostPath.substr(slash + 1), mode)) {
        // close may overwrite errno, so the cause of the failure is kept across it.
        int error = errno;
        ::close(folder);
        errno = error;
        return false;
    }
    // Set only after the inner Begin, because its opening Abandon would otherwise close the folder
    // just opened.
    m_ownFolder = true;
    // Emptied for the root folder, so that TemporaryHostPath joins with a single slash.
    m_folderPath = folderPath == "/" ? "" : folderPath;
    return true;
}

bool WholeFile::Write(std::string_view data) {
    return m_fd >= 0 && WriteAll(m_fd, data);
}

bool WholeFile::Commit(const std::function<bool()>& beforeRename) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // Closing first lets an error reported by close stop the rename. exchange leaves m_fd at -1,
    // so Abandon does not close the descriptor again.
    bool done = ::close(std::exchange(m_fd, -1)) == 0 && (!beforeRename || beforeRename()) &&
                ::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) == 0;
    if (!done) {
        int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    // Cleared before Abandon so that Abandon does not unlink that name, which no longer refers to
    // this file after the rename.
    m_temporary.clear();
    Abandon();
    return true;
}

void WholeFile::Abandon() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temporary.empty())
        ::unlinkat(m_folder, m_temporary.c_str(), 0);
    m_temporary.clear();
    if (m_ownFolder)
        ::close(m_folder);
    m_ownFolder = false;
    m_folder = -1;
    m_folderPath.clear();
}

std::optional<mode_t> RegularFileMode(const std::string& hostPath) {
    struct stat existing;
    if (::stat(hostPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return std::nullopt;
}

}  // namespace aqx
