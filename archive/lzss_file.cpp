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
    std::memset(m_nodes, 0, sizeof m_nodes);
    // Node 0 stands for "none": its prefix matches no string's, so a run ends where the
    // order does.
    m_nodes[0].prefix = -1;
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
    m_nodes[1].prefix = PrefixOf(1);
    Attach(1, kRoot, 1);
    m_nMatchLength = m_nMatchPos = 0;
    m_nReplaceCount = 0;
    m_nState = 2;
}

void CLzssFile::RunCoder(bool final) {
    // The loop's state lives in locals: the window stores are byte stores, which the
    // compiler must otherwise assume to change any member.
    int pos = m_nPos;
    int lookAhead = m_nLookAhead;
    int replace = m_nReplaceCount;
    int length = m_nMatchLength;
    const BYTE* input = m_pInput;
    const BYTE* const inputEnd = input + m_nInputLeft;
    std::uint64_t rack = m_nRack;
    int bits = m_nRackBits;
    for (;;) {
        // While input arrives the look-ahead stays full, so every step inserts.
        int steps = std::min<std::ptrdiff_t>(replace, inputEnd - input);
        replace -= steps;
        for (; steps > 0; --steps) {
            int slot = (pos + kMaxMatch) & kWindowMask;
            RemovePosition(slot);
            StoreWindowByte(slot, *input++);
            pos = (pos + 1) & kWindowMask;
            length = InsertPosition(pos);
        }
        if (replace > 0) {
            if (!final)
                break;
            // The input has ended: the look-ahead drains.
            for (; replace > 0; --replace) {
                RemovePosition((pos + kMaxMatch) & kWindowMask);
                --lookAhead;
                pos = (pos + 1) & kWindowMask;
                if (lookAhead != 0)
                    length = InsertPosition(pos);
            }
        }
        if (lookAhead <= 0)
            break;
        if (length > lookAhead)
            length = lookAhead;
        std::uint64_t code;
        int codeBits;
        if (length <= 1) {
            code = 0x100u | m_window[pos];
            codeBits = 9;
            replace = 1;
        } else {
            code = static_cast<std::uint64_t>(m_nMatchPos) << 4 |
                   static_cast<std::uint64_t>(length - 2);
            codeBits = 17;
            replace = length;
        }
        rack |= code << (64 - bits - codeBits);
        bits += codeBits;
        if (bits >= 32) {
            PutWord(static_cast<std::uint32_t>(rack >> 32));
            rack <<= 32;
            bits -= 32;
        }
    }
    m_nRack = rack;
    m_nRackBits = bits;
    m_nPos = pos;
    m_nLookAhead = lookAhead;
    m_nReplaceCount = replace;
    m_nMatchLength = length;
    m_nInputLeft = static_cast<UINT>(inputEnd - input);
    m_pInput = input;
}

// The 17th byte was usually stored a moment ago: a byte load takes it from the store, where
// a word load across it would wait for the store to reach the cache. Bytes after it do not
// count, so comparisons give the same results with them as zeros.
CLzssFile::Key CLzssFile::KeyOf(int r) const {
    return {{LoadBigEndian(m_window + r), LoadBigEndian(m_window + r + 8),
             std::uint64_t{m_window[r + 16]} << 56}};
}

int CLzssFile::CompareStrings(const Key& key, int t, bool& larger) const {
    const BYTE* const window = m_window;
    for (int i = 0; i < 3; ++i) {
        std::uint64_t other = LoadBigEndian(window + t + 8 * i);
        if (key.word[i] != other) {
            int count = 8 * i + (__builtin_clzll(key.word[i] ^ other) >> 3);
            larger = key.word[i] > other;
            return count < kMaxMatch ? count : kMaxMatch;
        }
    }
    larger = false;
    return kMaxMatch;
}

// Node 0 takes the links to "none", so linking needs no tests.
void CLzssFile::LinkBetween(int r, int before, int after) {
    Node* const nodes = m_nodes;
    nodes[r].prev = static_cast<std::uint16_t>(before);
    nodes[r].next = static_cast<std::uint16_t>(after);
    nodes[before].next = static_cast<std::uint16_t>(r);
    nodes[after].prev = static_cast<std::uint16_t>(r);
}

void CLzssFile::TakePlace(int r, int t) {
    Node* const nodes = m_nodes;
    int parent = nodes[t].parent;
    int smaller = nodes[t].child[0];
    int larger = nodes[t].child[1];
    nodes[r].parent = static_cast<std::uint16_t>(parent);
    nodes[r].child[0] = static_cast<std::uint16_t>(smaller);
    nodes[r].child[1] = static_cast<std::uint16_t>(larger);
    if (smaller)
        nodes[smaller].parent = static_cast<std::uint16_t>(r);
    if (larger)
        nodes[larger].parent = static_cast<std::uint16_t>(r);
    nodes[parent].child[nodes[parent].child[1] == t ? 1 : 0] = static_cast<std::uint16_t>(r);
    nodes[t].parent = 0;
    LinkBetween(r, nodes[t].prev, nodes[t].next);
    NoteReplaced(r, t);
}

void CLzssFile::Attach(int r, int t, int direction) {
    Node* const nodes = m_nodes;
    nodes[t].child[direction] = static_cast<std::uint16_t>(r);
    nodes[r].parent = static_cast<std::uint16_t>(t);
    nodes[r].child[0] = nodes[r].child[1] = 0;
    if (t == kRoot) {
        LinkBetween(r, 0, 0);
    } else if (direction) {
        LinkBetween(r, t, nodes[t].next);
    } else {
        LinkBetween(r, nodes[t].prev, t);
    }
    NoteInserted(r);
}

