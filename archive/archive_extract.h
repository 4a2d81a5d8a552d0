// Extraction of an archive's entries into a folder, safely.
//
// Every entry is written at its stored relative path under the target folder, replacing a
// file already there. A name that is absolute, carries a drive or climbs out with ".." is
// refused; a damaged entry is never written, nor one that would replace the archive itself or
// the file of an earlier entry. Each file is written to a temporary file beside it and
// renamed over the target only when the entry decoded whole, so an existing file is never
// replaced by a damaged or partial one. Entries are streamed: memory does not grow with
// their sizes (only their names are kept, to catch the clashes). A written file that is a program
// (an ELF file or a "#!" script) is made executable, since the format keeps no file modes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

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

// Extracts every entry of the reader, open on archivePath, in table order. Refused besides
// what ExtractEntry refuses: an entry whose file would be the archive itself (the device and
// inode decide, so a name that differs in case or a link is caught), and one whose file is
// that of an earlier entry on Windows (see EntryNameClashes): the earlier one is kept.
ExtractSummary ExtractArchive(ArchiveReader& reader, const std::string& archivePath,
                              const std::string& targetFolder, ExtractObserver& observer);

// The names of the entries met so far, to tell when one names the same file as an earlier
// one: on Windows, where names differ only in the case of their letters (as the platform's
// lookups compare them) or in "\" and "/", they are one file, and writing both would keep
// only the second without a word.
class EntryNameClashes {
  public:
    // Why name may not be written, naming the earlier entry it is one file with, or empty
    // when it is the first of its file; name is remembered either way.
    std::string Check(const std::string& name);

  private:
    std::unordered_map<std::string, std::string> m_seen;  // the names folded, as they were
};

}  // namespace aqx
