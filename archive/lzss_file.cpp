#include "archive/lzss_file.h"

#include <algorithm>
#include <cstring>
#include <new>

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
    std::memset(m_prev, 0, sizeof m_prev);
    std::memset(m_next, 0, sizeof m_next);
    std::memset(m_runWords, 0, sizeof m_runWords);
    std::memset(m_runSummary, 0, sizeof m_runSummary);
    // Each direction allocates only its own tables: archives of many small files open
    // a writer per entry.
    bool reading = mode == CFile::modeRead;
    if (!reading && !m_pRuns)
        m_pRuns.reset(new (std::nothrow) Run[kRunCount]);
    if (!reading && !m_pRuns)
        return FALSE;
    if (!reading)
        std::memset(m_pRuns.get(), 0, kRunCount * sizeof(Run));
    m_nLastBest = 0;
    m_nState = m_nFill = m_nReplaceCount = m_nLookAhead = 0;
    m_nMatchLength = m_nMatchPos = 0;
    m_nInputLeft = 0;
    m_nPos = 1;
    if (reading && !m_pDecoded)
        m_pDecoded.reset(new (std::nothrow) BYTE[kDecodedSize]);
    if (reading && !m_pDecoded)
        return FALSE;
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
    if (!m_bOpen || !m_bWriting)
        return;
    m_nUnpackedSize += count;
    m_pInput = static_cast<const BYTE*>(data);
    m_nInputLeft = count;
    if (m_nState == 0) {
        while (m_nFill < kMaxMatch && m_nInputLeft > 0) {
            StoreWindowByte(1 + m_nFill++, *m_pInput++);
            --m_nInputLeft;
        }
        if (m_nFill < kMaxMatch)
            return;
        StartCoding();
    }
    RunCoder(false);
}

void CLzssFile::FinishEntry() {
    m_nInputLeft = 0;
    if (m_nState == 0 && m_nFill > 0)
        StartCoding();
    if (m_nState != 0)
        RunCoder(true);
    PutBits(0, 13);
    FlushBits();
}

void CLzssFile::StartCoding() {
    m_nLookAhead = m_nFill;
    Attach(1, kRoot, 1);
    m_nMatchLength = m_nMatchPos = 0;
    m_nReplaceCount = 0;
    m_nState = 2;
}

void CLzssFile::RunCoder(bool final) {
    for (;;) {
        while (m_nReplaceCount > 0) {
            if (!final && m_nInputLeft == 0)
                return;
            int slot = (m_nPos + kMaxMatch) & kWindowMask;
            RemovePosition(slot);
            if (m_nInputLeft > 0) {
                StoreWindowByte(slot, *m_pInput++);
                --m_nInputLeft;
            } else {
                --m_nLookAhead;
            }
            m_nPos = (m_nPos + 1) & kWindowMask;
            if (m_nLookAhead != 0)
                m_nMatchLength = InsertPosition(m_nPos);
            --m_nReplaceCount;
        }
        if (m_nLookAhead <= 0)
            return;
        if (m_nMatchLength > m_nLookAhead)
            m_nMatchLength = m_nLookAhead;
        if (m_nMatchLength <= 1) {
            PutBits(0x100u | m_window[m_nPos], 9);
            m_nReplaceCount = 1;
        } else {
            PutBits(static_cast<DWORD>(m_nMatchPos) << 4 | static_cast<DWORD>(m_nMatchLength - 2),
                    17);
            m_nReplaceCount = m_nMatchLength;
        }
    }
}

int CLzssFile::CompareStrings(int r, int t, bool& larger) const {
    const BYTE* const window = m_window;
    for (int offset = 0; offset < 24; offset += 8) {
        std::uint64_t mine = LoadBigEndian(window + r + offset);
        std::uint64_t other = LoadBigEndian(window + t + offset);
        if (mine != other) {
            int count = offset + (__builtin_clzll(mine ^ other) >> 3);
            larger = mine > other;
            return count < kMaxMatch ? count : kMaxMatch;
        }
    }
    larger = false;
    return kMaxMatch;
}

