/*
 * Holds the container logic shared by every codec. The magic decides which class the factory
 * builds. OpenContainer checks the mode and sets up the first or appended entry's size fields, and
 * Close reopens the file to write those sizes back after the codec finishes its entry. Reading
 * goes through SelectEntry or SelectKnownEntry, which fix m_nDataStart and reset the transfer
 * state, then through Read or DecodeSelected, which pull pieces from the codec's DecodeSome.
 * Beneath the codecs, RefillTransfer fills m_pBuffer from the read window or by file offset,
 * FillRack and GetBits read bits most significant first, and EmitRackBytes and FlushBits write
 * them.
 */
#include "archive/packed_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/huff_file.h"
#include "archive/lzss_file.h"
#include "archive/lzw_file.h"
#include "archive/stored_file.h"
#include "platform/core/little_endian.h"

DWORD g_archiveBase = 0;

using aqx::LoadLe32;
using aqx::StoreLe32;

namespace {

// Indexed by the kind's value in PackedMagic, so the order must stay Huff, LZSS, LZW. Each holds
// exactly 8 significant characters, the LZW one ending in a space.
constexpr const char* kMagics[] = {"QXFFHUFF", "QXFFLZSS", "QXFFLZW "};
constexpr UINT kModeCreateWrite = CFile::modeCreate | CFile::modeWrite;

}  // namespace

// The selector is compared as a long long, so 2 gives kindLzw, while 3, -1 or a value outside int
// range all give kindNone.
PackedKind PackedKindFromSelector(long long selector) {
    return selector >= static_cast<int>(kindHuff) && selector <= static_cast<int>(kindLzw)
               ? static_cast<PackedKind>(selector)
               : kindNone;
}

const char* PackedMagic(PackedKind kind) {
    int index = static_cast<int>(kind);
    // kindNone is -1 and fails the range check, so it gets null rather than reading before the
    // array.
    return index >= 0 && index <= static_cast<int>(kindLzw) ? kMagics[index] : nullptr;
}

PackedKind DetectPackedKind(LPCSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return kindNone;
    char magic[8];
    UINT got = 0;
    // A failing read throws CFileException; it counts as no recognised kind, as an unopenable file
    // does.
    try {
        got = file.Read(magic, sizeof magic);
    } catch (const CFileException&) {
        return kindNone;
    }
    if (got < sizeof magic)
        return kindNone;
    for (PackedKind kind : {kindHuff, kindLzss, kindLzw}) {
        if (std::memcmp(magic, PackedMagic(kind), sizeof magic) == 0)
            return kind;
    }
    return kindNone;
}

CPackedFile* CreatePackedFile(LPCSTR path, PackedKind defaultKind) {
    // A non-empty path lets the file's own magic decide even when it names nothing, so a missing
    // or unrecognised file yields CStoredFile whatever defaultKind says.
    PackedKind kind = (path && *path) ? DetectPackedKind(path) : defaultKind;
    switch (kind) {
        case kindHuff:
            return new CHuffFile;
        case kindLzss:
            return new CLzssFile;
        case kindLzw:
            return new CLzwFile;
        default:
            return new CStoredFile;
    }
}

// ---------------------------------------------------------------------------------------
// Opening and closing

CPackedFile::~CPackedFile() {
    // Quiet, so a failing flush during destruction is dropped instead of thrown out of the
    // destructor.
    CloseContainer(true);
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
}

BOOL CPackedFile::Open(LPCSTR path, UINT mode, CFileException* error) {
    return OpenContainer(path, mode, error);
}

