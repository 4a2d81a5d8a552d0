/*
 * Writes an archive entry by entry into a temporary file held by a WholeFile, coding each entry
 * with the chosen PackedKind. Only Finish appends the name table and its offset and commits the
 * file to its target. Calls go Begin, then AddFile or AddData any number of times, then Finish;
 * Abandon, or the destructor, drops the temporary file. Every check keeps sizes and offsets within
 * 32 bits, since the table offset is stored as one.
 */
#include "archive/archive_builder.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "archive/entry_name.h"
#include "platform/core/little_endian.h"
#include "platform/core/path.h"

namespace aqx {
namespace {

// The largest size or offset that fits the format's 32-bit fields; each source, each entry, the
// temporary file and the table offset are held at or below it.
constexpr std::uint64_t kLargestOffset = 0xFFFFFFFFu;
// Source files are read and coded 1 MiB at a time, so memory does not grow with their size.
constexpr UINT kReadBlock = 1 << 20;

}  // namespace

ArchiveBuilder::ArchiveBuilder(PackedKind kind) : m_kind(kind) {}

ArchiveBuilder::~ArchiveBuilder() {
    Abandon();
}

bool ArchiveBuilder::Begin(const std::string& path, std::string& error) {
    // Drops any archive begun earlier, so a second Begin starts afresh rather than adding to it.
    Abandon();
    if (!PackedMagic(m_kind)) {
        error = "no codec was chosen";
        return false;
    }
    auto full = FullWindowsPath(path);
    // A path ending in a backslash names a folder, which cannot hold the archive.
    if (!full || full->back() == '\\') {
        error = "'" + path + "' is not a file path on this machine";
        return false;
    }
    m_target = *full;
    std::optional<std::string> host = ToHostPath(m_target);
    if (!host || !m_whole.Begin(*host, 0666)) {
        error = "cannot write '" + path +
                "': " + (host ? std::strerror(errno) : "the path cannot be mapped to this machine");
        return false;
    }
    // Entries are written through Windows-path file calls, so the temporary file's host path is
    // turned back into one.
    m_temp = ToWindowsPath(m_whole.TemporaryHostPath());
    m_names.clear();
    m_begun = true;
    return true;
}

bool ArchiveBuilder::CheckName(const std::string& name, std::string& error) const {
    if (std::string reason = UnsafeNameReason(name); !reason.empty()) {
        error = "cannot add '" + name + "': " + reason;
        return false;
    }
    if (name.size() > kMaxEntryName) {
        error = "cannot add '" + name + "': the name is longer than 255 bytes";
        return false;
    }
    return true;
}

bool ArchiveBuilder::StartEntry(CPackedFile& file, std::string& error) {
    // Only the first entry opens with modeCreate; later entries open the same temporary file
    // without it, so the entries written before are kept.
    UINT mode = m_names.empty() ? CFile::modeCreate | CFile::modeWrite : CFile::modeWrite;
    CFileException failure;
    if (!file.Open(m_temp.c_str(), mode, &failure)) {
        error = std::string("cannot write the archive: ") + failure.what();
        return false;
    }
    return true;
}

bool ArchiveBuilder::EndEntry(CPackedFile& file, const std::string& name, std::string& error) {
    file.Close();
    CFileStatus status;
    // Checked after each entry so the next header offset, and finally the table offset, still fit
    // in 32 bits; if the status cannot be read the check is skipped.
    if (CFile::GetStatus(m_temp.c_str(), status) && status.m_size > kLargestOffset) {
        error = "cannot add '" + name + "': the archive would pass 4 GB";
        return false;
    }
    // A name is kept only once its entry has been closed and checked, so the table lists only
    // entries that ended.
    m_names.push_back(name);
    return true;
}

bool ArchiveBuilder::AddFile(const std::string& name, const std::string& sourcePath,
                             std::string& error, const Progress& progress) {
    if (!m_begun || !CheckName(name, error))
        return false;
    CFile source;
    CFileException failure;
    if (!source.Open(sourcePath.c_str(), CFile::modeRead | CFile::shareDenyNone, &failure)) {
        error = "cannot read '" + sourcePath + "': " + failure.what();
        return false;
    }
    try {
        // The length is checked before the read and the running total during it, since
        // shareDenyNone lets the source grow while it is read.
        if (source.GetLength() > kLargestOffset) {
            error = "cannot add '" + sourcePath + "': it is larger than 4 GB";
            return false;
        }
        std::unique_ptr<CPackedFile> file(CreatePackedFile(nullptr, m_kind));
        if (!StartEntry(*file, error))
            return false;
        std::unique_ptr<BYTE[]> block(new BYTE[kReadBlock]);
        std::uint64_t total = 0;
        for (;;) {
            UINT got = source.Read(block.get(), kReadBlock);
            if (got == 0)
                break;
            total += got;
            if (total > kLargestOffset) {
                error = "cannot add '" + sourcePath + "': it is larger than 4 GB";
                return false;
            }
            file->WritePacked(block.get(), got);
            if (progress)
                progress(got);
        }
        return EndEntry(*file, name, error);
    } catch (const CFileException& exception) {
        error = "cannot add '" + sourcePath + "': " + exception.what();
        return false;
    }
}

bool ArchiveBuilder::AddData(const std::string& name, const void* data, std::size_t size,
                             std::string& error) {
    if (!m_begun || !CheckName(name, error))
        return false;
    if (size > kLargestOffset) {
        error = "cannot add '" + name + "': it is larger than 4 GB";
        return false;
    }
    try {
        std::unique_ptr<CPackedFile> file(CreatePackedFile(nullptr, m_kind));
        if (!StartEntry(*file, error))
            return false;
        // The cast keeps every bit: size was just checked to be at most 0xFFFFFFFF.
        file->WritePacked(data, static_cast<UINT>(size));
        return EndEntry(*file, name, error);
    } catch (const CFileException& exception) {
        error = "cannot add '" + name + "': " + exception.what();
        return false;
    }
}

bool ArchiveBuilder::Finish(std::string& error) {
    if (!m_begun) {
        error = "no archive was begun";
        return false;
    }
    try {
        CFile archive;
        CFileException failure;
        // With no entry added, Finish opens the file with modeCreate and writes the 8-byte magic
        // itself; an empty archive then comes to 16 bytes: the magic, a count of 0 and T = 8.
        UINT mode = m_names.empty() ? CFile::modeCreate | CFile::modeWrite : CFile::modeWrite;
        if (!archive.Open(m_temp.c_str(), mode, &failure))
            throw failure;
        if (m_names.empty())
            archive.Write(PackedMagic(m_kind), 8);
        // The table starts where the last entry ended, and this offset is what the last 4 bytes
        // record.
        std::uint64_t tableOffset = archive.SeekToEnd();
        std::string table;
        AppendLe32(table, static_cast<DWORD>(m_names.size()));
        for (const auto& name : m_names) {
            AppendLe32(table, static_cast<DWORD>(name.size()));
            table += name;
        }
        // Both the offset and the file's final size, table and T included, must stay within 32
        // bits.
        if (tableOffset > kLargestOffset || tableOffset + table.size() + 4 > kLargestOffset) {
            error = "the archive would pass 4 GB";
            return false;
        }
        AppendLe32(table, static_cast<DWORD>(tableOffset));
        archive.Write(table.data(), static_cast<UINT>(table.size()));
        archive.Close();
        // A failed commit's errno is turned into a CFileException so the one catch below reports
        // every failure the same way.
        if (!m_whole.Commit())
            throw CFileException(CFileException::CauseFromErrno(errno), errno, m_target);
    } catch (const CFileException& exception) {
        error = std::string("cannot write the archive: ") + exception.what();
        return false;
    }
    // With m_begun cleared, further Add calls and a second Finish fail until Begin is called
    // again.
    m_begun = false;
    m_temp.clear();
    return true;
}

void ArchiveBuilder::Abandon() {
    m_whole.Abandon();
    m_temp.clear();
    m_begun = false;
}

}  // namespace aqx
