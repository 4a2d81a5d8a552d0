/*
 * Packs entries with LZW codes of growing width, and unpacks them. The writer keeps a hash table
 * from a string code plus the next byte to a code. It emits a code whenever the string cannot be
 * extended, and it sends explicit codes when the width grows or the dictionary restarts, so the
 * reader never works these changes out by counting. The reader keeps the same dictionary as
 * prefix, suffix, length and the absolute output offset of an earlier copy of each string. It
 * copies a string from that offset while the copy is still in the buffer, and otherwise rebuilds
 * it from its prefix chain. Open must run before either direction, since it allocates the tables
 * and resets the dictionary.
 */
#include "archive/lzw_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The longest string a code can stand for: one byte more per definition.
constexpr int kLongestString = CLzwFile::kSlotCount;
// Decoded bytes kept back for copying strings, and room for output after them.
constexpr int kHistory = 512 * 1024;
// The spare room after the history takes the pieces being handed out, one string that runs past
// the target, and the 16-byte word copies that may write beyond a short string.
constexpr int kOutputSize =
    kHistory + 4 * static_cast<int>(CPackedFile::kPieceSize) + kLongestString + 64;

}  // namespace

// Indexed by code. The start offsets are absolute within the entry, so they are 64-bit and stay
// valid after history is shifted down.
struct CLzwFile::ReaderTables {
    std::uint16_t prefix[kSlotCount];
    std::uint16_t length[kSlotCount];
    BYTE suffix[kSlotCount];
    std::int64_t start[kSlotCount];
};

CLzwFile::CLzwFile() = default;

CLzwFile::~CLzwFile() {
    FreeDictionary();
}

bool CLzwFile::AllocDictionary() {
    if (m_bDictionary)
        FreeDictionary();
    // The () zero-fills the table, because 0 marks an empty slot; stored codes come from nextCode,
    // never from the byte codes.
    m_pSlots.reset(new (std::nothrow) std::uint16_t[std::size_t{1} << kTableBits]());
    m_pKeys.reset(new (std::nothrow) std::uint32_t[kLastCode + 1]);
    m_bDictionary = m_pSlots && m_pKeys;
    return m_bDictionary;
}

void CLzwFile::FreeDictionary() {
    m_pSlots.reset();
    m_pKeys.reset();
    m_bDictionary = false;
}

void CLzwFile::ResetDictionary() {
    if (m_pSlots)
        std::memset(m_pSlots.get(), 0, sizeof(std::uint16_t) << kTableBits);
    m_nNextCode = kFirstCode;
    m_nCodeBits = 9;
    m_nWidenAt = 511;
}

BOOL CLzwFile::Open(LPCSTR path, UINT mode, CFileException* error) {
    m_nKind = kindLzw;
    m_bStarted = false;
    m_nStringCode = m_nOldCode = m_nCharacter = 0;
    // Each direction allocates only its own tables: archives of many small files open
    // a writer per entry.
    bool reading = mode == CFile::modeRead;
    if (!reading && !AllocDictionary())
        return FALSE;
    if (reading && !m_pTables) {
        m_pTables.reset(new (std::nothrow) ReaderTables);
        m_pOutput.reset(new (std::nothrow) BYTE[kOutputSize]);
        if (!m_pTables || !m_pOutput)
            return FALSE;
        for (int byte = 0; byte < 256; ++byte) {
            m_pTables->prefix[byte] = 0;
            m_pTables->suffix[byte] = static_cast<BYTE>(byte);
            m_pTables->length[byte] = 1;
        }
    }
    ResetDictionary();
    return OpenContainer(path, mode, error);
}

// ---------------------------------------------------------------------------------------
// Writing