BOOL CPackedFile::OpenContainer(LPCSTR path, UINT mode, CFileException* error) {
    // Reopening an open object first closes the previous file quietly, flushing any pending bytes.
    if (m_bOpen)
        CloseContainer(true);
    delete[] m_pBuffer;
    m_pBuffer = new (std::nothrow) BYTE[kTransferSize];
    if (!m_pBuffer)
        return FALSE;
    // Any mode other than the three listed fails before the file is touched, and the fresh buffer
    // is freed again.
    if (mode != CFile::modeRead && mode != CFile::modeWrite && mode != kModeCreateWrite) {
        delete[] m_pBuffer;
        m_pBuffer = nullptr;
        return FALSE;
    }
    if (mode != kModeCreateWrite) {
        PackedKind fileKind = DetectPackedKind(path);
        // Appending codes the entry with this class's codec: into an archive of another
        // kind that would make an entry no reader can decode.
        if (mode == CFile::modeWrite && fileKind != m_nKind)
            return FALSE;
        // For reading, the kind comes from the file rather than the class, so a file with no known
        // magic is read back as plain bytes in the kindNone branch below.
        m_nKind = fileKind;
    }
    m_szPath = path ? path : "";
    m_nPackedSize = m_nUnpackedSize = 0;
    m_nConsumed = m_nLimit = 0;
    m_nBufIndex = m_nBufCount = 0;
    // The first entry's size fields sit just past the 8-byte magic.
    m_nHeaderPos = std::int64_t{g_archiveBase} + 8;
    m_nOpenMode = mode;
    m_nWalkIndex = -1;
    if (!CFile::Open(path, mode, error))
        return FALSE;

    m_nFileLength = m_nLimit = static_cast<std::int64_t>(GetLength());
    m_nDataStart = 0;
    if (mode == CFile::modeWrite) {
        // An appended entry starts at the current end. Its 8 zero bytes reserve the size fields
        // that Close fills in, so with an archive 1,000 bytes long the header is at 1,000 and the
        // coded data at 1,008.
        m_nConsumed = m_nHeaderPos = static_cast<std::int64_t>(SeekToEnd());
        const BYTE zeros[8] = {};
        CFile::Write(zeros, sizeof zeros);
        m_nConsumed += 8;
    } else if (mode == CFile::modeRead) {
        if (m_nKind != kindNone) {
            // A file too short to hold the size fields reads as an empty entry.
            if (!ReadSizesAt(m_nHeaderPos, m_nUnpackedSize, m_nPackedSize)) {
                m_nUnpackedSize = m_nPackedSize = 0;
            }
            m_nDataStart = m_nHeaderPos + 8;
            // The clamp keeps a truncated file consistent: for a 10-byte file the data start of 16
            // becomes 10, so the first refill finds nothing.
            Seek(std::min(m_nDataStart, m_nFileLength), CFile::begin);
            m_nConsumed = std::min(m_nDataStart, m_nFileLength);
        } else {
            // An unrecognised file is one entry of raw bytes; its length is cut to 32 bits.
            m_nUnpackedSize = m_nPackedSize = static_cast<DWORD>(m_nFileLength);
        }
    } else if (m_nKind != kindNone) {
        // A new archive gets its magic followed by zeroed size fields at offset 8, matching
        // m_nHeaderPos. A stored file gets no header at all.
        BYTE header[16] = {};
        std::memcpy(header, PackedMagic(m_nKind), 8);
        CFile::Write(header, sizeof header);
    }
    m_bOpen = TRUE;
    m_bReading = mode == CFile::modeRead;
    m_bWriting = !m_bReading;
    m_nRack = 0;
    m_nRackBits = 0;
    m_nPastEnd = 0;
    return TRUE;
}

void CPackedFile::Close() {
    bool finishing = m_bOpen && m_bWriting;
    // The codec's end code and last bits must reach the transfer buffer before CloseContainer
    // flushes it.
    if (finishing)
        FinishEntry();
    bool writeSizes = finishing && WritesSizes();
    // Not quiet: a failing final write is thrown to the caller here.
    CloseContainer(false);
    if (!writeSizes)
        return;
    // The sizes are only known now, so they are written through a second handle opened on the same
    // path after the first is closed.
    CFile sizes;
    CFileException error;
    if (!sizes.Open(m_szPath, CFile::modeWrite, &error))
        throw error;
    BYTE fields[8];
    StoreLe32(fields, m_nUnpackedSize);
    StoreLe32(fields + 4, m_nPackedSize);
    sizes.Seek(m_nHeaderPos, CFile::begin);
    sizes.Write(fields, sizeof fields);
    sizes.Close();
}

void CPackedFile::CloseContainer(bool quiet) {
    if (!m_bOpen)
        return;
    // Flags are cleared first, so a second call, or the destructor after a failed close, does
    // nothing.
    m_bOpen = m_bReading = m_bWriting = FALSE;
    try {
        if (m_nBufCount > 0 && m_nOpenMode != CFile::modeRead)
            CFile::Write(m_pBuffer, m_nBufCount);
        m_nBufCount = 0;
        delete[] m_pBuffer;
        m_pBuffer = nullptr;
        CFile::Close();
    } catch (const CFileException&) {
        delete[] m_pBuffer;
        m_pBuffer = nullptr;
        CFile::Abort();
        if (!quiet)
            throw;
    }
}

