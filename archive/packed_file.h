// CPackedFile: the archive container and the base of the compressed-file family.
//
// An archive is an 8-byte magic naming the codec, entries back to back (unpacked size,
// packed size, coded data; 32-bit little-endian sizes) and, written by the archive builder,
// a name table followed by its offset T in the last 4 bytes. Coded data is a bit stream,
// most significant bit first, each entry coded on its own from the codec's initial state.
//
// The family reads archives (CFile::modeRead: SelectEntry, then Read or DecodeSelected per
// entry) and writes them (CFile::modeCreate | CFile::modeWrite: a new archive with its first
// entry; CFile::modeWrite alone: one more entry appended; Close finishes the entry and
// writes its sizes back). CStoredFile passes bytes
// unchanged, CLzwFile, CLzssFile and CHuffFile code them.
//
// Readers never step outside their buffers whatever the data: a corrupt entry gives wrong
// bytes or a short result, never a crash or a hang. DecodeSelected tells a whole entry from
// a damaged one; Read keeps the installer's one-call interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/win32.h"

// The archive's offset within its file, set by SelectEntry and used by Open and by readers
// of the name table. Every archive the installer reads starts its file, so it stays 0.
extern DWORD g_archiveBase;

// Kind indices; the order is the factory's selector and fixed.
enum class PackedKind : int { kindNone = -1, kindHuff = 0, kindLzss = 1, kindLzw = 2 };
// The enumerators are the design's names; they read unqualified as they always have.
using enum PackedKind;

// The kind a stored or typed-in selector names, or kindNone when it names none: the one
// place a number becomes a kind.
PackedKind PackedKindFromSelector(long long selector);

// The kind of the file's magic, or kindNone for a missing, short or unrecognised file.
PackedKind DetectPackedKind(LPCSTR path);

// A new, closed object of the class for the file's kind (defaultKind when path is null or
// empty). The caller deletes it.
class CPackedFile;
CPackedFile* CreatePackedFile(LPCSTR path, PackedKind defaultKind);

// The 8 magic bytes of a kind (no terminator), or null for kindNone.
const char* PackedMagic(PackedKind kind);

// How one entry's decoding ended, from DecodeSelected.
struct EntryDecodeResult {
    std::uint64_t produced = 0;  // bytes handed to the sink
    bool endCodeEarly = false;   // the end code came before the unpacked size
    bool ranPastData = false;    // the decoder needed bits beyond the entry's packed bytes
    bool malformed = false;      // the data holds codes no writer produces
    bool Whole(DWORD unpackedSize) const {
        return produced == unpackedSize && !endCodeEarly && !ranPastData && !malformed;
    }
};

// The rack and the transfer buffer as locals for the decoders' inner loops: a decoder takes
// the cursor before a piece, refills it inline while the buffer holds whole words, and gives
// it back afterwards.
struct BitCursor {
    std::uint64_t rack;  // next bits of the stream, left-aligned; bits past `bits` are 0
    int bits;
    const BYTE* next;
    const BYTE* end;
};

class CPackedFile : public CFile {
  public:
    static constexpr UINT kTransferSize = 32000;
    // Bytes per piece that DecodeSelected hands to its sink.
    static constexpr UINT kPieceSize = 64 * 1024;

    CPackedFile() = default;
    ~CPackedFile() override;

    // Modes: CFile::modeRead (0), CFile::modeWrite (1, append an entry to an existing
    // archive of this class's kind), CFile::modeCreate | CFile::modeWrite (4097, new archive).
    BOOL Open(LPCSTR path, UINT mode, CFileException* error = nullptr) override;
    // Decodes the selected entry into buffer; one call per entry with count equal to
    // m_nUnpackedSize. Returns the bytes placed in the buffer (fewer when the data ends).
    UINT Read(void* buffer, UINT count) override;
    // Codes count bytes and appends them to the entry being written.
    virtual void WritePacked(const void* data, UINT count);
    // Ends the entry and the file; a written entry gets its end code and final sizes.
    void Close() override;