bool CLzssFile::FindFromFinger(const Key& key, int r, int finger, Neighbours& found) const {
    const Node* const nodes = m_nodes;
    if (finger == 0 || finger == r || nodes[finger].parent == 0)
        return false;
    bool larger = false;
    int count = CompareStrings(key, finger, larger);
    if (count == kMaxMatch) {
        found.equal = finger;
        return true;
    }
    // Walk the sorted order from the finger towards r until r's place is passed.
    int near = finger, nearCount = count;
    for (int steps = 0; steps < kFingerSteps; ++steps) {
        int far = larger ? nodes[near].next : nodes[near].prev;
        int farCount = 0;
        bool farLarger = false;
        if (far != 0) {
            farCount = CompareStrings(key, far, farLarger);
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
void CLzssFile::NoteInserted(int r) {
    const Node* const nodes = m_nodes;
    int prefix = nodes[r].prefix;
    bool start = nodes[nodes[r].prev].prefix != prefix;
    bool end = nodes[nodes[r].next].prefix != prefix;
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

// r holds the string of t, so it takes t's place at a run's edge too.
void CLzssFile::NoteReplaced(int r, int t) {
    Run& run = m_pRuns[m_nodes[r].prefix];
    if (run.first == t)
        run.first = static_cast<std::uint16_t>(r);
    if (run.last == t)
        run.last = static_cast<std::uint16_t>(r);
}

void CLzssFile::NoteRemoved(int p) {
    const Node* const nodes = m_nodes;
    int prefix = nodes[p].prefix;
    int before = nodes[p].prev, after = nodes[p].next;
    bool start = nodes[before].prefix != prefix;
    bool end = nodes[after].prefix != prefix;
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
        run.first = static_cast<std::uint16_t>(after);
    if (end)
        run.last = static_cast<std::uint16_t>(before);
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

bool CLzssFile::FindFromRuns(const Key& key, int r, Neighbours& found) const {
    int prefix = m_nodes[r].prefix;
    const Run run = m_pRuns[prefix];
    if (run.first != 0)
        return FindFromFinger(key, r, run.first, found) || FindFromFinger(key, r, run.last, found);
    // No string starts with r's leading bits: its neighbours end the run below and start the
    // run above.
    int below = RunBefore(prefix);
    int above = RunAfter(prefix);
    bool larger = false;
    found = {};
    if (below >= 0) {
        found.pred = m_pRuns[below].last;
        found.predCount = CompareStrings(key, found.pred, larger);
    }
    if (above >= 0) {
        found.succ = m_pRuns[above].first;
        found.succCount = CompareStrings(key, found.succ, larger);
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
    bool underPred = found.pred && m_nodes[found.pred].child[1] == 0;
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
    Node* const nodes = m_nodes;
    nodes[r].prefix = PrefixOf(r);
    int t = nodes[kRoot].child[1];
    if (t == 0) {
        Attach(r, kRoot, 1);
        m_nLastBest = 0;
        return 0;
    }
    // The longest match of the position before, moved on by one byte, shares all but one of
    // its bytes with r: its place in the sorted order is usually next to r's. Otherwise the
    // run of strings with r's first two bytes, or its neighbouring runs, place r.
    const Key key = KeyOf(r);
    Neighbours found;
    if ((m_nLastBest >= 3 && FindFromFinger(key, r, (m_nMatchPos + 1) & kWindowMask, found)) ||
        FindFromRuns(key, r, found)) {
        m_nLastBest = PlaceBetween(r, found);
        return m_nLastBest;
    }

    // Strings compare as big-endian words: the first differing byte decides the order.
    const BYTE* const window = m_window;
    int best = 0;
    int bestPosition = m_nMatchPos;
    for (;;) {
        std::uint64_t other = LoadBigEndian(window + t);
        std::uint64_t mine = key.word[0];
        int base = 0;
        if (other == mine) {
            mine = key.word[1];
            other = LoadBigEndian(window + t + 8);
            base = 8;
            if (other == mine) {
                mine = key.word[2];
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
        int next = nodes[t].child[direction];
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
    Node* const nodes = m_nodes;
    int parent = nodes[p].parent;
    if (c)
        nodes[c].parent = static_cast<std::uint16_t>(parent);
    nodes[parent].child[nodes[parent].child[1] == p ? 1 : 0] = static_cast<std::uint16_t>(c);
    nodes[p].parent = 0;
}

void CLzssFile::RemovePosition(int p) {
    Node* const nodes = m_nodes;
    if (nodes[p].parent == 0)
        return;
    // The largest position in p's smaller subtree is p's neighbour before it in the order.
    int q = nodes[p].prev;
    NoteRemoved(p);
    nodes[q].next = nodes[p].next;
    nodes[nodes[p].next].prev = static_cast<std::uint16_t>(q);
    if (nodes[p].child[1] == 0) {
        ReplaceNode(p, nodes[p].child[0]);
        return;
    }
    if (nodes[p].child[0] == 0) {
        ReplaceNode(p, nodes[p].child[1]);
        return;
    }
    ReplaceNode(q, nodes[q].child[0]);
    int smaller = nodes[p].child[0];
    int larger = nodes[p].child[1];
    int parent = nodes[p].parent;
    nodes[q].child[0] = static_cast<std::uint16_t>(smaller);
    nodes[q].child[1] = static_cast<std::uint16_t>(larger);
    if (smaller)
        nodes[smaller].parent = static_cast<std::uint16_t>(q);
    if (larger)
        nodes[larger].parent = static_cast<std::uint16_t>(q);
    nodes[q].parent = static_cast<std::uint16_t>(parent);
    nodes[parent].child[nodes[parent].child[1] == p ? 1 : 0] = static_cast<std::uint16_t>(q);
    nodes[p].parent = 0;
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
