// CFile, CStdioFile and CMemFile: the framework's file classes over the drive map.
//
// Failed opens report through their result (and the optional exception object); failed
// reads, writes and seeks throw CFileException, as the framework does. Reading at the end
// of a file is not a failure: Read returns fewer bytes.
#pragma once

#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/whole_file.h"
#include "platform/core/win32.h"

namespace aqx {
struct BundleMemberView;
}

class CFileException : public std::exception {
  public:
    enum Cause {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    CFileException(Cause cause, int osError, CString fileName);

    // The cause that an errno value stands for.
    static Cause CauseFromErrno(int error);

    const char* what() const noexcept override { return m_message.c_str(); }

    Cause m_cause = none;
    LONG m_lOsError = 0;
    CString m_strFileName;

  private:
    std::string m_message;
};

struct CFileStatus {
    std::time_t m_ctime = 0;
    std::time_t m_mtime = 0;
    std::time_t m_atime = 0;
    std::uint64_t m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // This platform's own: with modeCreate | modeWrite, the bytes go to a temporary file
        // beside the target, which Close renames over the target. A file destroyed or
        // aborted before Close leaves the target as it was. The new file keeps the mode of
        // the one it replaces; a read-only target is refused, as Windows refuses it.
        modeReplaceOnClose = 0x100000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens or throws CFileException.
    CFile(LPCSTR path, UINT flags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override;

    virtual BOOL Open(LPCSTR path, UINT flags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    // Reads at offset without moving the file's position (fewer bytes at the end of the
    // file); throws CFileException on failure.
    UINT ReadAt(void* buffer, UINT count, std::int64_t offset);
    virtual void Write(const void* buffer, UINT count);
    virtual std::int64_t Seek(std::int64_t offset, UINT from);
    virtual std::uint64_t GetLength() const;
    virtual std::uint64_t GetPosition() const;
    virtual void SetLength(std::uint64_t length);
    virtual void Flush();
    virtual void Close();
    // Closes without throwing; a file opened with modeReplaceOnClose is discarded.
    virtual void Abort();

    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return static_cast<std::uint64_t>(Seek(0, end)); }
    CString GetFilePath() const { return m_strFileName; }
    bool IsOpen() const { return m_hFile != hFileNull; }

    static BOOL GetStatus(LPCSTR path, CFileStatus& status);
    // Both throw CFileException on failure.
    static void Remove(LPCSTR path);
    static void Rename(LPCSTR oldPath, LPCSTR newPath);

    int m_hFile = hFileNull;

  protected:
    [[noreturn]] void ThrowLastError(
        CFileException::Cause fallback = CFileException::generic) const;
    // Reads count bytes through readSome (a read or pread of what is left), going on after
    // short reads and interruptions; fewer only at the end of the file.
    template <typename ReadSome>
    UINT ReadWith(void* buffer, UINT count, ReadSome readSome) const;

    CString m_strFileName;

  private:
    // A member of a bundle: m_hFile is open on the bundle, and the file is its member's bytes.
    bool OpenMember(const std::string& hostPath);
    UINT ReadMember(void* buffer, UINT count, std::uint64_t offset) const;

    std::unique_ptr<aqx::WholeFile> m_pReplacement;  // the file of modeReplaceOnClose
    std::shared_ptr<aqx::BundleMemberView> m_pMember;
    std::uint64_t m_nMemberPosition = 0;
};

// A buffered text or binary file. In text mode ReadString drops the CR of a CR LF line end.
class CStdioFile : public CFile {
  public:
    CStdioFile() = default;
    // Takes over an open stream, which Close then closes.
    explicit CStdioFile(FILE* stream, bool text = true);
    ~CStdioFile() override;

    BOOL Open(LPCSTR path, UINT flags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    std::int64_t Seek(std::int64_t offset, UINT from) override;
    std::uint64_t GetLength() const override;
    std::uint64_t GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    // Reads the next line without its line end; false at the end of the file.
    BOOL ReadString(CString& line);
    void WriteString(LPCSTR text);

    FILE* m_pStream = nullptr;

  private:
    bool m_bText = true;
};

// A file in memory, growing as it is written.
class CMemFile : public CFile {
  public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(const BYTE* data, UINT size);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    std::int64_t Seek(std::int64_t offset, UINT from) override;
    std::uint64_t GetLength() const override { return m_data.size(); }
    std::uint64_t GetPosition() const override { return m_position; }
    void SetLength(std::uint64_t length) override { m_data.resize(length); }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

    const std::vector<BYTE>& Data() const { return m_data; }
    // Hands the contents over and leaves the file empty.
    std::vector<BYTE> Detach();

  private:
    std::vector<BYTE> m_data;
    std::size_t m_position = 0;
};

namespace aqx {
// A C stream on the host file that a Windows path names ("rb", "wb", ...); null on failure.
FILE* OpenStream(LPCSTR path, const char* mode);
// The same on a host path.
FILE* OpenStreamAt(const std::string& hostPath, const char* mode);
// What a host path names: a regular file, a folder. Symlinks on the way and at the end are
// followed unless asked otherwise.
enum class Symlinks { follow, notFollowed };
bool IsHostFile(const std::string& hostPath, Symlinks symlinks = Symlinks::follow);
bool IsHostFolder(const std::string& hostPath, Symlinks symlinks = Symlinks::follow);
// A host file opened for reading without waiting on a FIFO; -1 on failure (errno set).
int OpenForReading(const std::string& hostPath);
// Writes all of data to the descriptor, going on after short writes and interruptions; false
// with errno set on failure (ENOSPC for a write that takes nothing).
bool WriteAll(int fd, std::string_view data);
// Appends everything the descriptor has left to read to data; false with errno on failure.
bool ReadAll(int fd, std::string& data);
// The whole of a host file of at most limit bytes; nullopt when it cannot be opened or read,
// or is longer.
std::optional<std::string> ReadSmallFile(const std::string& hostPath, std::size_t limit);
}  // namespace aqx