    // Positions an archive open for reading at entry index (from 0) and loads its sizes.
    BOOL SelectEntry(int index, DWORD base);
    // Positions the reader at an entry whose header a checking reader has read already
    // (ArchiveEntry's offset and sizes), without reading the file; false when the entry
    // does not lie within the file. Readers of their own can so decode entries side by side.
    BOOL SelectKnownEntry(std::int64_t headerOffset, DWORD unpackedSize, DWORD packedSize);
    // Bytes of the file (from offset start on) that the caller has read already: coded data
    // that lies within them is taken from there instead of being read again. Readers of many
    // small entries so read a run of them at once. Null for none; the bytes must outlive
    // their use.
    void SetReadWindow(const BYTE* bytes, std::int64_t start, std::int64_t length) {
        m_pWindow = bytes;
        m_nWindowStart = start;
        m_nWindowLength = bytes ? length : 0;
    }

    // Decodes the selected entry piece by piece (each at most kPieceSize bytes) into sink,
    // up to m_nUnpackedSize bytes; the pieces joined are the bytes Read gives. With
    // confineToEntry the decoder sees only the entry's own packed bytes, so running past
    // them is detected rather than read from whatever follows.
    using PieceSink = std::function<bool(const BYTE* data, UINT count)>;  // false stops
    EntryDecodeResult DecodeSelected(const PieceSink& sink, bool confineToEntry = true);

    // File offset of the selected entry's coded data.
    std::int64_t EntryDataOffset() const { return m_nDataStart; }

    BYTE* m_pBuffer = nullptr;     // transfer buffer of kTransferSize bytes
    std::int64_t m_nConsumed = 0;  // reading: file offset taken into the buffer so far
    int m_nBufCount = 0;           // reading: bytes not yet handed out; writing: waiting
    int m_nBufIndex = 0;           // next position in the buffer
    std::int64_t m_nLimit = 0;     // reading: where refills stop (the file's length)
    BOOL m_bOpen = FALSE;
    BOOL m_bReading = FALSE;
    BOOL m_bWriting = FALSE;
    PackedKind m_nKind = kindNone;
    std::int64_t m_nHeaderPos = 0;  // file offset of the current entry's two size fields
    CString m_szPath;               // the path given to Open, reopened to write the sizes
    DWORD m_nPackedSize = 0;
    DWORD m_nUnpackedSize = 0;
    UINT m_nOpenMode = 0;

  protected:
    // Each codec sets up its entry state here (called before the first piece of an entry).
    virtual void StartEntry() {}
    // Decodes up to wanted more bytes of the entry (wanted <= kPieceSize) and points data at
    // them; they stay valid until the next call. Fewer than wanted only when the coded data
    // has ended. The base class decodes nothing.
    virtual UINT DecodeSome(const BYTE*& data, UINT wanted);
    // Coding classes write their end code here when a written entry is closed.
    virtual void FinishEntry() {}
    // True for the three coding classes: Close writes sizes back for them.
    virtual bool WritesSizes() const { return false; }

    // The container's open steps, run by each class after preparing its coding state.
    BOOL OpenContainer(LPCSTR path, UINT mode, CFileException* error);
    // Close step 2: flush, free the buffer, close the file. Never throws when quiet.
    void CloseContainer(bool quiet);

    // Buffered transfer through m_pBuffer.
    UINT ReadBuffered(void* dst, UINT n);
    void WriteBuffered(const void* src, UINT n);
    int GetByte();
    void PutByte(int value);

    // The bit reader and writer, most significant bit first. The rack holds up to 64 bits,
    // left-aligned: while reading, the next bits of the stream; while writing, the bits not
    // yet put out as bytes. Past the end of the data every bit reads as 1.
    int GetBit();
    DWORD GetBits(int n);
    void PutBit(int bit) { PutBits(bit ? 1 : 0, 1); }
    // The low n bits of code (n at most 32), bit n-1 first.
    void PutBits(DWORD code, int n) {
        if (n <= 0)
            return;
        std::uint64_t value = n == 32 ? code : code & ((DWORD{1} << n) - 1);
        m_nRack |= value << (64 - m_nRackBits - n);
        m_nRackBits += n;
        if (m_nRackBits >= 32)
            EmitRackBytes();
    }
    // Puts out 32 coded bits as four bytes, for writers that keep the rack in a local.
    void PutWord(std::uint32_t word) {
        if (m_nBufCount > static_cast<int>(kTransferSize) - 4)
            FlushTransfer();
        word = __builtin_bswap32(word);
        __builtin_memcpy(m_pBuffer + m_nBufCount, &word, 4);
        m_nBufCount += 4;
        m_nPackedSize += 4;
    }
    // Writes the transfer buffer's bytes to the file.
    void FlushTransfer();
    // Writes the last partly filled byte, completed with zero bits (counted as packed).
    void FlushBits();
    // Puts out the rack's whole bytes.
    void EmitRackBytes();

