// The bytes of an archive's entries, decoded side by side: each worker has a decoder of its
// own over the archive and takes entries by the offsets the checking reader found.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "engine/job_runner.h"

namespace aqx {

class ArchiveSource : public JobSource {
  public:
    // entries: the archive's entries as ArchiveReader gave them; a job's source is an index.
    ArchiveSource(std::string path, std::vector<ArchiveEntry> entries)
        : m_path(std::move(path)), m_entries(std::move(entries)) {}

    std::unique_ptr<Worker> MakeWorker(std::string& why) override;

  private:
    std::string m_path;
    std::vector<ArchiveEntry> m_entries;
};

}  // namespace aqx