void CLzssFile::LinkBetween(int r, int before, int after) {
    m_prev[r] = static_cast<std::uint16_t>(before);
    m_next[r] = static_cast<std::uint16_t>(after);
    if (before)
        m_next[before] = static_cast<std::uint16_t>(r);
    if (after)
        m_prev[after] = static_cast<std::uint16_t>(r);
}

void CLzssFile::Unlink(int p) {
    int before = m_prev[p], after = m_next[p];
    if (before)
        m_next[before] = static_cast<std::uint16_t>(after);
    if (after)
        m_prev[after] = static_cast<std::uint16_t>(before);
}

void CLzssFile::TakePlace(int r, int t) {
    int parent = m_parent[t];
    int smaller = m_child[0][t];
    int larger = m_child[1][t];
    m_parent[r] = static_cast<std::uint16_t>(parent);
    m_child[0][r] = static_cast<std::uint16_t>(smaller);
    m_child[1][r] = static_cast<std::uint16_t>(larger);
    if (smaller)
        m_parent[smaller] = static_cast<std::uint16_t>(r);
    if (larger)
        m_parent[larger] = static_cast<std::uint16_t>(r);
    m_child[m_child[1][parent] == t ? 1 : 0][parent] = static_cast<std::uint16_t>(r);
    m_parent[t] = 0;
    LinkBetween(r, m_prev[t], m_next[t]);
    NoteReplaced(r);
}

void CLzssFile::Attach(int r, int t, int direction) {
    m_child[direction][t] = static_cast<std::uint16_t>(r);
    m_parent[r] = static_cast<std::uint16_t>(t);
    m_child[0][r] = m_child[1][r] = 0;
    if (t == kRoot) {
        LinkBetween(r, 0, 0);
    } else if (direction) {
        LinkBetween(r, t, m_next[t]);
    } else {
        LinkBetween(r, m_prev[t], t);
    }
    NoteInserted(r);
}

bool CLzssFile::FindFromFinger(int r, int finger, Neighbours& found) const {
    if (finger <= 0 || finger >= kWindowSize || finger == r || m_parent[finger] == 0)
        return false;
    bool larger = false;
    int count = CompareStrings(r, finger, larger);
    if (count == kMaxMatch) {
        found.equal = finger;
        return true;
    }
    // Walk the sorted order from the finger towards r until r's place is passed.
    const std::uint16_t* step = larger ? m_next : m_prev;
    int near = finger, nearCount = count;
    for (int steps = 0; steps < kFingerSteps; ++steps) {
        int far = step[near];
        int farCount = 0;
        bool farLarger = false;
        if (far != 0) {
            farCount = CompareStrings(r, far, farLarger);
            if (farCount == kMaxMatch) {
                found.equal = far;
                return true;
            }
        }
        if (far == 0 || farLarger != larger) {
            if (larger) {
                found = {near, nearCount, far, farCount, 0};
            } else {
                found = {far, farCount, near, nearCount, 0};
            }
            return true;
        }
        near = far;
        nearCount = farCount;
    }
    return false;
}

// A run's first and last positions change only when a position at its edge comes or goes,
// which its neighbours in the order tell without touching the table of runs.
bool CLzssFile::IsRunStart(int p, int prefix) const {
    int before = m_prev[p];
    return before == 0 || PrefixOf(before) != prefix;
}

bool CLzssFile::IsRunEnd(int p, int prefix) const {
    int after = m_next[p];
    return after == 0 || PrefixOf(after) != prefix;
}

void CLzssFile::NoteInserted(int r) {
    int prefix = PrefixOf(r);
    bool start = IsRunStart(r, prefix);
    bool end = IsRunEnd(r, prefix);
    if (!start && !end)
        return;
    Run& run = m_pRuns[prefix];
    auto position = static_cast<std::uint16_t>(r);
    if (start && end) {
        run.first = run.last = position;
        m_runWords[prefix >> 6] |= std::uint64_t{1} << (prefix & 63);
        m_runSummary[prefix >> 12] |= std::uint64_t{1} << ((prefix >> 6) & 63);
        return;
    }
    if (start)
        run.first = position;
    if (end)
        run.last = position;
}