    // Refills the rack to at least 57 bits, taking bytes from the transfer buffer (and the
    // file behind it); past the end of the data it takes 0xFF bytes and counts them.
    void FillRack();
    // Refills the transfer buffer from the file; false at the end of the data.
    bool RefillTransfer();
    // True once the decoder took bits beyond the entry's own bytes (confined decoding).
    bool RanPastData() const;

    BitCursor TakeCursor() const {
        return {m_nRack, m_nRackBits, m_pBuffer + m_nBufIndex,
                m_pBuffer + m_nBufIndex + m_nBufCount};
    }
    void ReturnCursor(const BitCursor& cursor) {
        m_nRack = cursor.rack;
        m_nRackBits = cursor.bits;
        m_nBufIndex = static_cast<int>(cursor.next - m_pBuffer);
        m_nBufCount = static_cast<int>(cursor.end - cursor.next);
    }
    // Tops the cursor up to at least 56 bits: one unaligned word while the buffer holds 8
    // bytes, else the slow path through FillRack.
    void RefillCursor(BitCursor& cursor) {
        if (cursor.end - cursor.next >= 8) {
            std::uint64_t word;
            __builtin_memcpy(&word, cursor.next, 8);
            word = __builtin_bswap64(word);
            int take = (63 - cursor.bits) >> 3;
            cursor.rack |= word >> cursor.bits;
            cursor.bits += take * 8;
            cursor.rack &= ~std::uint64_t{0} << (64 - cursor.bits);
            cursor.next += take;
            return;
        }
        ReturnCursor(cursor);
        FillRack();
        cursor = TakeCursor();
    }

    // Decoders whose output is also their history (LZSS copies from its last 4,096 bytes,
    // LZW from where a string last appeared) keep it in one buffer of their own; bytes
    // decoded past the piece asked for wait at m_nGiven..m_nHave for the next call.
    int m_nHave = 0;
    int m_nGiven = 0;
    // Whether the waiting bytes answer a call for wanted more, or no more will come.
    bool WaitingSuffices(UINT wanted, bool ended) const {
        return m_nHave - m_nGiven >= static_cast<int>(wanted) || ended;
    }
    // Hands out up to wanted waiting bytes of buffer.
    UINT HandOut(const BYTE* buffer, UINT wanted, const BYTE*& data);
    // Once m_nHave has passed limit, moves the last `history` bytes before it to the start of
    // buffer; returns how far the bytes moved.
    int KeepHistory(BYTE* buffer, int history, int limit);

    std::uint64_t m_nRack = 0;
    int m_nRackBits = 0;
    std::uint64_t m_nPastEnd = 0;   // 0xFF bytes taken into the rack after the data ended
    std::int64_t m_nDataStart = 0;  // file offset of the selected entry's coded data
    std::int64_t m_nFileLength = 0;
    bool m_bMalformed = false;  // set by a decoder that met codes no writer produces
    bool m_bEndCode = false;    // set by a decoder that met the end code

  private:
    void ResetTransfer(std::int64_t dataStart);
    bool ReadSizesAt(std::int64_t position, DWORD& unpacked, DWORD& packed);

    // Where the last selection ended, so that selecting entries in order walks the
    // headers once instead of from the first entry each time.
    int m_nWalkIndex = -1;
    std::int64_t m_nWalkPos = 0;
    DWORD m_nWalkBase = 0;
    const BYTE* m_pWindow = nullptr;
    std::int64_t m_nWindowStart = 0;
    std::int64_t m_nWindowLength = 0;
};
