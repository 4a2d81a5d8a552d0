// Helpers for the archive tests: sample data, and entries written and read back through
// the real file classes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/packed_file.h"
#include "tests/support/temp_folder.h"

// Failure messages name the codec; beside PackedKind so that lookup finds it.
inline std::ostream& operator<<(std::ostream& out, PackedKind kind) {
    return out << aqx::KindName(kind);
}

namespace aqx::test {

// Deterministic sample data of a given size.
std::string TextData(std::size_t size);                   // English-like words and lines
std::string RandomData(std::size_t size, unsigned seed);  // incompressible bytes
std::string RunData(std::size_t size);                    // long runs of a few byte values

// The file's bytes.
std::string FileBytes(const std::string& hostPath);
std::vector<std::uint8_t> Bytes(const std::string& text);

class ArchiveTest : public TempFolderTest {
  protected:
    // Writes entries (the first opening a new archive, each further one appended) without a
    // name table;
    // WritePacked gets each entry in pieces of pieceSize bytes (0: one call). Returns the
    // archive's host path.
    std::string WriteEntries(const std::string& name, PackedKind kind,
                             const std::vector<std::string>& entries, std::size_t pieceSize = 0);
    // The coded bytes of the first entry of an archive written with WriteEntries.
    std::vector<std::uint8_t> CodedBytes(const std::string& hostPath);
    // Entry index decoded with one Read of its unpacked size.
    std::string ReadEntry(const std::string& hostPath, int index);
    // Entry index decoded piece by piece, confined to its packed bytes.
    std::string DecodeEntry(const std::string& hostPath, int index,
                            EntryDecodeResult* result = nullptr);
};

}  // namespace aqx::test
