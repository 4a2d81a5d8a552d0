/*
 * Reads an archive laid out as an 8-byte magic, then entries of an 8-byte header (unpacked and
 * packed size, little-endian) each followed by its packed bytes, then the name table at offset T,
 * with T in the last 4 bytes. Open checks T and the name table and walks every header once to
 * count entries and totals. Next then pairs the i-th name with the i-th header through two forward
 * Cursors, and Decode hands one entry at a time to the packed-file decoder. Next and Decode rely
 * on a successful Open, and entries come only in table order.
 */
#include "archive/archive_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/entry_name.h"
#include "archive/lzw_file.h"
#include "platform/core/little_endian.h"

namespace aqx {
namespace {

// Entry headers begin right after the 8-byte magic.
constexpr std::int64_t kFirstHeader = 8;

// Count(1, "entry", "entries") gives "1 entry" and Count(3, "byte") gives "3 bytes"; units is
// needed only where adding "s" does not form the plural.
std::string Count(std::uint64_t value, const char* unit, const char* units = nullptr) {
    std::string plural = units ? units : std::string(unit) + "s";
    return std::to_string(value) + " " + (value == 1 ? std::string(unit) : plural);
}

}  // namespace

// Reads forward through one region of the file, a block at a time; refuses to go past the
// region's end.
class ArchiveReader::Cursor {
  public:
    // block: bytes read at a time. Walking the headers skips from one to the next across
    // every entry's data, so a large block reads many of them at once.
    Cursor(CFile& file, std::int64_t position, std::int64_t end, std::size_t block = 4096)
        : m_file(file), m_position(position), m_end(end), m_block(block) {}

    std::int64_t Position() const { return m_position; }
    std::int64_t Left() const { return m_end - m_position; }
    // Skip moves without reading and may carry the position past the end; Left then goes negative
    // and every later Read fails.
    void Skip(std::int64_t count) { m_position += count; }

    bool Read(void* out, std::size_t count) {
        // Left is clamped at 0 so a cursor skipped past its end refuses any read instead of
        // comparing with a negative count.
        if (count > static_cast<std::uint64_t>(std::max<std::int64_t>(Left(), 0)))
            return false;
        auto* bytes = static_cast<BYTE*>(out);
        while (count > 0) {
            // The cached block is reloaded only when the position has left it, so several small
            // reads inside one block cost one file read.
            if (m_position < m_blockStart || m_position >= m_blockStart + m_blockCount)
                Load();
            // A load that brings no bytes means the file is shorter than its region claims, and
            // the read fails.
            if (m_blockCount == 0)
                return false;
            auto offset = static_cast<std::size_t>(m_position - m_blockStart);
            std::size_t take = std::min(count, static_cast<std::size_t>(m_blockCount) - offset);
            std::memcpy(bytes, m_block.data() + offset, take);
            bytes += take;
            count -= take;
            m_position += static_cast<std::int64_t>(take);
        }
        return true;
    }

    bool ReadDword(DWORD& value) {
        BYTE bytes[4];
        if (!Read(bytes, sizeof bytes))
            return false;
        value = LoadLe32(bytes);
        return true;
    }

  private:
    void Load() {
        m_blockStart = m_position;
        // A load never reads past the region's end, so the names cursor never takes in the
        // trailing T.
        auto want = static_cast<UINT>(
            std::min<std::int64_t>(static_cast<std::int64_t>(m_block.size()), Left()));
        m_blockCount = static_cast<int>(m_file.ReadAt(m_block.data(), want, m_position));
    }

