/*
 * Decodes archive entries for the job engine, one open archive per worker. MakeWorker opens the
 * file at m_path and measures its length; each Produce call then finds the entry by job.source,
 * decodes it into out, and returns an empty string on success or a reason. Small entries are read
 * through a per-worker window of 256 KiB, so a run of neighbouring entries costs one read.
 */
#include "engine/archive_source.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/interrupt.h"

namespace aqx {
namespace {

class Decoder : public JobSource::Worker {
  public:
    Decoder(std::unique_ptr<CPackedFile> file, const std::vector<ArchiveEntry>& entries,
            std::int64_t length)
        : m_file(std::move(file)), m_entries(entries), m_length(length) {}

    std::string Produce(FileJob& job, FileWriter& out, const std::atomic<bool>& stop) override {
        const ArchiveEntry& entry = m_entries.at(job.source);
        try {
            // Selects by the stored header offset and sizes, without searching the archive.
            if (!m_file->SelectKnownEntry(entry.headerOffset, entry.unpackedSize, entry.packedSize))
                return "damaged: it cannot be found";
            ReadAhead(entry.headerOffset + 8, entry.packedSize);
            bool written = true;
            // The sink returns false to end decoding early when a write fails, when stop is set or
            // when a signal arrives.
            EntryDecodeResult result = m_file->DecodeSelected([&](const BYTE* data, UINT count) {
                written = out.Write(data, count);
                return written && !stop.load(std::memory_order_relaxed) && !InterruptSignal();
            });
            // A write failure is reported first, as the job's own failure text.
            if (!written)
                return job.failure;
            if (InterruptSignal())
                return "interrupted by signal " + std::to_string(InterruptSignal());
            if (stop)
                return "stopped";
            std::string damage = DescribeDecodeResult(result, entry.unpackedSize);
            return damage.empty() ? std::string() : "damaged: " + damage;
        } catch (const CFileException& exception) {
            return std::string("the archive cannot be read: ") + exception.what();
        }
    }

  private:
    // A worker takes a run of consecutive entries, which lie one after the other in the
    // file: small ones are read a window at a time instead of one read each.
    void ReadAhead(std::int64_t start, DWORD packed) {
        // With a 256 KiB window, entries above 128 KiB turn the window off and are read directly.
        if (packed > kWindow / 2) {
            m_file->SetReadWindow(nullptr, 0, 0);
            return;
        }
        // Reuses the current window when the entry lies wholly inside it.
        if (start >= m_windowStart && start + packed <= m_windowStart + m_windowLength) {
            m_file->SetReadWindow(m_window.data(), m_windowStart, m_windowLength);
            return;
        }
        m_window.resize(kWindow);
        // Near the end of the file the read shrinks: with a length of 1000000 and a start of
        // 900000, 100000 bytes are wanted.
        auto want = static_cast<UINT>(std::min<std::int64_t>(kWindow, m_length - start));
        m_windowStart = start;
        // ReadAt returns the count actually read, which bounds the window.
        m_windowLength = m_file->ReadAt(m_window.data(), want, start);
        m_file->SetReadWindow(m_window.data(), m_windowStart, m_windowLength);
    }

    static constexpr std::int64_t kWindow = 256 * 1024;
    std::unique_ptr<CPackedFile> m_file;
    // Refers to the source's list, so the ArchiveSource must outlive every worker it makes.
    const std::vector<ArchiveEntry>& m_entries;
    std::int64_t m_length;
    std::vector<BYTE> m_window;
    std::int64_t m_windowStart = 0;
    std::int64_t m_windowLength = 0;
};

}  // namespace

std::unique_ptr<JobSource::Worker> ArchiveSource::MakeWorker(std::string& why) {
    std::unique_ptr<CPackedFile> file(CreatePackedFile(m_path.c_str(), kindLzw));
    CFileException failure;
    if (!file->Open(m_path.c_str(), CFile::modeRead, &failure)) {
        why = std::string("the archive cannot be opened: ") + failure.what();
        return nullptr;
    }
    // GetLength can throw CFileException, which becomes a reason instead of a worker.
    try {
        auto length = static_cast<std::int64_t>(file->GetLength());
        return std::make_unique<Decoder>(std::move(file), m_entries, length);
    } catch (const CFileException& exception) {
        why = std::string("the archive cannot be read: ") + exception.what();
        return nullptr;
    }
}

}  // namespace aqx
