// Extraction of an archive's entries into a folder, safely.
//
// Every entry is written at its stored relative path under the target folder, replacing a
// file already there. A name that is absolute, carries a drive or climbs out with ".." is
// refused; a damaged entry is never written. Each file is written to a temporary file
// beside it and renamed over the target only when the entry decoded whole, so an existing
// file is never replaced by a damaged or partial one. Entries are streamed: memory does
// not grow with their sizes. A written file that is a program (an ELF file or a "#!"
// script) is made executable, since the format keeps no file modes.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_reader.h"

namespace aqx {

class ExtractObserver {
  public:
    virtual ~ExtractObserver() = default;
    // Before entry is written (also for entries that are then refused).
    virtual void OnEntryStart(const ArchiveEntry& /*entry*/) {}
    // As bytes of the current entry are written.
    virtual void OnBytes(std::uint64_t /*count*/) {}
    // After entry: failure is empty when it was written, else why it was not.
    virtual void OnEntryDone(const ArchiveEntry& /*entry*/, const std::string& /*failure*/) {}
};

struct ExtractSummary {
    int written = 0;
    int failed = 0;
};

// Writes entry under targetFolder (a Windows or host path); empty on success, else why not.
std::string ExtractEntry(ArchiveReader& reader, const ArchiveEntry& entry,
                         const std::string& targetFolder, ExtractObserver* observer = nullptr);

// Extracts every entry of an open reader in table order.
ExtractSummary ExtractArchive(ArchiveReader& reader, const std::string& targetFolder,
                              ExtractObserver& observer);

}  // namespace aqx
