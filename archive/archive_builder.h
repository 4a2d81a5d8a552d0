// ArchiveBuilder: writes a whole archive, entry by entry, then the name table.
//
// The archive grows in a temporary file beside its final path, which it replaces only when
// Finish has written the name table (N, then each name's 32-bit length and bytes) and the
// table's offset T as the file's last 4 bytes. Abandoned or failed, it leaves the final
// path as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/packed_file.h"
#include "platform/core/whole_file.h"

namespace aqx {

class ArchiveBuilder {
  public:
    // Called as an entry's bytes are coded, with the count of bytes just taken.
    using Progress = std::function<void(std::uint64_t bytes)>;

    explicit ArchiveBuilder(PackedKind kind);
    ~ArchiveBuilder();
    ArchiveBuilder(const ArchiveBuilder&) = delete;
    ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

    // Starts an archive that Finish will put at path (a Windows or host path).
    bool Begin(const std::string& path, std::string& error);
    // Adds the file at sourcePath as entry name, read and coded a block at a time.
    bool AddFile(const std::string& name, const std::string& sourcePath, std::string& error,
                 const Progress& progress = {});
    // Adds bytes held in memory as entry name.
    bool AddData(const std::string& name, const void* data, std::size_t size, std::string& error);
    // Writes the name table and T and moves the archive to its path.
    bool Finish(std::string& error);
    // Removes the temporary file; the destructor does it too unless Finish succeeded.
    void Abandon();

  private:
    bool CheckName(const std::string& name, std::string& error) const;
    bool StartEntry(CPackedFile& file, std::string& error);
    bool EndEntry(CPackedFile& file, const std::string& name, std::string& error);

    PackedKind m_kind;
    std::string m_target;
    WholeFile m_whole;   // the archive until it is complete
    std::string m_temp;  // the Windows path of m_whole's temporary file
    std::vector<std::string> m_names;
    bool m_begun = false;
};

}  // namespace aqx
