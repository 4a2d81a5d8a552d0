// ArchiveReader: reads an archive as a whole, trusting none of its fields.
//
// Open checks the frame before anything is decoded: the name table offset T in the last 4
// bytes, the name table (every record inside the file, lengths 0 to 255) and the chain of
// entry headers from the magic up to T. Entries are then taken one at a time with Next,
// name and sizes together, so memory stays the same whatever the number of entries; an
// entry whose sizes cannot be right carries its problem and is never decoded. Decode
// streams one entry's bytes in pieces and tells a whole entry from a damaged one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/packed_file.h"

namespace aqx {

struct ArchiveEntry {
    int index = 0;
    std::string name;
    DWORD unpackedSize = 0;
    DWORD packedSize = 0;
    std::int64_t headerOffset = 0;  // file offset of the entry's two size fields
    std::string problem;  // why the entry is damaged as it stands; empty when it may decode
};

// The most bytes a valid entry of the kind can decode from packedSize bytes.
std::uint64_t MaxUnpackedSize(PackedKind kind, DWORD packedSize);

// What is wrong with an entry whose decoding ended so, or empty when it decoded whole.
std::string DescribeDecodeResult(const EntryDecodeResult& result, DWORD unpackedSize);

// The codec's name for messages: "huff", "lzss", "lzw" or "stored".
const char* KindName(PackedKind kind);

class ArchiveReader {
  public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens path (a Windows or host path) and checks its frame; on failure error says why.
    bool Open(const std::string& path, std::string& error);

    PackedKind Kind() const { return m_kind; }
    int NameCount() const { return m_nameCount; }
    // Sums over the entries the headers hold (as far as the chain of headers is whole).
    std::uint64_t TotalUnpacked() const { return m_totalUnpacked; }
    std::uint64_t TotalPacked() const { return m_totalPacked; }
    // A fault of the archive as a whole that does not stop its entries from being read
    // (entries that no name refers to); empty when there is none.
    const std::string& Problem() const { return m_problem; }

    // The next entry in table order; false after the last.
    bool Next(ArchiveEntry& entry);

    // Decodes entry (the last one Next gave) into sink, piece by piece. Returns empty when
    // the entry decoded whole to its unpacked size, else what is wrong with it. When sink
    // returns false, decoding stops and the result is "stopped".
    std::string Decode(const ArchiveEntry& entry, const CPackedFile::PieceSink& sink);

  private:
    class Cursor;

    std::string CheckNames();
    void WalkEntries();

    std::unique_ptr<CFile> m_file;
    std::unique_ptr<Cursor> m_names;
    std::unique_ptr<Cursor> m_headers;
    std::unique_ptr<CPackedFile> m_decoder;
    std::string m_path;
    PackedKind m_kind = kindNone;
    std::int64_t m_length = 0;
    std::int64_t m_tableOffset = 0;
    int m_nameCount = 0;
    int m_next = 0;
    int m_entriesFound = 0;  // entries whose headers lie whole before the name table
    int m_brokenAt = -1;     // entry whose sizes run past the name table, if any
    std::uint64_t m_totalUnpacked = 0;
    std::uint64_t m_totalPacked = 0;
    std::string m_problem;
};

}  // namespace aqx