void CLzwFile::WritePacked(const void* data, UINT count) {
    if (!m_bOpen || !m_bWriting)
        return;
    m_nUnpackedSize += count;
    if (count == 0)
        return;
    const auto* bytes = static_cast<const BYTE*>(data);
    UINT index = 0;
    // The entry's first byte only starts the current string. No code is emitted until a byte fails
    // to extend it.
    if (!m_bStarted) {
        m_nStringCode = bytes[0];
        m_bStarted = true;
        index = 1;
    }
    std::uint16_t* const slots = m_pSlots.get();
    std::uint32_t* const keys = m_pKeys.get();
    std::uint32_t stringCode = static_cast<std::uint32_t>(m_nStringCode);
    // Kept in locals: the table stores could otherwise alias them.
    int nextCode = m_nNextCode;
    int codeBits = m_nCodeBits;
    int widenAt = m_nWidenAt;
    for (; index < count; ++index) {
        std::uint32_t byte = bytes[index];
        std::uint32_t key = stringCode << 8 | byte;
        std::uint32_t slot = FindSlot(key);
        std::uint16_t code = slots[slot];
        if (code != 0) {
            stringCode = code;
            continue;
        }
        // Defines current string + byte as a new code, then emits the current string and starts
        // again from the lone byte.
        slots[slot] = static_cast<std::uint16_t>(nextCode);
        keys[nextCode++] = key;
        PutBits(stringCode, codeBits);
        stringCode = byte;
        // The restart code is sent at the old width, which is the width the reader is still using.
        // After the reset the next emitted code is a single byte, as the reader expects.
        if (nextCode > kLastCode) {
            PutBits(kRestartCode, codeBits);
            ResetDictionary();
            nextCode = m_nNextCode;
            codeBits = m_nCodeBits;
            widenAt = m_nWidenAt;
        } else if (nextCode > widenAt) {
            // For example, when nextCode reaches 512 (over 511), widen is sent in 9 bits, later
            // codes use 10 bits, and the next widen comes after 1023.
            PutBits(kWidenCode, codeBits);
            ++codeBits;
            widenAt = 2 * widenAt + 1;
        }
    }
    m_nNextCode = nextCode;
    m_nCodeBits = codeBits;
    m_nWidenAt = widenAt;
    m_nStringCode = static_cast<int>(stringCode);
}

void CLzwFile::FinishEntry() {
    // The pending string is still unemitted at the end, so it is flushed before the end code.
    PutBits(static_cast<DWORD>(m_nStringCode), m_nCodeBits);
    PutBits(kEndCode, m_nCodeBits);
    FlushBits();
}

// ---------------------------------------------------------------------------------------
// Reading

void CLzwFile::StartEntry() {
    m_nNextCode = kFirstCode;
    m_nCodeBits = 9;
    m_nBase = 0;
    m_nHave = m_nGiven = 0;
    m_nOldStart = 0;
    // The first code of an entry, like the first after a restart, only starts a string and defines
    // nothing.
    m_bNeedFirst = true;
    m_bEnded = false;
}