    CFile& m_file;
    std::int64_t m_position;
    std::int64_t m_end;
    std::int64_t m_blockStart = 0;
    int m_blockCount = 0;
    std::vector<BYTE> m_block;
};

std::uint64_t MaxUnpackedSize(PackedKind kind, DWORD packedSize) {
    // Each case is an upper bound on what packedSize bytes can decode to; Next flags an entry
    // whose claimed size exceeds it.
    std::uint64_t bits = std::uint64_t{packedSize} * 8;
    switch (kind) {
        case kindLzss:  // every token gives at most one byte per bit it takes
        case kindHuff:  // every symbol takes at least one bit
            return bits;
        case kindLzw: {
            // Codes take 9 bits or more; the n-th code of a run gives at most n bytes, and
            // no string is longer than the dictionary.
            std::uint64_t codes = bits / 9;
            // Beyond 100000 codes the triangle is not computed and the dictionary bound alone
            // decides. For 9 packed bytes, 72 bits give 8 codes and a triangle of 36 bytes, unless
            // 8 times kSlotCount is smaller.
            std::uint64_t triangle = codes < 100000 ? codes * (codes + 1) / 2 : ~std::uint64_t{0};
            return std::min(triangle, codes * CLzwFile::kSlotCount);
        }
        default:
            // Stored entries unpack to their packed bytes as they are, so the bound is the packed
            // size itself.
            return packedSize;
    }
}

std::string DescribeDecodeResult(const EntryDecodeResult& result, DWORD unpackedSize) {
    if (result.Whole(unpackedSize))
        return {};
    std::string progress = std::to_string(result.produced) + " of " + Count(unpackedSize, "byte");
    // The causes are checked in this order, so running past the data is reported ahead of corrupt
    // codes when both are set.
    if (result.ranPastData)
        return "its coded data ends too early (" + progress + " decoded)";
    if (result.malformed)
        return "its coded data is corrupt (" + progress + " decoded)";
    if (result.endCodeEarly)
        return "its end code comes after only " + progress;
    return "only " + progress + " decode";
}

const char* KindName(PackedKind kind) {
    switch (kind) {
        case kindHuff:
            return "huff";
        case kindLzss:
            return "lzss";
        case kindLzw:
            return "lzw";
        default:
            return "stored";
    }
}

ArchiveReader::ArchiveReader() = default;
ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Open(const std::string& path, std::string& error) {
    m_path = path;
    // m_file serves the structural checks through Cursors; the decoder below opens the path
    // separately.
    m_file = std::make_unique<CFile>();
    CFileException failure;
    if (!m_file->Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &failure)) {
        error = std::string("cannot open it: ") + failure.what();
        return false;
    }
    try {
        m_kind = DetectPackedKind(path.c_str());
        m_length = static_cast<std::int64_t>(m_file->GetLength());
        // Missing magic is not fatal by itself; it only prefixes whatever error follows, as a
        // hint.
        std::string unknown = m_kind == kindNone ? "it has no archive magic, and " : "";
        // 16 bytes is the smallest archive: the 8-byte magic, a name count and T.
        if (m_length < 16) {
            error = unknown + "it is too short to be an archive (" + Count(m_length, "byte") + ")";
            return false;
        }
        Cursor tail(*m_file, m_length - 4, m_length);
        DWORD tableOffset = 0;
        // If the read comes up short, tableOffset stays 0, which the range check below rejects.
        tail.ReadDword(tableOffset);
        m_tableOffset = tableOffset;
        // T must leave room for the magic before it and for the count and T itself after it; T =
        // length - 8 is a table with nothing but its count.
        if (m_tableOffset < kFirstHeader || m_tableOffset > m_length - 8) {
            error = unknown + "its name table offset (" + std::to_string(m_tableOffset) +
                    ") lies outside the file of " + Count(m_length, "byte");
            return false;
        }
        if (std::string problem = CheckNames(); !problem.empty()) {
            error = unknown + "its name table is damaged: " + problem;
            return false;
        }
        WalkEntries();
        // Names start after the 4-byte count and stop before T; headers run from the first header
        // up to the table.
        m_names = std::make_unique<Cursor>(*m_file, m_tableOffset + 4, m_length - 4, 65536);
        m_headers = std::make_unique<Cursor>(*m_file, kFirstHeader, m_tableOffset, 65536);
        m_decoder.reset(CreatePackedFile(path.c_str(), m_kind));
        if (!m_decoder->Open(path.c_str(), CFile::modeRead, &failure)) {
            error = std::string("cannot open it: ") + failure.what();
            return false;
        }
    } catch (const CFileException& exception) {
        error = std::string("cannot read it: ") + exception.what();
        return false;
    }
    m_next = 0;
    return true;
}

std::string ArchiveReader::CheckNames() {
    Cursor table(*m_file, m_tableOffset, m_length - 4);
    DWORD count = 0;
    table.ReadDword(count);
    // The count is read as signed; a negative one is recorded as a problem, not a failure, and
    // treated as no names, so Open still succeeds.
    auto signedCount = static_cast<std::int32_t>(count);
    m_nameCount = signedCount > 0 ? signedCount : 0;
    if (signedCount < 0)
        m_problem = "its name table claims a negative number of names (" +
                    std::to_string(signedCount) + "); no entry is ever extracted";
    // Every name needs at least its 4-byte length, so 40 bytes left after the count can hold at
    // most 10 names.
    if (m_nameCount > table.Left() / 4) {
        return "it claims " + Count(m_nameCount, "name") + ", more than its " +
               Count(table.Left(), "byte") + " can hold";
    }
    for (int k = 0; k < m_nameCount; ++k) {
        DWORD length = 0;
        if (!table.ReadDword(length))
            return "name " + std::to_string(k) + " runs past the end of the file";
        // Each length is checked before it is skipped, so a wild length cannot carry the cursor
        // far past the table.
        if (length > kMaxEntryName) {
            return "name " + std::to_string(k) + " claims " +
                   std::to_string(static_cast<std::int32_t>(length)) + " bytes (at most 255)";
        }
        if (table.Left() < length)
            return "name " + std::to_string(k) + " runs past the end of the file";
        table.Skip(length);
    }
    return {};
}

