#include "engine/file_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "archive/program_mode.h"
#include "engine/folder_tree.h"
#include "engine/journal.h"
#include "platform/core/file.h"

namespace aqx {

FileWriter::FileWriter(FolderTree& tree, FileJob& job, const std::string& transactionId)
    : m_tree(tree), m_job(job), m_id(transactionId) {}

FileWriter::~FileWriter() {
    if (!m_done)
        Abort("stopped");
}

bool FileWriter::Fail(const std::string& what, int error) {
    Abort(what + (error ? std::string(": ") + std::strerror(error) : std::string()));
    return false;
}

bool FileWriter::Open(std::string_view head) {
    std::string why;
    m_folder = m_tree.Acquire(m_job.folder, why);
    if (m_folder < 0) {
        m_done = true;
        m_job.failure = why;
        return false;
    }
    bool program = IsProgramHead(head);
    mode_t mode = m_job.way == WriteWay::replace ? m_job.keepMode & 07777 : 0644;
    if (program)
        mode = WithExecute(mode);
    // A new file is made at its name: the journal covers it there. Any other is written whole
    // under the temporary name the journal knows.
    if (m_job.way == WriteWay::create)
        m_fd = ::openat(m_folder, m_job.name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    else if (m_whole.Begin(m_folder, m_job.name, mode, TempName(m_id, m_job.number)))
        m_fd = m_whole.Descriptor();
    if (m_fd < 0) {
        int error = errno;
        return Fail(error == EEXIST ? "cannot write it: something appeared at its name meanwhile"
                                    : "cannot write it",
                    error == EEXIST ? 0 : error);
    }
    // A replacement keeps the old file's mode exactly, whatever the umask says.
    if (m_job.way == WriteWay::replace)
        ::fchmod(m_fd, mode);
    return true;
}

bool FileWriter::Write(const void* data, std::size_t count) {
    if (m_done)
        return false;
    const char* bytes = static_cast<const char*>(data);
    m_digest.Update(bytes, count);
    m_job.size += count;
    if (m_fd < 0 && m_head.empty() && count >= kProgramHeadSize) {
        // The usual case: the first piece tells at once what the file is; one write.
        if (!Open(std::string_view(bytes, count)))
            return false;
    } else if (m_fd < 0) {
        std::size_t take = std::min(count, kProgramHeadSize - m_head.size());
        m_head.append(bytes, take);
        bytes += take;
        count -= take;
        if (m_head.size() < kProgramHeadSize)
            return true;
        if (!Open(m_head))
            return false;
        if (!WriteAll(m_fd, m_head))
            return Fail("cannot write it", errno);
    }
    if (count > 0 && !WriteAll(m_fd, std::string_view(bytes, count)))
        return Fail("cannot write it", errno);
    return true;
}

bool FileWriter::Finish() {
    if (m_done)
        return m_job.failure.empty();
    if (m_fd < 0) {
        if (!Open(m_head))
            return false;
        if (!WriteAll(m_fd, m_head))
            return Fail("cannot write it", errno);
    }
    int fd = std::exchange(m_fd, -1);
    if (m_job.way == WriteWay::create) {
        if (::close(fd) != 0)
            return Fail("cannot write it", errno);
    } else {
        const char* name = m_job.name.c_str();
        bool keptAside = true;
        auto keepAside = [&] {
            std::string kept = KeptName(m_id, m_job.number);
            // A hard link keeps the old file without a moment in which its name stands empty;
            // file systems without links get a rename, which the journal covers just the same.
            keptAside = ::linkat(m_folder, name, m_folder, kept.c_str(), 0) == 0 ||
                        ::renameat(m_folder, name, m_folder, kept.c_str()) == 0;
            return keptAside;
        };
        if (!m_whole.Commit(m_job.way == WriteWay::replace ? keepAside : std::function<bool()>()))
            return Fail(keptAside ? "cannot put it in place" : "cannot keep the old file aside",
                        errno);
    }
    m_job.sha256 = m_digest.HexDigest();
    m_tree.Release(m_job.folder);
    m_done = true;
    return true;
}

void FileWriter::Abort(const std::string& why) {
    if (m_done)
        return;
    m_done = true;
    m_job.failure = why;
    if (m_fd >= 0 && m_job.way == WriteWay::create) {
        ::close(m_fd);
        ::unlinkat(m_folder, m_job.name.c_str(), 0);
    }
    m_fd = -1;
    m_whole.Abandon();
    if (m_folder >= 0)
        m_tree.Release(m_job.folder);
}

}  // namespace aqx
