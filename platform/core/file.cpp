/*
 * Gives framework-style file objects on top of host POSIX descriptors and stdio streams, and turns
 * errno values into CFileException causes and messages. CFile maps a Windows path to a host path
 * before opening it. A read-only open of a path that is not on disk falls back to a bundle member:
 * m_hFile then holds the bundle's descriptor, and m_pMember with m_nMemberPosition track the
 * member's own offset. With modeReplaceOnClose, writes go to a WholeFile that Close commits and
 * that Abort or the destructor drop. CStdioFile does the same over a FILE*, which for a bundle
 * member is an fopencookie stream, while CMemFile keeps its bytes in a vector.
 */
#include "platform/core/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/bundle.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/whole_file.h"

namespace {

// Gives the opening words of an exception message. generic, and any value the switch does not
// list, fall through to "file error".
const char* Describe(CFileException::Cause cause) {
    switch (cause) {
        case CFileException::none:
            return "no error";
        case CFileException::fileNotFound:
            return "file not found";
        case CFileException::badPath:
            return "bad path";
        case CFileException::tooManyOpenFiles:
            return "too many open files";
        case CFileException::accessDenied:
            return "access denied";
        case CFileException::invalidFile:
            return "invalid file";
        case CFileException::removeCurrentDir:
            return "cannot remove the current folder";
        case CFileException::directoryFull:
            return "folder full";
        case CFileException::badSeek:
            return "bad seek";
        case CFileException::hardIO:
            return "input/output error";
        case CFileException::sharingViolation:
            return "sharing violation";
        case CFileException::lockViolation:
            return "lock violation";
        case CFileException::diskFull:
            return "disk full";
        case CFileException::endOfFile:
            return "unexpected end of file";
        case CFileException::generic:
            break;
    }
    return "file error";
}

// The exception object is optional, so a null error means the caller only wants the BOOL result.
void Report(CFileException* error, CFileException::Cause cause, int osError, LPCSTR path) {
    if (error)
        *error = CFileException(cause, osError, path);
}

}  // namespace

// For example, (fileNotFound, ENOENT, "a.txt") gives "file not found: a.txt (" followed by
// strerror's text and ")". An empty name drops the ": name" part, and an osError of zero drops the
// parenthesis.
CFileException::CFileException(Cause cause, int osError, CString fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {
    m_message = std::string(Describe(cause));
    if (!m_strFileName.IsEmpty())
        m_message += ": " + m_strFileName.str();
    if (osError != 0)
        m_message += std::string(" (") + std::strerror(osError) + ")";
}

// Several errno values collapse into one cause; EEXIST and EISDIR both count as accessDenied.
// Unlisted values become generic, which ThrowLastError swaps for its fallback.
CFileException::Cause CFileException::CauseFromErrno(int error) {
    switch (error) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EBUSY:
        case ETXTBSY:
            return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return diskFull;
        case EIO:
            return hardIO;
        case EINVAL:
        case ESPIPE:
            return badSeek;
        default:
            return generic;
    }
}

// ---------------------------------------------------------------------------------------
// CFile

