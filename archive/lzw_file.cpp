#include "archive/lzw_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kSlotsPerBank = 256;
// The longest string a code can stand for: one byte more per definition.
constexpr int kLongestString = CLzwFile::kSlotCount;
constexpr int kOutputSize = static_cast<int>(CPackedFile::kPieceSize) + kLongestString + 64;

}  // namespace

struct CLzwFile::ReaderTables {
    std::uint16_t prefix[kSlotCount];
    std::uint16_t length[kSlotCount];
    BYTE suffix[kSlotCount];
};

CLzwFile::CLzwFile() = default;

CLzwFile::~CLzwFile() { FreeDictionary(); }

bool CLzwFile::AllocDictionary() {
    if (m_bDictionary) FreeDictionary();
    for (int bank = 0; bank < kBankCount; ++bank) {
        m_banks[bank] = new (std::nothrow) Slot[kSlotsPerBank]();
        if (!m_banks[bank]) return false;
    }
    m_bDictionary = true;
    return true;
}

void CLzwFile::FreeDictionary() {
    for (auto& bank : m_banks) {
        delete[] bank;
        bank = nullptr;
    }
    m_bDictionary = false;
}

void CLzwFile::ResetDictionary() {
    for (int index = 0; index < kSlotCount; ++index) SlotAt(index).code = -1;
    m_nNextCode = kFirstCode;
    m_nCodeBits = 9;
    m_nWidenAt = 511;
}