void CLzssFile::NoteReplaced(int r) {
    int prefix = PrefixOf(r);
    bool start = IsRunStart(r, prefix);
    bool end = IsRunEnd(r, prefix);
    if (start)
        m_pRuns[prefix].first = static_cast<std::uint16_t>(r);
    if (end)
        m_pRuns[prefix].last = static_cast<std::uint16_t>(r);
}

void CLzssFile::NoteRemoved(int p) {
    int prefix = PrefixOf(p);
    bool start = IsRunStart(p, prefix);
    bool end = IsRunEnd(p, prefix);
    if (!start && !end)
        return;
    Run& run = m_pRuns[prefix];
    if (start && end) {
        run.first = run.last = 0;
        std::uint64_t& word = m_runWords[prefix >> 6];
        word &= ~(std::uint64_t{1} << (prefix & 63));
        if (word == 0)
            m_runSummary[prefix >> 12] &= ~(std::uint64_t{1} << ((prefix >> 6) & 63));
        return;
    }
    if (start)
        run.first = m_next[p];
    if (end)
        run.last = m_prev[p];
}

int CLzssFile::RunBefore(int prefix) const {
    int word = prefix >> 6;
    std::uint64_t bits = m_runWords[word] & ((std::uint64_t{1} << (prefix & 63)) - 1);
    if (bits == 0) {
        int group = word >> 6;
        std::uint64_t words = m_runSummary[group] & ((std::uint64_t{1} << (word & 63)) - 1);
        while (words == 0) {
            if (--group < 0)
                return -1;
            words = m_runSummary[group];
        }
        word = group << 6 | (63 - __builtin_clzll(words));
        bits = m_runWords[word];
    }
    return word << 6 | (63 - __builtin_clzll(bits));
}

int CLzssFile::RunAfter(int prefix) const {
    int word = prefix >> 6;
    std::uint64_t bits = m_runWords[word] & ~((std::uint64_t{2} << (prefix & 63)) - 1);
    if (bits == 0) {
        int group = word >> 6;
        std::uint64_t words = m_runSummary[group] & ~((std::uint64_t{2} << (word & 63)) - 1);
        while (words == 0) {
            if (++group >= kSummaryWords)
                return -1;
            words = m_runSummary[group];
        }
        word = group << 6 | __builtin_ctzll(words);
        bits = m_runWords[word];
    }
    return word << 6 | __builtin_ctzll(bits);
}

bool CLzssFile::FindFromRuns(int r, Neighbours& found) const {
    int prefix = PrefixOf(r);
    const Run run = m_pRuns[prefix];
    if (run.first != 0)
        return FindFromFinger(r, run.first, found) || FindFromFinger(r, run.last, found);
    // No string starts with r's leading bits: its neighbours end the run below and start the
    // run above.
    int below = RunBefore(prefix);
    int above = RunAfter(prefix);
    bool larger = false;
    found = {};
    if (below >= 0) {
        found.pred = m_pRuns[below].last;
        found.predCount = CompareStrings(r, found.pred, larger);
    }
    if (above >= 0) {
        found.succ = m_pRuns[above].first;
        found.succCount = CompareStrings(r, found.succ, larger);
    }
    return true;
}

int CLzssFile::PlaceBetween(int r, const Neighbours& found) {
    if (found.equal) {
        m_nMatchPos = found.equal;
        TakePlace(r, found.equal);
        return kMaxMatch;
    }
    // r hangs under whichever neighbour has the free side facing it, the deeper one, which
    // is also the last node the search path meets.
    bool underPred = found.pred && m_child[1][found.pred] == 0;
    int parent = underPred ? found.pred : found.succ;
    Attach(r, parent, underPred ? 1 : 0);
    int best;
    if (!found.succ || (found.pred && found.predCount > found.succCount)) {
        best = found.predCount;
        m_nMatchPos = found.pred;
    } else if (!found.pred || found.succCount > found.predCount) {
        best = found.succCount;
        m_nMatchPos = found.succ;
    } else {
        best = found.predCount;
        m_nMatchPos = parent;
    }
    return best;
}