void ArchiveReader::WalkEntries() {
    Cursor headers(*m_file, kFirstHeader, m_tableOffset, 65536);
    int found = 0;
    while (headers.Left() > 0) {
        BYTE fields[8];
        if (!headers.Read(fields, sizeof fields)) {
            m_problem = "the entries end in the middle of a header before the name table";
            break;
        }
        DWORD unpacked = LoadLe32(fields);
        DWORD packed = LoadLe32(fields + 4);
        // A packed size running past the table marks where the sizes go wrong; from m_brokenAt on,
        // entries cannot be placed.
        if (packed > headers.Left()) {
            m_brokenAt = found;
            break;
        }
        headers.Skip(packed);
        m_totalUnpacked += unpacked;
        m_totalPacked += packed;
        ++found;
    }
    m_entriesFound = found;
    // More headers than names is only recorded as a problem; names left without a header are
    // handled one by one in Next.
    if (m_brokenAt < 0 && m_problem.empty() && found > m_nameCount) {
        m_problem = "the archive holds " + Count(found, "entry", "entries") + " but names only " +
                    std::to_string(m_nameCount) + "; the others are never extracted";
    }
}

bool ArchiveReader::Next(ArchiveEntry& entry) {
    if (m_next >= m_nameCount)
        return false;
    entry = ArchiveEntry{};
    entry.index = m_next++;
    DWORD length = 0;
    // CheckNames has already bounded each length by 255 and by the table's end, so these reads
    // need no checks of their own.
    m_names->ReadDword(length);
    entry.name.resize(length);
    m_names->Read(entry.name.data(), length);

    // With 3 headers found and none broken, names 3 and up get "no entry"; if header 2 was broken,
    // name 2 still reads its header so its sizes appear, and names 3 and up cannot be found.
    if (entry.index > m_entriesFound || (entry.index == m_entriesFound && m_brokenAt < 0)) {
        entry.problem = m_brokenAt >= 0 ? "it cannot be found: the sizes of entry " +
                                              std::to_string(m_brokenAt) + " are damaged"
                                        : "the archive has no entry for this name";
        return true;
    }
    // The header offset and both sizes are what Decode passes to SelectKnownEntry.
    entry.headerOffset = m_headers->Position();
    BYTE fields[8] = {};
    m_headers->Read(fields, sizeof fields);
    entry.unpackedSize = LoadLe32(fields);
    entry.packedSize = LoadLe32(fields + 4);
    // Skipping the packed bytes leaves the cursor on the next header, keeping names and headers in
    // step.
    m_headers->Skip(entry.packedSize);
    if (entry.index == m_brokenAt) {
        entry.problem = "its packed size (" + std::to_string(entry.packedSize) +
                        ") runs past the end of the entries";
    } else if (entry.unpackedSize > MaxUnpackedSize(m_kind, entry.packedSize)) {
        entry.problem = "it claims " + Count(entry.unpackedSize, "byte") + " from only " +
                        Count(entry.packedSize, "packed byte");
    }
    return true;
}

std::string ArchiveReader::Decode(const ArchiveEntry& entry, const CPackedFile::PieceSink& sink) {
    // An entry flagged by Next is never decoded; its problem is returned as the reason.
    if (!entry.problem.empty())
        return entry.problem;
    try {
        if (!m_decoder->SelectKnownEntry(entry.headerOffset, entry.unpackedSize, entry.packedSize))
            return "it cannot be found";
        bool stopped = false;
        EntryDecodeResult result = m_decoder->DecodeSelected([&](const BYTE* data, UINT count) {
            // A sink returning false stops the decode, and "stopped" is returned in place of a
            // description, so the caller reports its own reason.
            stopped = !sink(data, count);
            return !stopped;
        });
        if (stopped)
            return "stopped";
        return DescribeDecodeResult(result, entry.unpackedSize);
    } catch (const CFileException& exception) {
        return std::string("it cannot be read: ") + exception.what();
    }
}

}  // namespace aqx