UINT CLzwFile::DecodeSome(const BYTE*& data, UINT wanted) {
    BYTE* buffer = m_pOutput.get();
    if (!buffer)
        return 0;
    if (WaitingSuffices(wanted, m_bEnded))
        return HandOut(buffer, wanted, data);
    // m_nBase is the entry offset of buffer[0], so it moves by however far the history was shifted
    // down.
    m_nBase += KeepHistory(buffer, kHistory,
                           kOutputSize - kLongestString - 64 - static_cast<int>(kPieceSize));

    std::uint16_t* const prefixOf = m_pTables->prefix;
    std::uint16_t* const lengthOf = m_pTables->length;
    BYTE* const suffixOf = m_pTables->suffix;
    std::int64_t* const startOf = m_pTables->start;
    const std::int64_t base = m_nBase;
    BYTE* const target = buffer + m_nGiven + wanted;
    BYTE* out = buffer + m_nHave;
    int nextCode = m_nNextCode;
    int codeBits = m_nCodeBits;
    int oldCode = m_nOldCode;
    int character = m_nCharacter;
    std::int64_t oldStart = m_nOldStart;
    bool needFirst = m_bNeedFirst;
    bool malformed = false;
    BitCursor in = TakeCursor();
    // Decoding stops once out reaches what was already given plus wanted. The last string may run
    // past target by up to kLongestString bytes.
    while (out < target) {
        if (in.bits < kMaxCodeBits)
            RefillCursor(in);
        // Codes are taken most significant bit first from the top of the 64-bit rack.
        auto code = static_cast<int>(in.rack >> (64 - codeBits));
        in.rack <<= codeBits;
        in.bits -= codeBits;
        if (code == kEndCode) {
            m_bEnded = m_bEndCode = true;
            break;
        }
        // The entry offset at which the string of this code begins.
        const std::int64_t here = base + (out - buffer);
        if (needFirst) {
            // A writer starts with a byte; anything else is emitted as its low byte.
            if (code > 255)
                malformed = true;
            character = oldCode = code & 0xFF;
            *out++ = static_cast<BYTE>(character);
            oldStart = here;
            needFirst = false;
            continue;
        }
        if (code == kRestartCode) {
            nextCode = kFirstCode;
            codeBits = 9;
            needFirst = true;
            continue;
        }
        if (code == kWidenCode) {
            if (codeBits == kMaxCodeBits) {
                malformed = true;
                m_bEnded = true;
                break;
            }
            ++codeBits;
            continue;
        }
        if (nextCode > kLastCode) {
            // No code can name the next definition, and the writer restarts before it would
            // make one: no writer gets here.
            malformed = true;
            m_bEnded = true;
            break;
        }
        int length;
        if (code < 256) {
            length = 1;
            *out = static_cast<BYTE>(code);
            character = code;
        } else if (code < nextCode) {
            length = lengthOf[code];
            std::int64_t source = startOf[code];
            // The earlier copy is still in the buffer. Otherwise the string is written backwards
            // from its end by following prefix links down to its first byte.
            if (source >= base) {
                const BYTE* from = buffer + (source - base);
                if (length <= 16) {
                    // Two words in, two words out: the string ends before out begins.
                    std::uint64_t low, high;
                    std::memcpy(&low, from, 8);
                    std::memcpy(&high, from + 8, 8);
                    std::memcpy(out, &low, 8);
                    std::memcpy(out + 8, &high, 8);
                } else {
                    std::memcpy(out, from, static_cast<std::size_t>(length));
                }
            } else {
                BYTE* at = out + length;
                int walk = code;
                for (; walk > 255; walk = prefixOf[walk])
                    *--at = suffixOf[walk];
                *--at = static_cast<BYTE>(walk);
            }
            // character is always the first byte of the string just written, and it becomes the
            // suffix of the next definition.
            character = out[0];
        } else {
            // The string being defined right now: the previous one and its own first byte.
            // Any larger code is taken the same way, as the string of slot nextCode.
            if (code != nextCode)
                malformed = true;
            int oldLength = lengthOf[oldCode];
            length = oldLength + 1;
            std::memmove(out, buffer + (oldStart - base), static_cast<std::size_t>(oldLength));
            out[oldLength] = static_cast<BYTE>(character);
            code = nextCode;
        }
        // The new code is the previous string plus this string's first byte. Its text starts where
        // the previous string began, because the two are adjacent in the output: a previous string
        // of 3 bytes at offset 100 gives a 4-byte definition starting at 100.
        prefixOf[nextCode] = static_cast<std::uint16_t>(oldCode);
        suffixOf[nextCode] = static_cast<BYTE>(character);
        lengthOf[nextCode] = static_cast<std::uint16_t>(lengthOf[oldCode] + 1);
        startOf[nextCode] = oldStart;
        ++nextCode;
        oldCode = code;
        // The next definition will start at this string's position.
        oldStart = here;
        out += length;
    }
    ReturnCursor(in);
    if (malformed)
        m_bMalformed = true;
    m_nNextCode = nextCode;
    m_nCodeBits = codeBits;
    m_nOldCode = oldCode;
    m_nCharacter = character;
    m_nOldStart = oldStart;
    m_bNeedFirst = needFirst;
    m_nHave = static_cast<int>(out - buffer);
    return HandOut(buffer, wanted, data);
}