CFile::CFile(LPCSTR path, UINT flags) {
    // Open fills a local exception, so the constructor throws exactly what Open would have
    // reported.
    CFileException error;
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile() {
    // A replacement owns its descriptor, and removes its temporary file as it goes.
    if (m_hFile != hFileNull && !m_pReplacement)
        ::close(m_hFile);
    m_hFile = hFileNull;
    m_pReplacement.reset();
}

BOOL CFile::Open(LPCSTR path, UINT flags, CFileException* error) {
    // Reopening an object that is still open discards the old file without throwing, including any
    // replacement that was never committed.
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = path ? path : "";
    auto host = aqx::ToHostPath(m_strFileName.str());
    if (!host) {
        Report(error, CFileException::badPath, 0, path);
        return FALSE;
    }
    // The low two bits pick the access mode, and the value 3 falls through to read-only. For
    // example, modeReadWrite | modeCreate (0x1002) gives O_RDWR | O_CREAT | O_TRUNC.
    int access = (flags & 3) == modeWrite       ? O_WRONLY
                 : (flags & 3) == modeReadWrite ? O_RDWR
                                                : O_RDONLY;
    int create = (flags & modeCreate) ? (O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC)) : 0;
    const std::string& openPath = *host;
    // modeReplaceOnClose is ignored unless the file is both created and writable.
    bool replace = (flags & modeReplaceOnClose) && (flags & modeCreate) && access != O_RDONLY;
    struct stat existing;
    // keepMode holds only when an existing regular file is being replaced. Its stat result feeds
    // both the read-only check below and the fchmod after a successful open.
    bool keepMode = replace && ::stat(host->c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A read-only file is not replaced, as Windows refuses to write over one whatever the
    // user's rights; the rename would otherwise pass the check that opening it makes.
    if (keepMode && ((existing.st_mode & 0222) == 0 || ::access(host->c_str(), W_OK) != 0)) {
        Report(error, CFileException::accessDenied, EACCES, path);
        return FALSE;
    }
    auto replacement = replace ? std::make_unique<aqx::WholeFile>() : nullptr;
    // Read-only opens go through OpenForReading, which never creates, so modeCreate has no effect
    // on them. Replacements take the WholeFile's descriptor, which stays owned by the WholeFile.
    // Every other open uses the computed flags.
    int fd = access == O_RDONLY ? aqx::OpenForReading(openPath)
             : replacement ? (replacement->Begin(openPath, 0666) ? replacement->Descriptor() : -1)
                           : ::open(openPath.c_str(), access | create | O_CLOEXEC, 0666);
    // When a read-only open finds nothing on disk, the path may still name a bundle member. On
    // success the object reads the member, and m_pReplacement stays null.
    if (fd < 0 && access == O_RDONLY && (errno == ENOTDIR || errno == ENOENT) &&
        OpenMember(openPath))
        return TRUE;
    if (fd < 0) {
        Report(error, CFileException::CauseFromErrno(errno), errno, path);
        return FALSE;
    }
    struct stat info;
    // On POSIX a folder can be opened read-only, so only fstat shows that the descriptor is a
    // folder. A replacement's descriptor is left to the unique_ptr, which drops it when the
    // function returns.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        // Windows opens no folder as a file.
        if (!replacement)
            ::close(fd);
        Report(error, CFileException::accessDenied, EISDIR, path);
        return FALSE;
    }
    m_hFile = fd;
    // Copies the replaced file's permission bits, including setuid, setgid and sticky, onto the
    // new file. A failure here is ignored.
    if (keepMode)
        ::fchmod(fd, existing.st_mode & 07777);
    m_pReplacement = std::move(replacement);
    return TRUE;
}

// errno is saved first, because building the exception could change it. The fallback is used only
// when errno maps to generic.
void CFile::ThrowLastError(CFileException::Cause fallback) const {
    int error = errno;
    auto cause = CFileException::CauseFromErrno(error);
    throw CFileException(cause == CFileException::generic ? fallback : cause, error, m_strFileName);
}

// After success, m_hFile is the bundle's descriptor and reads are served from the member's range.
// The position starts at zero, independent of the descriptor's own offset.
bool CFile::OpenMember(const std::string& hostPath) {
    auto view = aqx::FindBundleMember(hostPath);
    if (!view)
        return false;
    int fd = aqx::OpenForReading(view->bundlePath);
    if (fd < 0)
        return false;
    m_hFile = fd;
    m_pMember = std::make_shared<aqx::BundleMemberView>(std::move(*view));
    m_nMemberPosition = 0;
    return true;
}