BOOL CLzwFile::Open(LPCSTR path, UINT mode, CFileException* error) {
    m_nKind = kindLzw;
    m_bStarted = false;
    m_nStringCode = m_nOldCode = m_nCharacter = 0;
    if (!AllocDictionary()) {
        FreeDictionary();
        return FALSE;
    }
    if (!m_pTables) {
        m_pTables.reset(new (std::nothrow) ReaderTables);
        m_pOutput.reset(new (std::nothrow) BYTE[kOutputSize]);
        if (!m_pTables || !m_pOutput) return FALSE;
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

int CLzwFile::FindSlot(int prefix, int byte) const {
    int slot = (byte << 7) ^ prefix;
    int step = slot == 0 ? 1 : kSlotCount - slot;
    for (;;) {
        const Slot& entry = SlotAt(slot);
        if (entry.code == -1 || (entry.prefix == prefix && entry.byte == byte)) return slot;
        slot -= step;
        if (slot < 0) slot += kSlotCount;
    }
}

void CLzwFile::WritePacked(const void* data, UINT count) {
    if (!m_bOpen || !m_bWriting) return;
    m_nUnpackedSize += count;
    if (count == 0) return;
    const auto* bytes = static_cast<const BYTE*>(data);
    UINT index = 0;
    if (!m_bStarted) {
        m_nStringCode = bytes[0];
        m_bStarted = true;
        index = 1;
    }
    int stringCode = m_nStringCode;
    for (; index < count; ++index) {
        int byte = bytes[index];
        int slot = FindSlot(stringCode, byte);
        Slot& entry = SlotAt(slot);
        if (entry.code != -1) {
            stringCode = entry.code;
            continue;
        }
        entry.code = m_nNextCode++;
        entry.prefix = stringCode;
        entry.byte = static_cast<BYTE>(byte);
        PutBits(static_cast<DWORD>(stringCode), m_nCodeBits);
        stringCode = byte;
        if (m_nNextCode > 32767) {
            PutBits(kRestartCode, m_nCodeBits);
            ResetDictionary();
        } else if (m_nNextCode > m_nWidenAt) {
            PutBits(kWidenCode, m_nCodeBits);
            ++m_nCodeBits;
            m_nWidenAt = 2 * m_nWidenAt + 1;
        }
    }
    m_nStringCode = stringCode;
}

void CLzwFile::FinishEntry() {
    PutBits(static_cast<DWORD>(m_nStringCode), m_nCodeBits);
    PutBits(kEndCode, m_nCodeBits);
    FlushBits();
}

// ---------------------------------------------------------------------------------------
// Reading

void CLzwFile::StartEntry() {
    m_nNextCode = kFirstCode;
    m_nCodeBits = 9;
    m_nHave = m_nGiven = 0;
    m_bNeedFirst = true;
    m_bEnded = false;
}

UINT CLzwFile::DecodeSome(const BYTE*& data, UINT wanted) {
    BYTE* buffer = m_pOutput.get();
    if (!buffer) return 0;
    int pending = m_nHave - m_nGiven;
    if (pending >= static_cast<int>(wanted) || m_bEnded) {
        UINT take = std::min<UINT>(wanted, static_cast<UINT>(pending));
        data = buffer + m_nGiven;
        m_nGiven += static_cast<int>(take);
        return take;
    }
    std::memmove(buffer, buffer + m_nGiven, static_cast<std::size_t>(pending));
    m_nGiven = 0;
    m_nHave = pending;

    std::uint16_t* const prefixOf = m_pTables->prefix;
    std::uint16_t* const lengthOf = m_pTables->length;
    BYTE* const suffixOf = m_pTables->suffix;
    BYTE* const target = buffer + wanted;
    BYTE* out = buffer + m_nHave;
    int nextCode = m_nNextCode;
    int codeBits = m_nCodeBits;
    int oldCode = m_nOldCode;
    int character = m_nCharacter;
    bool needFirst = m_bNeedFirst;
    bool malformed = false;
    BitCursor in = TakeCursor();
    while (out < target) {
        if (in.bits < kMaxCodeBits) RefillCursor(in);
        auto code = static_cast<int>(in.rack >> (64 - codeBits));
        in.rack <<= codeBits;
        in.bits -= codeBits;
        if (code == kEndCode) {
            m_bEnded = m_bEndCode = true;
            break;
        }
        if (needFirst) {
            // A writer starts with a byte; anything else is emitted as its low byte.
            if (code > 255) malformed = true;
            character = oldCode = code & 0xFF;
            *out++ = static_cast<BYTE>(character);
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
        if (nextCode >= kSlotCount) {
            // The next definition has no slot left: no writer gets here.
            malformed = true;
            m_bEnded = true;
            break;
        }
        int length;
        if (code >= nextCode) {
            // The string being defined right now: the previous one and its own first byte.
            // Any larger code is taken the same way, as the string of slot nextCode.
            if (code != nextCode) malformed = true;
            int oldLength = lengthOf[oldCode];
            length = oldLength + 1;
            out[oldLength] = static_cast<BYTE>(character);
            BYTE* at = out + oldLength;
            int walk = oldCode;
            for (; walk > 255; walk = prefixOf[walk]) *--at = suffixOf[walk];
            *--at = static_cast<BYTE>(walk);
            code = nextCode;
        } else {
            length = lengthOf[code];
            BYTE* at = out + length;
            int walk = code;
            for (; walk > 255; walk = prefixOf[walk]) *--at = suffixOf[walk];
            *--at = static_cast<BYTE>(walk);
            character = walk;
        }
        prefixOf[nextCode] = static_cast<std::uint16_t>(oldCode);
        suffixOf[nextCode] = static_cast<BYTE>(character);
        lengthOf[nextCode] = static_cast<std::uint16_t>(lengthOf[oldCode] + 1);
        ++nextCode;
        oldCode = code;
        out += length;
    }
    ReturnCursor(in);
    if (malformed) m_bMalformed = true;
    m_nNextCode = nextCode;
    m_nCodeBits = codeBits;
    m_nOldCode = oldCode;
    m_nCharacter = character;
    m_bNeedFirst = needFirst;
    m_nHave = static_cast<int>(out - buffer);
    int ready = std::min(m_nHave, static_cast<int>(wanted));
    data = buffer;
    m_nGiven = ready;
    return static_cast<UINT>(ready);
}