// ---------------------------------------------------------------------------------------
// Entry selection

bool CPackedFile::ReadSizesAt(std::int64_t position, DWORD& unpacked, DWORD& packed) {
    BYTE fields[8];
    // Fewer than 8 bytes leaves unpacked and packed untouched.
    if (ReadAt(fields, sizeof fields, position) < sizeof fields)
        return false;
    unpacked = LoadLe32(fields);
    packed = LoadLe32(fields + 4);
    return true;
}

BOOL CPackedFile::SelectEntry(int index, DWORD base) {
    // The base is recorded even when the selection fails.
    g_archiveBase = base;
    if (!m_bOpen || m_nOpenMode != CFile::modeRead || index < 0)
        return FALSE;
    std::int64_t remembered = static_cast<std::int64_t>(GetPosition());
    std::int64_t length = static_cast<std::int64_t>(GetLength());

    int k = 0;
    std::int64_t at = std::int64_t{base} + 8;
    // The cached walk is reused only for the same base, an index not before the cached one, and an
    // unchanged file length. Otherwise the walk starts at the first header.
    if (m_nWalkIndex >= 0 && m_nWalkBase == base && index >= m_nWalkIndex &&
        length == m_nFileLength) {
        k = m_nWalkIndex;
        at = m_nWalkPos;
    }
    for (;;) {
        DWORD unpacked = 0, packed = 0;
        if (!ReadSizesAt(at, unpacked, packed))
            break;
        if (k == index) {
            m_nUnpackedSize = unpacked;
            m_nPackedSize = packed;
            m_nHeaderPos = at;
            m_nWalkIndex = k;
            m_nWalkPos = at;
            m_nWalkBase = base;
            m_nFileLength = length;
            ResetTransfer(at + 8);
            return TRUE;
        }
        // Each header is followed by its packed bytes, so an entry at 8 with 100 packed bytes puts
        // the next header at 116.
        at += 8 + std::int64_t{packed};
        ++k;
        // The walk ends at the file's end or when fewer than 8 bytes remain for a header. The
        // position is then restored and FALSE returned.
        if (at >= length)
            break;
    }
    Seek(remembered, CFile::begin);
    return FALSE;
}

BOOL CPackedFile::SelectKnownEntry(std::int64_t headerOffset, DWORD unpackedSize,
                                   DWORD packedSize) {
    // Rejects an offset inside the magic or an entry whose data would run past the length recorded
    // when the file was opened or last walked.
    if (!m_bOpen || m_nOpenMode != CFile::modeRead || headerOffset < 8 ||
        headerOffset + 8 + std::int64_t{packedSize} > m_nFileLength)
        return FALSE;
    m_nUnpackedSize = unpackedSize;
    m_nPackedSize = packedSize;
    m_nHeaderPos = headerOffset;
    // The known offset says nothing about the entry's index, so the cached walk is dropped.
    m_nWalkIndex = -1;
    ResetTransfer(headerOffset + 8);
    return TRUE;
}

void CPackedFile::ResetTransfer(std::int64_t dataStart) {
    // Reads go by offset (ReadAt), so nothing needs seeking here.
    m_nDataStart = dataStart;
    m_nConsumed = std::min(dataStart, m_nFileLength);
    // Buffered bytes and rack bits from the previous entry are discarded so the codec starts on
    // the entry's first byte.
    m_nBufIndex = m_nBufCount = 0;
    m_nRack = 0;
    m_nRackBits = 0;
    m_nPastEnd = 0;
}

// ---------------------------------------------------------------------------------------
// Decoding

UINT CPackedFile::DecodeSome(const BYTE*&, UINT) {
    return 0;
}

UINT CPackedFile::Read(void* buffer, UINT count) {
    if (!m_bReading)
        return 0;
    // StartEntry runs on every call and resets the codec, which is why a second call for the same
    // entry would not continue where the first stopped.
    StartEntry();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const BYTE* data = nullptr;
        UINT got = DecodeSome(data, std::min(count - done, kPieceSize));
        // Zero means the coded data has ended; the bytes so far are returned.
        if (got == 0)
            break;
        std::memcpy(out + done, data, got);
        done += got;
    }
    return done;
}