// A failed member read throws with the reason text in the file name slot, so the message reads
// "invalid file: <reason> (" followed by EIO's text and ")".
UINT CFile::ReadMember(void* buffer, UINT count, std::uint64_t offset) const {
    std::string why;
    std::int64_t got = aqx::ReadBundleMember(*m_pMember, m_hFile, offset, buffer, count, why);
    if (got < 0)
        throw CFileException(CFileException::invalidFile, EIO, why.c_str());
    return static_cast<UINT>(got);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_pMember) {
        // Member reads advance only m_nMemberPosition; the bundle descriptor's offset is never
        // used.
        UINT got = ReadMember(buffer, count, m_nMemberPosition);
        m_nMemberPosition += got;
        return got;
    }
    // A plain read uses and moves the descriptor's own position, so the callback ignores the count
    // already done.
    return ReadWith(buffer, count,
                    [this](char* out, UINT left, UINT) { return ::read(m_hFile, out, left); });
}

UINT CFile::ReadAt(void* buffer, UINT count, std::int64_t offset) {
    // A negative offset is clamped to zero for a member, and the member position is left
    // untouched.
    if (m_pMember)
        return ReadMember(buffer, count,
                          static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0)));
    // pread is given the offset plus the bytes already read, so each retry carries on where the
    // last one stopped.
    return ReadWith(buffer, count, [this, offset](char* out, UINT left, UINT done) {
        return ::pread(m_hFile, out, left, offset + done);
    });
}

