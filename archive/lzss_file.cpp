#include "archive/lzss_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kHistory = CLzssFile::kWindowSize;
// Room after the piece: a match may run 16 bytes past it and is copied in 8-byte words.
constexpr int kDecodedSize = kHistory + 256 + static_cast<int>(CPackedFile::kPieceSize) + 64;
constexpr int kWindowMask = CLzssFile::kWindowSize - 1;

std::uint64_t LoadBigEndian(const BYTE* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return __builtin_bswap64(word);
}

}  // namespace

CLzssFile::CLzssFile() = default;
CLzssFile::~CLzssFile() = default;

BOOL CLzssFile::Open(LPCSTR path, UINT mode, CFileException* error) {
    std::memset(m_window, 0, sizeof m_window);
    std::memset(m_parent, 0, sizeof m_parent);
    std::memset(m_child, 0, sizeof m_child);
    m_nState = m_nFill = m_nReplaceCount = m_nLookAhead = 0;
    m_nMatchLength = m_nMatchPos = 0;
    m_nInputLeft = 0;
    m_nPos = 1;
    if (!m_pDecoded) m_pDecoded.reset(new (std::nothrow) BYTE[kDecodedSize]);
    if (!m_pDecoded) return FALSE;
    m_nKind = kindLzss;
    return OpenContainer(path, mode, error);
}

void CLzssFile::Close() {
    CPackedFile::Close();
    m_pDecoded.reset();
}

// ---------------------------------------------------------------------------------------
// Writing

void CLzssFile::WritePacked(const void* data, UINT count) {
    if (!m_bOpen || !m_bWriting) return;
    m_nUnpackedSize += count;
    m_pInput = static_cast<const BYTE*>(data);
    m_nInputLeft = count;
    if (m_nState == 0) {
        while (m_nFill < kMaxMatch && m_nInputLeft > 0) {
            StoreWindowByte(1 + m_nFill++, *m_pInput++);
            --m_nInputLeft;
        }
        if (m_nFill < kMaxMatch) return;
        StartCoding();
    }
    RunCoder(false);
}

void CLzssFile::FinishEntry() {
    m_nInputLeft = 0;
    if (m_nState == 0 && m_nFill > 0) StartCoding();
    if (m_nState != 0) RunCoder(true);
    PutBits(0, 13);
    FlushBits();
}

void CLzssFile::StartCoding() {
    m_nLookAhead = m_nFill;
    m_child[1][kRoot] = 1;
    m_parent[1] = kRoot;
    m_child[0][1] = m_child[1][1] = 0;
    m_nMatchLength = m_nMatchPos = 0;
    m_nReplaceCount = 0;
    m_nState = 2;
}

void CLzssFile::RunCoder(bool final) {
    for (;;) {
        while (m_nReplaceCount > 0) {
            if (!final && m_nInputLeft == 0) return;
            int slot = (m_nPos + kMaxMatch) & kWindowMask;
            RemovePosition(slot);
            if (m_nInputLeft > 0) {
                StoreWindowByte(slot, *m_pInput++);
                --m_nInputLeft;
            } else {
                --m_nLookAhead;
            }
            m_nPos = (m_nPos + 1) & kWindowMask;
            if (m_nLookAhead != 0) m_nMatchLength = InsertPosition(m_nPos);
            --m_nReplaceCount;
        }
        if (m_nLookAhead <= 0) return;
        if (m_nMatchLength > m_nLookAhead) m_nMatchLength = m_nLookAhead;
        if (m_nMatchLength <= 1) {
            PutBits(0x100u | m_window[m_nPos], 9);
            m_nReplaceCount = 1;
        } else {
            PutBits(static_cast<DWORD>(m_nMatchPos) << 4 | static_cast<DWORD>(m_nMatchLength - 2), 17);
            m_nReplaceCount = m_nMatchLength;
        }
    }
}

int CLzssFile::InsertPosition(int r) {
    if (r == 0) return 0;
    int t = m_child[1][kRoot];
    if (t == 0) {
        m_child[1][kRoot] = static_cast<std::uint16_t>(r);
        m_parent[r] = kRoot;
        m_child[0][r] = m_child[1][r] = 0;
        return 0;
    }
    // Strings compare as big-endian words: the first differing byte decides the order.
    const BYTE* const window = m_window;
    const std::uint64_t key0 = LoadBigEndian(window + r);
    int best = 0;
    int bestPosition = m_nMatchPos;
    for (;;) {
        std::uint64_t other = LoadBigEndian(window + t);
        std::uint64_t mine = key0;
        int base = 0;
        if (other == mine) {
            mine = LoadBigEndian(window + r + 8);
            other = LoadBigEndian(window + t + 8);
            base = 8;
            if (other == mine) {
                mine = LoadBigEndian(window + r + 16);
                other = LoadBigEndian(window + t + 16);
                base = 16;
            }
        }
        int count = mine == other ? kMaxMatch : std::min(base + (__builtin_clzll(mine ^ other) >> 3), kMaxMatch);
        bool better = count >= best;
        best = better ? count : best;
        bestPosition = better ? t : bestPosition;
        if (count == kMaxMatch) {
            m_nMatchPos = bestPosition;
            // r takes t's place: same parent and children.
            int parent = m_parent[t];
            int smaller = m_child[0][t];
            int larger = m_child[1][t];
            m_parent[r] = static_cast<std::uint16_t>(parent);
            m_child[0][r] = static_cast<std::uint16_t>(smaller);
            m_child[1][r] = static_cast<std::uint16_t>(larger);
            if (smaller) m_parent[smaller] = static_cast<std::uint16_t>(r);
            if (larger) m_parent[larger] = static_cast<std::uint16_t>(r);
            m_child[m_child[1][parent] == t ? 1 : 0][parent] = static_cast<std::uint16_t>(r);
            m_parent[t] = 0;
            return kMaxMatch;
        }
        int direction = mine > other ? 1 : 0;
        int next = m_child[direction][t];
        if (next == 0) {
            m_nMatchPos = bestPosition;
            m_child[direction][t] = static_cast<std::uint16_t>(r);
            m_parent[r] = static_cast<std::uint16_t>(t);
            m_child[0][r] = m_child[1][r] = 0;
            return best;
        }
        t = next;
    }
}