int CLzssFile::InsertPosition(int r) {
    if (r == 0)
        return 0;
    int t = m_child[1][kRoot];
    if (t == 0) {
        Attach(r, kRoot, 1);
        m_nLastBest = 0;
        return 0;
    }
    // The longest match of the position before, moved on by one byte, shares all but one of
    // its bytes with r: its place in the sorted order is usually next to r's. Otherwise the
    // run of strings with r's first two bytes, or its neighbouring runs, place r.
    Neighbours found;
    if ((m_nLastBest >= 3 && FindFromFinger(r, (m_nMatchPos + 1) & kWindowMask, found)) ||
        FindFromRuns(r, found)) {
        m_nLastBest = PlaceBetween(r, found);
        return m_nLastBest;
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
        int count = mine == other
                        ? kMaxMatch
                        : std::min(base + (__builtin_clzll(mine ^ other) >> 3), kMaxMatch);
        bool better = count >= best;
        best = better ? count : best;
        bestPosition = better ? t : bestPosition;
        if (count == kMaxMatch) {
            m_nMatchPos = bestPosition;
            TakePlace(r, t);
            m_nLastBest = kMaxMatch;
            return kMaxMatch;
        }
        int direction = mine > other ? 1 : 0;
        int next = m_child[direction][t];
        if (next == 0) {
            m_nMatchPos = bestPosition;
            Attach(r, t, direction);
            m_nLastBest = best;
            return best;
        }
        t = next;
    }
}

void CLzssFile::ReplaceNode(int p, int c) {
    int parent = m_parent[p];
    if (c)
        m_parent[c] = static_cast<std::uint16_t>(parent);
    m_child[m_child[1][parent] == p ? 1 : 0][parent] = static_cast<std::uint16_t>(c);
    m_parent[p] = 0;
}

void CLzssFile::RemovePosition(int p) {
    if (m_parent[p] == 0)
        return;
    // The largest position in p's smaller subtree is p's neighbour before it in the order.
    int q = m_prev[p];
    NoteRemoved(p);
    Unlink(p);
    if (m_child[1][p] == 0) {
        ReplaceNode(p, m_child[0][p]);
        return;
    }
    if (m_child[0][p] == 0) {
        ReplaceNode(p, m_child[1][p]);
        return;
    }
    ReplaceNode(q, m_child[0][q]);
    int smaller = m_child[0][p];
    int larger = m_child[1][p];
    int parent = m_parent[p];
    m_child[0][q] = static_cast<std::uint16_t>(smaller);
    m_child[1][q] = static_cast<std::uint16_t>(larger);
    if (smaller)
        m_parent[smaller] = static_cast<std::uint16_t>(q);
    if (larger)
        m_parent[larger] = static_cast<std::uint16_t>(q);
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
    if (!buffer)
        return 0;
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
        if (in.bits < 17)
            RefillCursor(in);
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
        if (distance == 0)
            distance = kWindowSize;
        // A match that reaches before the entry's first byte copies from the zeroed window.
        if (distance > total)
            malformed = true;
        const BYTE* source = out - distance;
        if (distance >= 8) {
            std::memcpy(out, source, 8);
            std::memcpy(out + 8, source + 8, 8);
            std::memcpy(out + 16, source + 16, 8);
        } else {
            for (unsigned i = 0; i < length; ++i)
                out[i] = source[i];
        }
        out += length;
        total += length;
    }
    ReturnCursor(in);
    if (malformed)
        m_bMalformed = true;
    m_nTotal = total;
    m_nHave = static_cast<int>(out - buffer);
    int ready = std::min(m_nHave, static_cast<int>(target - buffer)) - m_nGiven;
    data = buffer + m_nGiven;
    m_nGiven += ready;
    return static_cast<UINT>(ready);
}
