#include "engine/archive_source.h"

#include <memory>

#include "engine/interrupt.h"

namespace aqx {
namespace {

class Decoder : public JobSource::Worker {
  public:
    Decoder(std::unique_ptr<CPackedFile> file, const std::vector<ArchiveEntry>& entries)
        : m_file(std::move(file)), m_entries(entries) {}

    std::string Produce(FileJob& job, FileWriter& out, const std::atomic<bool>& stop) override {
        const ArchiveEntry& entry = m_entries.at(job.source);
        try {
            if (!m_file->SelectKnownEntry(entry.headerOffset, entry.unpackedSize, entry.packedSize))
                return "damaged: it cannot be found";
            bool written = true;
            EntryDecodeResult result = m_file->DecodeSelected([&](const BYTE* data, UINT count) {
                written = out.Write(data, count);
                return written && !stop.load(std::memory_order_relaxed) && !InterruptSignal();
            });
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
    std::unique_ptr<CPackedFile> m_file;
    const std::vector<ArchiveEntry>& m_entries;
};

}  // namespace

std::unique_ptr<JobSource::Worker> ArchiveSource::MakeWorker(std::string& why) {
    std::unique_ptr<CPackedFile> file(CreatePackedFile(m_path.c_str(), kindLzw));
    CFileException failure;
    if (!file->Open(m_path.c_str(), CFile::modeRead, &failure)) {
        why = std::string("the archive cannot be opened: ") + failure.what();
        return nullptr;
    }
    return std::make_unique<Decoder>(std::move(file), m_entries);
}

}  // namespace aqx