EntryDecodeResult CPackedFile::DecodeSelected(const PieceSink& sink, bool confineToEntry) {
    EntryDecodeResult result;
    if (!m_bReading)
        return result;
    // Rewinds to the entry's data, so the same entry can be decoded again.
    ResetTransfer(m_nDataStart);
    if (confineToEntry)
        m_nLimit = std::min(m_nFileLength, m_nDataStart + std::int64_t{m_nPackedSize});
    m_bMalformed = m_bEndCode = false;
    StartEntry();
    try {
        while (result.produced < m_nUnpackedSize) {
            const BYTE* data = nullptr;
            auto wanted = static_cast<UINT>(
                std::min<std::uint64_t>(m_nUnpackedSize - result.produced, kPieceSize));
            UINT got = DecodeSome(data, wanted);
            if (got == 0)
                break;
            result.produced += got;
            if (!sink(data, got))
                break;
            if (confineToEntry && RanPastData())
                break;
        }
    } catch (...) {
        // The limit is widened again on every exit, including a throwing sink or codec, so later
        // reads see the whole file.
        m_nLimit = m_nFileLength;
        throw;
    }
    result.endCodeEarly = m_bEndCode;
    result.malformed = m_bMalformed;
    result.ranPastData = confineToEntry && RanPastData();
    m_nLimit = m_nFileLength;
    return result;
}

UINT CPackedFile::HandOut(const BYTE* buffer, UINT wanted, const BYTE*& data) {
    // Points data at the first waiting byte; with nothing waiting it returns 0.
    UINT take = std::min<UINT>(wanted, static_cast<UINT>(m_nHave - m_nGiven));
    data = buffer + m_nGiven;
    m_nGiven += static_cast<int>(take);
    return take;
}

int CPackedFile::KeepHistory(BYTE* buffer, int history, int limit) {
    if (m_nHave <= limit)
        return 0;
    // With history 4,096 and m_nHave 70,000 past the limit, the shift is 65,904: the last 4,096
    // bytes move to the front, and both counters drop by 65,904, which the caller applies to
    // offsets of its own.
    int shift = m_nHave - history;
    std::memmove(buffer, buffer + shift, static_cast<std::size_t>(history));
    m_nHave -= shift;
    m_nGiven -= shift;
    return shift;
}

bool CPackedFile::RanPastData() const {
    // Padding bytes sit at the end of the rack. With 2 padding bytes (16 bits) and 20 bits left
    // unread, none were used. With 10 bits left, 6 padding bits were consumed.
    return m_nPastEnd * 8 > static_cast<std::uint64_t>(m_nRackBits);
}

// ---------------------------------------------------------------------------------------
// Buffered transfer and bits

bool CPackedFile::RefillTransfer() {
    std::int64_t remaining = m_nLimit - m_nConsumed;
    if (remaining <= 0)
        return false;
    auto want = static_cast<UINT>(std::min<std::int64_t>(remaining, kTransferSize));
    UINT got = 0;
    std::int64_t inWindow = m_nConsumed - m_nWindowStart;
    // The window serves a refill only when all of it lies inside; otherwise the bytes are read by
    // offset.
    if (m_pWindow && inWindow >= 0 && inWindow + want <= m_nWindowLength) {
        std::memcpy(m_pBuffer, m_pWindow + inWindow, want);
        got = want;
    } else {
        got = ReadAt(m_pBuffer, want, m_nConsumed);
    }
    m_nConsumed += got;
    m_nBufCount = static_cast<int>(got);
    m_nBufIndex = 0;
    return got > 0;
}

UINT CPackedFile::ReadBuffered(void* dst, UINT n) {
    if (!m_bOpen || !m_bReading)
        return 0;
    auto* out = static_cast<BYTE*>(dst);
    UINT done = 0;
    while (done < n) {
        if (m_nBufCount == 0 && !RefillTransfer())
            break;
        UINT take = std::min<UINT>(n - done, static_cast<UINT>(m_nBufCount));
        std::memcpy(out + done, m_pBuffer + m_nBufIndex, take);
        m_nBufIndex += static_cast<int>(take);
        m_nBufCount -= static_cast<int>(take);
        done += take;
    }
    return done;
}