void CLzssFile::ReplaceNode(int p, int c) {
    int parent = m_parent[p];
    if (c) m_parent[c] = static_cast<std::uint16_t>(parent);
    m_child[m_child[1][parent] == p ? 1 : 0][parent] = static_cast<std::uint16_t>(c);
    m_parent[p] = 0;
}

void CLzssFile::RemovePosition(int p) {
    if (m_parent[p] == 0) return;
    if (m_child[1][p] == 0) {
        ReplaceNode(p, m_child[0][p]);
        return;
    }
    if (m_child[0][p] == 0) {
        ReplaceNode(p, m_child[1][p]);
        return;
    }
    int q = m_child[0][p];
    while (m_child[1][q] != 0) q = m_child[1][q];
    ReplaceNode(q, m_child[0][q]);
    int smaller = m_child[0][p];
    int larger = m_child[1][p];
    int parent = m_parent[p];
    m_child[0][q] = static_cast<std::uint16_t>(smaller);
    m_child[1][q] = static_cast<std::uint16_t>(larger);
    if (smaller) m_parent[smaller] = static_cast<std::uint16_t>(q);
    if (larger) m_parent[larger] = static_cast<std::uint16_t>(q);
    m_parent[q] = static_cast<std::uint16_t>(parent);
    m_child[m_child[1][parent] == p ? 1 : 0][parent] = static_cast<std::uint16_t>(q);
    m_parent[p] = 0;
}

// ---------------------------------------------------------------------------------------
// Reading

void CLzssFile::StartEntry() {
    // A fresh window of zeros: whatever an earlier entry left is never seen by this one.
    std::memset(m_pDecoded.get(), 0, kHistory);
    m_nHave = m_nGiven = kHistory;
    m_nTotal = 0;
    m_bEnded = false;
}

UINT CLzssFile::DecodeSome(const BYTE*& data, UINT wanted) {
    BYTE* buffer = m_pDecoded.get();
    if (!buffer) return 0;
    int pending = m_nHave - m_nGiven;
    if (pending >= static_cast<int>(wanted) || m_bEnded) {
        UINT take = std::min<UINT>(wanted, static_cast<UINT>(pending));
        data = buffer + m_nGiven;
        m_nGiven += static_cast<int>(take);
        return take;
    }
    if (m_nHave > kHistory + 256) {
        int shift = m_nHave - kHistory;
        std::memmove(buffer, buffer + shift, kHistory);
        m_nHave -= shift;
        m_nGiven -= shift;
    }
    BYTE* const target = buffer + m_nGiven + wanted;
    BYTE* out = buffer + m_nHave;
    std::uint64_t total = m_nTotal;
    BitCursor in = TakeCursor();
    bool malformed = false;
    while (out < target) {
        if (in.bits < 17) RefillCursor(in);
        if (in.rack >> 63) {
            *out++ = static_cast<BYTE>(in.rack >> 55);
            in.rack <<= 9;
            in.bits -= 9;
            ++total;
            continue;
        }
        auto position = static_cast<unsigned>(in.rack >> 51) & 0xFFF;
        if (position == 0) {
            in.rack <<= 13;
            in.bits -= 13;
            m_bEnded = true;
            m_bEndCode = true;
            break;
        }
        unsigned length = (static_cast<unsigned>(in.rack >> 47) & 0xF) + 2;
        in.rack <<= 17;
        in.bits -= 17;
        unsigned distance = (static_cast<unsigned>(total + 1) - position) & kWindowMask;
        if (distance == 0) distance = kWindowSize;
        // A match that reaches before the entry's first byte copies from the zeroed window.
        if (distance > total) malformed = true;
        const BYTE* source = out - distance;
        if (distance >= 8) {
            std::memcpy(out, source, 8);
            std::memcpy(out + 8, source + 8, 8);
            std::memcpy(out + 16, source + 16, 8);
        } else {
            for (unsigned i = 0; i < length; ++i) out[i] = source[i];
        }
        out += length;
        total += length;
    }
    ReturnCursor(in);
    if (malformed) m_bMalformed = true;
    m_nTotal = total;
    m_nHave = static_cast<int>(out - buffer);
    int ready = std::min(m_nHave, static_cast<int>(target - buffer)) - m_nGiven;
    data = buffer + m_nGiven;
    m_nGiven += ready;
    return static_cast<UINT>(ready);
}