template <typename ReadSome>
UINT CFile::ReadWith(void* buffer, UINT count, ReadSome readSome) const {
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // For example, count 100: a first call returning 60 leads to a second call asking for 40 with
    // done 60. A later return of 0 ends the loop early, and the short total is returned.
    while (done < count) {
        ssize_t got = readSome(out + done, count - done, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(CFileException::hardIO);
        }
        if (got == 0)
            break;
        done += static_cast<UINT>(got);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
    // A bundle member is read-only, so writes are refused with EROFS before anything is written.
    if (m_pMember)
        throw CFileException(CFileException::accessDenied, EROFS, m_strFileName);
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    // Short writes are retried until every byte is written, so Write either writes all of count or
    // throws.
    while (done < count) {
        ssize_t put = ::write(m_hFile, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(CFileException::hardIO);
        }
        done += static_cast<UINT>(put);
    }
}

std::int64_t CFile::Seek(std::int64_t offset, UINT from) {
    // Positions past the member's size are accepted. For a size of 100, Seek(-10, end) gives 90
    // and Seek(-200, end) throws badSeek. Any from value other than current or end counts as
    // begin.
    if (m_pMember) {
        std::int64_t base = from == current ? static_cast<std::int64_t>(m_nMemberPosition)
                            : from == end   ? static_cast<std::int64_t>(m_pMember->member->size)
                                            : 0;
        if (base + offset < 0)
            throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
        m_nMemberPosition = static_cast<std::uint64_t>(base + offset);
        return base + offset;
    }
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t position = ::lseek(m_hFile, offset, whence);
    if (position < 0)
        ThrowLastError(CFileException::badSeek);
    return position;
}

std::uint64_t CFile::GetLength() const {
    // A member reports its own size, not the size of the bundle that holds it.
    if (m_pMember)
        return m_pMember->member->size;
    struct stat info;
    if (::fstat(m_hFile, &info) != 0)
        ThrowLastError();
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t CFile::GetPosition() const {
    if (m_pMember)
        return m_nMemberPosition;
    off_t position = ::lseek(m_hFile, 0, SEEK_CUR);
    if (position < 0)
        ThrowLastError(CFileException::badSeek);
    return static_cast<std::uint64_t>(position);
}

void CFile::SetLength(std::uint64_t length) {
    if (::ftruncate(m_hFile, static_cast<off_t>(length)) != 0)
        ThrowLastError();
}

// Writes go straight to the descriptor with no buffer kept here, so there is nothing to flush.
void CFile::Flush() {}

// The handle is cleared before anything can throw, so a failed Close still leaves the object
// closed and the destructor will not close it again.
void CFile::Close() {
    m_pMember.reset();
    if (m_hFile == hFileNull)
        return;
    int fd = m_hFile;
    m_hFile = hFileNull;
    // Moving the replacement out means it is destroyed at the end of this block, whether or not
    // Commit succeeds. Its descriptor is the one in fd, so fd is not closed here.
    if (auto replacement = std::move(m_pReplacement)) {
        if (!replacement->Commit()) {
            int error = errno;
            throw CFileException(CFileException::CauseFromErrno(error), error, m_strFileName);
        }
        return;
    }
    // An EINTR from close is treated as success; any other failure throws.
    if (::close(fd) != 0 && errno != EINTR) {
        int error = errno;
        throw CFileException(CFileException::CauseFromErrno(error), error, m_strFileName);
    }
}

void CFile::Abort() {
    m_pMember.reset();
    // The descriptor is closed here only if no replacement owns it. Resetting an uncommitted
    // replacement leaves the target untouched.
    if (m_hFile != hFileNull && !m_pReplacement)
        ::close(m_hFile);
    m_hFile = hFileNull;
    m_pReplacement.reset();
}

BOOL CFile::GetStatus(LPCSTR path, CFileStatus& status) {
    auto full = aqx::FullWindowsPath(path ? path : "");
    auto host = aqx::ToHostPath(path ? path : "");
    struct stat info;
    // Both the full Windows name and the host path must resolve, or the call returns FALSE without
    // touching status.
    if (!full || !host)
        return FALSE;
    std::uint64_t size = 0;
    BYTE attribute = 0;
    if (::stat(host->c_str(), &info) == 0) {
        size = static_cast<std::uint64_t>(info.st_size);
        // An on-disk file takes the low byte of its Windows attributes, while its times come from
        // stat.
        attribute = static_cast<BYTE>(GetFileAttributesA(path) & 0xFF);
    } else {
        // A member of a bundle has its bundle's times, its own size, and may only be read.
        auto view = aqx::FindBundleMember(*host);
        if (!view || ::stat(view->bundlePath.c_str(), &info) != 0)
            return FALSE;
        size = view->member->size;
        attribute = FILE_ATTRIBUTE_READONLY;
    }
    status.m_ctime = info.st_ctime;
    status.m_mtime = info.st_mtime;
    status.m_atime = info.st_atime;
    status.m_size = size;
    status.m_attribute = attribute;
    // snprintf cuts a long name to MAX_PATH - 1 characters and always ends it with a terminator.
    std::snprintf(status.m_szFullName, sizeof status.m_szFullName, "%s", full->c_str());
    return TRUE;
}

void CFile::Remove(LPCSTR path) {
    // The cause and OS error are taken from errno once DeleteFileA has failed.
    if (!DeleteFileA(path)) {
        int error = errno;
        throw CFileException(CFileException::CauseFromErrno(error), error, path);
    }
}

void CFile::Rename(LPCSTR oldPath, LPCSTR newPath) {
    auto from = aqx::ToHostPath(oldPath ? oldPath : "");
    auto to = aqx::ToHostPath(newPath ? newPath : "");
    // A path that cannot be mapped is reported against oldPath, even when newPath is the one that
    // failed.
    if (!from || !to)
        throw CFileException(CFileException::badPath, 0, oldPath);
    if (::rename(from->c_str(), to->c_str()) != 0) {
        int error = errno;
        throw CFileException(CFileException::CauseFromErrno(error), error, oldPath);
    }
}

// ---------------------------------------------------------------------------------------
// CStdioFile

CStdioFile::CStdioFile(FILE* stream, bool text) : m_pStream(stream), m_bText(text) {
    // A null stream leaves m_hFile at hFileNull, so IsOpen reports false.
    if (stream)
        m_hFile = ::fileno(stream);
}

CStdioFile::~CStdioFile() {
    // This runs CStdioFile::Abort, which fcloses the stream and clears m_hFile, so ~CFile then
    // finds nothing to close.
    Abort();
}

BOOL CStdioFile::Open(LPCSTR path, UINT flags, CFileException* error) {
    Abort();
    m_strFileName = path ? path : "";
    // Only typeBinary is checked for the text mode, and modeReplaceOnClose has no effect in this
    // class.
    m_bText = !(flags & typeBinary);
    auto host = aqx::ToHostPath(m_strFileName.str());
    if (!host) {
        Report(error, CFileException::badPath, 0, path);
        return FALSE;
    }
    UINT access = flags & 3;
    // The mode is read "rb", created-and-truncated "wb" or "w+b", and otherwise "ab" or "r+b". For
    // example, modeWrite | modeCreate | modeNoTruncate gives "ab".
    const char* mode = access == modeRead ? "rb"
                       : (flags & modeCreate) && !(flags & modeNoTruncate)
                           ? (access == modeWrite ? "wb" : "w+b")
                           : (access == modeWrite ? "ab" : "r+b");
    // Clearing errno first keeps a stale value out of the report if the open fails without setting
    // errno.
    errno = 0;
    FILE* stream = aqx::OpenStreamAt(*host, mode);
    if (!stream) {
        Report(error, CFileException::CauseFromErrno(errno), errno, path);
        return FALSE;
    }
    struct stat info;
    // A folder can open as a read-only stream, so it is caught here and the stream is closed.
    if (::fstat(::fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        Report(error, CFileException::accessDenied, EISDIR, path);
        return FALSE;
    }
    m_pStream = stream;
    // m_hFile mirrors the stream's descriptor, so IsOpen and CFile::GetLength see this file.
    m_hFile = ::fileno(stream);
    return TRUE;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    std::size_t got = std::fread(buffer, 1, count, m_pStream);
    // A short fread at the end of the file is not a failure; only the stream's error flag throws.
    if (got < count && std::ferror(m_pStream))
        ThrowLastError(CFileException::hardIO);
    return static_cast<UINT>(got);
}

void CStdioFile::Write(const void* buffer, UINT count) {
    // A short fwrite throws, with diskFull used when errno maps to no specific cause.
    if (std::fwrite(buffer, 1, count, m_pStream) != count)
        ThrowLastError(CFileException::diskFull);
}

std::int64_t CStdioFile::Seek(std::int64_t offset, UINT from) {
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (::fseeko(m_pStream, offset, whence) != 0)
        ThrowLastError(CFileException::badSeek);
    // The result of ftello is passed on without a check.
    return ::ftello(m_pStream);
}

std::uint64_t CStdioFile::GetLength() const {
    // Buffered bytes are flushed first, so fstat's size includes data written but still held by
    // the stream.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

std::uint64_t CStdioFile::GetPosition() const {
    // ftello counts bytes still in the stream's buffer, which lseek on the descriptor would not.
    off_t position = ::ftello(m_pStream);
    if (position < 0)
        ThrowLastError(CFileException::badSeek);
    return static_cast<std::uint64_t>(position);
}

void CStdioFile::Flush() {
    if (m_pStream && std::fflush(m_pStream) != 0)
        ThrowLastError(CFileException::diskFull);
}

void CStdioFile::Close() {
    if (!m_pStream)
        return;
    // The fields are cleared before fclose, so a throw still leaves the object closed. fclose also
    // closes the descriptor, so CFile's close is not used.
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    if (std::fclose(stream) != 0)
        ThrowLastError(CFileException::diskFull);
}

void CStdioFile::Abort() {
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
}

BOOL CStdioFile::ReadString(CString& line) {
    std::string& text = line.str();
    text.clear();
    int ch = 0;
    bool any = false;
    // getc_unlocked keeps a long line linear and cheap; the stream belongs to this object.
    while ((ch = getc_unlocked(m_pStream)) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        text += static_cast<char>(ch);
    }
    if (ch == EOF && std::ferror(m_pStream))
        ThrowLastError(CFileException::hardIO);
    // Only a CR just before a newline is dropped. In text mode "ab\r\n" gives "ab", while a final
    // "ab\r" with no newline keeps its CR.
    if (m_bText && ch == '\n' && !text.empty() && text.back() == '\r')
        text.pop_back();
    // The result is true whenever any byte was read, so a blank line gives TRUE with empty text,
    // and a last line without a newline still gives TRUE.
    return any;
}

void CStdioFile::WriteString(LPCSTR text) {
    // No line end is added, and a null text writes nothing.
    if (std::fputs(text ? text : "", m_pStream) == EOF)
        ThrowLastError(CFileException::diskFull);
}

// ---------------------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT) {}

// The bytes are copied, so the caller's buffer need not outlive the object.
CMemFile::CMemFile(const BYTE* data, UINT size) : m_data(data, data + size) {}

UINT CMemFile::Read(void* buffer, UINT count) {
    // A position past the end, which Seek allows, leaves nothing to read, so Read returns 0.
    std::size_t available = m_position < m_data.size() ? m_data.size() - m_position : 0;
    auto take = static_cast<UINT>(std::min<std::size_t>(count, available));
    if (take)
        std::memcpy(buffer, m_data.data() + m_position, take);
    m_position += take;
    return take;
}

void CMemFile::Write(const void* buffer, UINT count) {
    // Writing past the end grows the vector and zero-fills the gap. For example, at position 10 in
    // 4 bytes, writing 2 bytes makes the size 12, with bytes 4 to 9 zero.
    if (m_position + count > m_data.size())
        m_data.resize(m_position + count);
    if (count)
        std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
}

std::int64_t CMemFile::Seek(std::int64_t offset, UINT from) {
    std::int64_t base = from == current ? static_cast<std::int64_t>(m_position)
                        : from == end   ? static_cast<std::int64_t>(m_data.size())
                                        : 0;
    // Only positions before the start are refused; any position past the end is kept as it is.
    if (base + offset < 0)
        throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    m_position = static_cast<std::size_t>(base + offset);
    return base + offset;
}

std::vector<BYTE> CMemFile::Detach() {
    std::vector<BYTE> data = std::move(m_data);
    // clear() after the move leaves m_data empty, whatever state the move left it in.
    m_data.clear();
    m_position = 0;
    return data;
}

FILE* aqx::OpenStream(LPCSTR path, const char* mode) {
    auto host = ToHostPath(path ? path : "");
    return host ? OpenStreamAt(*host, mode) : nullptr;
}

int aqx::OpenForReading(const std::string& hostPath) {
    // Opened without waiting: a FIFO put where a file is expected would otherwise hold the
    // open until some writer came. Reads then wait as usual (a FIFO without a writer reads as
    // empty).
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK is cleared once the open has returned, so later reads on the descriptor block as
    // usual.
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool aqx::WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t put = ::write(fd, data.data(), data.size());
        // An interrupted write is simply tried again.
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool aqx::ReadAll(int fd, std::string& data) {
    char chunk[16384];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        // An interrupted read is retried; any other error ends the call with false.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        data.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> aqx::ReadSmallFile(const std::string& hostPath, std::size_t limit) {
    int fd = OpenForReading(hostPath);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char chunk[16384];
    bool failed = false;
    // The loop keeps reading while the data is within the limit, so going one chunk past the limit
    // is enough to spot an oversized file. For limit 10, a 20-byte file reads 20 bytes and then
    // returns nullopt. A 10-byte file reads 10 bytes, then hits end of file and is returned.
    while (data.size() <= limit) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        if (got <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed || data.size() > limit)
        return std::nullopt;
    return data;
}

namespace {

// A bundle's member as a stream of its own: reads checked piece by piece, seeks inside it.
struct MemberStream {
    // The bundle's descriptor, owned by the stream and closed by CloseMemberStream.
    int fd;
    aqx::BundleMemberView view;
    // The offset inside the member, kept apart from the descriptor's own offset.
    std::uint64_t position = 0;
};

// stdio's read callback. A failure is logged and returned as -1 with EIO, which sets the stream's
// error flag; a return of 0 marks end of file.
ssize_t ReadMemberStream(void* cookie, char* buffer, std::size_t count) {
    auto* stream = static_cast<MemberStream*>(cookie);
    std::string why;
    std::int64_t got =
        aqx::ReadBundleMember(stream->view, stream->fd, stream->position, buffer, count, why);
    if (got < 0) {
        aqx::Log(aqx::LogLevel::error, "%s", why.c_str());
        errno = EIO;
        return -1;
    }
    stream->position += static_cast<std::uint64_t>(got);
    return got;
}

// The offset is both input and output: on entry it is the requested offset, and on success it
// becomes the new position. Positions past the member's end are accepted.
int SeekMemberStream(void* cookie, off64_t* offset, int whence) {
    auto* stream = static_cast<MemberStream*>(cookie);
    std::int64_t base = whence == SEEK_CUR   ? static_cast<std::int64_t>(stream->position)
                        : whence == SEEK_END ? static_cast<std::int64_t>(stream->view.member->size)
                                             : 0;
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    stream->position = static_cast<std::uint64_t>(base + *offset);
    *offset = static_cast<off64_t>(stream->position);
    return 0;
}

// Closes the bundle descriptor and frees the cookie, so nothing else may use the cookie
// afterwards.
int CloseMemberStream(void* cookie) {
    auto* stream = static_cast<MemberStream*>(cookie);
    ::close(stream->fd);
    delete stream;
    return 0;
}

FILE* OpenMemberStream(const std::string& hostPath) {
    auto view = aqx::FindBundleMember(hostPath);
    int fd = view ? aqx::OpenForReading(view->bundlePath) : -1;
    if (fd < 0)
        return nullptr;
    auto* stream = new MemberStream{fd, std::move(*view)};
    // No write callback is given, and the stream is opened "rb".
    FILE* file = ::fopencookie(stream, "rb",
                               {ReadMemberStream, nullptr, SeekMemberStream, CloseMemberStream});
    if (!file)
        CloseMemberStream(stream);
    return file;
}

}  // namespace

FILE* aqx::OpenStreamAt(const std::string& hostPath, const char* mode) {
    // Any mode with w, a or + goes straight to fopen, which skips both the FIFO guard and the
    // bundle fallback. For example, "r+b" goes to fopen, while "rb" goes to fdopen.
    if (std::string_view(mode).find_first_of("wa+") != std::string_view::npos)
        return std::fopen(hostPath.c_str(), mode);
    int fd = OpenForReading(hostPath);
    // Only read modes reach here, so a missing path can fall back to a bundle member's stream.
    if (fd < 0 && (errno == ENOTDIR || errno == ENOENT))
        return OpenMemberStream(hostPath);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, mode);
    // If fdopen fails, the descriptor would be left without an owner, so it is closed here.
    if (!stream)
        ::close(fd);
    return stream;
}

namespace aqx {
namespace {

// lstat describes a symlink at the end of the path itself, not the file it points to.
bool HostStatus(const std::string& hostPath, Symlinks symlinks, struct stat& info) {
    return (symlinks == Symlinks::follow ? ::stat(hostPath.c_str(), &info)
                                         : ::lstat(hostPath.c_str(), &info)) == 0;
}

}  // namespace

bool IsHostFile(const std::string& hostPath, Symlinks symlinks) {
    struct stat info;
    return HostStatus(hostPath, symlinks, info) && S_ISREG(info.st_mode);
}

bool IsHostFolder(const std::string& hostPath, Symlinks symlinks) {
    struct stat info;
    return HostStatus(hostPath, symlinks, info) && S_ISDIR(info.st_mode);
}

}  // namespace aqx