void CPackedFile::WriteBuffered(const void* src, UINT n) {
    if (!m_bOpen || !m_bWriting)
        return;
    // Stored files have no codec to count sizes, so both sizes grow with the raw bytes.
    if (m_nKind == kindNone) {
        m_nUnpackedSize += n;
        m_nPackedSize += n;
    }
    const auto* in = static_cast<const BYTE*>(src);
    while (n > 0) {
        // The buffer is written only when full and more bytes arrive, so a full buffer may wait
        // for CloseContainer.
        if (m_nBufCount == static_cast<int>(kTransferSize)) {
            CFile::Write(m_pBuffer, kTransferSize);
            m_nConsumed += kTransferSize;
            m_nLimit += kTransferSize;
            m_nBufCount = 0;
        }
        UINT take = std::min<UINT>(n, kTransferSize - static_cast<UINT>(m_nBufCount));
        std::memcpy(m_pBuffer + m_nBufCount, in, take);
        m_nBufCount += static_cast<int>(take);
        in += take;
        n -= take;
    }
}

int CPackedFile::GetByte() {
    BYTE value = 0;
    return ReadBuffered(&value, 1) == 1 ? value : -1;
}

void CPackedFile::PutByte(int value) {
    auto byte = static_cast<BYTE>(value);
    WriteBuffered(&byte, 1);
    ++m_nPackedSize;
}

void CPackedFile::FillRack() {
    // Adds whole bytes while at most 56 bits are held, ending with 57 to 64. From 3 bits, seven
    // bytes bring it to 59.
    while (m_nRackBits <= 56) {
        std::uint64_t byte = 0xFF;
        if (m_nBufCount > 0 || RefillTransfer()) {
            byte = m_pBuffer[m_nBufIndex++];
            --m_nBufCount;
        } else {
            ++m_nPastEnd;
        }
        m_nRack |= byte << (56 - m_nRackBits);
        m_nRackBits += 8;
    }
}

int CPackedFile::GetBit() {
    return static_cast<int>(GetBits(1));
}

DWORD CPackedFile::GetBits(int n) {
    if (n <= 0)
        return 0;
    if (m_nRackBits < n)
        FillRack();
    // The next n bits are the rack's top bits: with the rack starting 101 and n of 3 the value is
    // 5.
    auto value = static_cast<DWORD>(m_nRack >> (64 - n));
    m_nRack <<= n;
    m_nRackBits -= n;
    return value;
}

void CPackedFile::EmitRackBytes() {
    // Outside an open coding writer, bytes go through PutByte and its buffered write.
    if (!m_bOpen || !m_bWriting || m_nKind == kindNone) {
        while (m_nRackBits >= 8) {
            PutByte(static_cast<int>(m_nRack >> 56));
            m_nRack <<= 8;
            m_nRackBits -= 8;
        }
        return;
    }
    // The coding classes' bytes go straight into the transfer buffer.
    while (m_nRackBits >= 8) {
        if (m_nBufCount == static_cast<int>(kTransferSize)) {
            CFile::Write(m_pBuffer, kTransferSize);
            m_nConsumed += kTransferSize;
            m_nLimit += kTransferSize;
            m_nBufCount = 0;
        }
        // Bytes are taken from the rack's top, leaving fewer than 8 bits behind.
        m_pBuffer[m_nBufCount++] = static_cast<BYTE>(m_nRack >> 56);
        m_nRack <<= 8;
        m_nRackBits -= 8;
        ++m_nPackedSize;
    }
}

void CPackedFile::FlushTransfer() {
    CFile::Write(m_pBuffer, static_cast<UINT>(m_nBufCount));
    m_nConsumed += m_nBufCount;
    m_nLimit += m_nBufCount;
    m_nBufCount = 0;
}

void CPackedFile::FlushBits() {
    EmitRackBytes();
    // Bits below the count are always zero, so three remaining bits 101 become the byte 0xA0.
    if (m_nRackBits > 0) {
        PutByte(static_cast<int>(m_nRack >> 56));
        m_nRack = 0;
        m_nRackBits = 0;
    }
}

// The base class codes nothing, so bytes given here are dropped.
void CPackedFile::WritePacked(const void*, UINT) {}
