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
    // Node 0 stands for "none" and is never in the order; links to none write to it.
    std::memset(m_nodes, 0, sizeof m_nodes);
    m_nClock = 0;
    std::memset(m_runWords, 0, sizeof m_runWords);
    std::memset(m_recent, 0, sizeof m_recent);
    std::memset(m_runSummary, 0, sizeof m_runSummary);
    // Each direction allocates only its own tables: archives of many small files open
    // a writer per entry.
    bool reading = mode == CFile::modeRead;
    if (!reading) {
        if (!m_pFirst)
            m_pFirst.reset(new (std::nothrow) std::uint16_t[kRunCount]);
        if (!m_pFirst)
            return FALSE;
        m_first = m_pFirst.get();
        std::memset(m_first, 0, kRunCount * sizeof(std::uint16_t));
    }
    m_nLastBest = 0;
    m_bMatchBelow = false;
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
    Settle(1, PrefixOf(1), Place{});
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
        int steps = static_cast<int>(std::min<std::ptrdiff_t>(replace, inputEnd - input));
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
                    length = InsertPositionOutOfLine(pos);
            }
        }
        if (lookAhead <= 0)
            break;
        if (length > lookAhead)
            length = lookAhead;
        bool literal = length <= 1;
        std::uint64_t code = literal ? 0x100u | m_window[pos]
                                     : static_cast<std::uint64_t>(m_nMatchPos) << 4 |
                                           static_cast<std::uint64_t>(length - 2);
        int codeBits = literal ? 9 : 17;
        replace = literal ? 1 : length;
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

int CLzssFile::InsertPositionOutOfLine(int r) {
    return InsertPosition(r);
}

CLzssFile::Key CLzssFile::KeyOf(int r) const {
    return {LoadBigEndian(m_window + r), m_window + r};
}

int CLzssFile::CompareStrings(const Key& key, int t, bool& larger) const {
    const BYTE* const other = m_window + t;
    std::uint64_t mine = key.first;
    std::uint64_t theirs = LoadBigEndian(other);
    if (mine == theirs) [[unlikely]] {
        mine = LoadBigEndian(key.at + 8);
        theirs = LoadBigEndian(other + 8);
        if (mine == theirs) {
            // The 17th byte was usually stored a moment ago: a byte load takes it from the
            // store, where a word load across it would wait for the store to reach the cache.
            larger = key.at[16] > other[16];
            return key.at[16] == other[16] ? kMaxMatch : kMaxMatch - 1;
        }
        larger = mine > theirs;
        return 8 + (__builtin_clzll(mine ^ theirs) >> 3);
    }
    larger = mine > theirs;
    return __builtin_clzll(mine ^ theirs) >> 3;
}

// Node 0 takes the links to "none", so linking needs no tests.
void CLzssFile::LinkBetween(int r, int before, int after) {
    Node* const nodes = m_nodes;
    nodes[r].prev = static_cast<std::uint16_t>(before);
    nodes[r].next = static_cast<std::uint16_t>(after);
    nodes[before].next = static_cast<std::uint16_t>(r);
    nodes[after].prev = static_cast<std::uint16_t>(r);
}

bool CLzssFile::Step(const Key& key, Walker& walker, Place& place) const {
    const Node* const nodes = m_nodes;
    const int near = walker.near, nearCount = walker.shared;
    const bool larger = walker.larger;
    int far = larger ? nodes[near].next : nodes[near].prev;
    // The new string and near share nearCount bytes, near and far between them. Walks
    // start from strings that share at least two bytes with the new one, and node 0 (past
    // an end) shares none: an end stops a walk as a string that leaves near early would.
    int between = (larger ? nodes[near].tag : nodes[far].tag) & kSharedMask;
    int farCount;
    if (nearCount < between) {
        // far agrees with near past where the new string leaves both: the new string lies
        // beyond far too, sharing as much with it.
        walker.near = far;
        return false;
    }
    if (nearCount > between) {
        // The new string agrees with near where far leaves it: its place is between them.
        farCount = between;
    } else {
        bool farLarger = false;
        farCount = CompareStrings(key, far, farLarger);
        if (farCount == kMaxMatch) {
            place.equal = far;
            return true;
        }
        if (farLarger == larger) {
            walker = {far, farCount, larger};
            return false;
        }
    }
    if (larger) {
        place = {near, nearCount, far, farCount, 0};
    } else {
        place = {far, farCount, near, nearCount, 0};
    }
    return true;
}

bool CLzssFile::WalkFrom(const Key& key, int finger, int shared, bool larger, Place& place,
                         int limit) const {
    Walker walker = {finger, shared, larger};
    for (int steps = 0; steps < limit; ++steps) {
        if (Step(key, walker, place))
            return true;
    }
    return false;
}

bool CLzssFile::StartWalk(const Key& key, int node, Walker& walker, Place& place) const {
    walker = {node, 0, false};
    walker.shared = CompareStrings(key, node, walker.larger);
    if (walker.shared != kMaxMatch)
        return false;
    place.equal = node;
    return true;
}

bool CLzssFile::FindFromFinger(const Key& key, int finger, Place& place, int limit) const {
    Walker walker;
    if (StartWalk(key, finger, walker, place))
        return true;
    return WalkFrom(key, finger, walker.shared, walker.larger, place, limit);
}

// A run's first position changes only when a position at its start comes or goes; what a
// position shares with its neighbour before tells whether it starts a run. The last of a run
// is the neighbour before the first of the next run (or before node 0, the last of all).
void CLzssFile::NoteInserted(int r, int prefix, bool start, bool end) {
    if (!start)
        return;
    m_first[prefix] = static_cast<std::uint16_t>(r);
    if (end) {
        m_runWords[prefix >> 6] |= std::uint64_t{1} << (prefix & 63);
        m_runSummary[prefix >> 12] |= std::uint64_t{1} << ((prefix >> 6) & 63);
    }
}

// r holds the string of t, so it takes t's place at a run's start too.
void CLzssFile::NoteReplaced(int r, int t, int prefix) {
    if (m_first[prefix] == t)
        m_first[prefix] = static_cast<std::uint16_t>(r);
}

void CLzssFile::NoteRemoved(int p, bool end) {
    int prefix = PrefixOf(p);
    if (!end) {
        m_first[prefix] = m_nodes[p].next;
        return;
    }
    m_first[prefix] = 0;
    std::uint64_t& word = m_runWords[prefix >> 6];
    word &= ~(std::uint64_t{1} << (prefix & 63));
    if (word == 0)
        m_runSummary[prefix >> 12] &= ~(std::uint64_t{1} << ((prefix >> 6) & 63));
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

int CLzssFile::FirstAfter(int prefix) const {
    int above = RunAfter(prefix);
    return above >= 0 ? m_first[above] : 0;
}

void CLzssFile::FindFromRuns(const Key& key, int prefix, Place& place) const {
    const Node* const nodes = m_nodes;
    const int first = m_first[prefix];
    if (first != 0) {
        // The last string inserted with r's first six bytes (or, failing that, three) is
        // usually near r's place: the strings between share those bytes with it.
        for (int recent :
             {m_recent[RecentSlot(key.first, 6)], m_recent[RecentSlot(key.first, 3)]}) {
            if (nodes[recent].tag == 0)
                continue;
            Walker from;
            if (StartWalk(key, recent, from, place))
                return;
            if (from.shared >= 3) {
                while (!Step(key, from, place)) {
                }
                return;
            }
        }
        // Walks from both ends of the run, a step each in turn, until one of them arrives.
        Walker up, down;
        if (StartWalk(key, first, up, place) ||
            StartWalk(key, nodes[FirstAfter(prefix)].prev, down, place))
            return;
        while (!Step(key, up, place) && !Step(key, down, place)) {
        }
        return;
    }
    // No string starts with r's two bytes: its place is before the first of the run above
    // (or at the end), and its neighbours share a byte with it when the first bytes agree.
    const int succ = FirstAfter(prefix);
    const int pred = nodes[succ].prev;
    place = {};
    place.pred = pred;
    place.predCount = pred != 0 && m_window[pred] == (prefix >> 8) ? 1 : 0;
    place.succ = succ;
    place.succCount = succ != 0 && m_window[succ] == (prefix >> 8) ? 1 : 0;
}

// Only the order of the stamps counts: when the clock runs out they are numbered afresh.
void CLzssFile::RenumberStamps() {
    std::uint32_t tags[kWindowSize];
    int count = 0;
    for (const Node& node : m_nodes) {
        if (node.tag != 0)
            tags[count++] = node.tag;
    }
    std::sort(tags, tags + count);
    for (Node& node : m_nodes) {
        if (node.tag != 0) {
            auto stamp = static_cast<std::uint32_t>(std::lower_bound(tags, tags + count, node.tag) -
                                                    tags + 1);
            node.tag = stamp << kStampShift | (node.tag & kSharedMask);
        }
    }
    m_nClock = static_cast<std::uint32_t>(count);
}

// What the format's search tree gives, without the tree. The tree orders the strings; a new
// string's neighbours in that order both lie on its search path, no string on the path
// shares more bytes with it, and the deeper of the two is the last met, the new leaf's
// parent. So the order, kept as a linked list, gives the match, and of the tree's shape only
// which of two neighbours lies below the other is needed. That is kept as stamps: the tree
// is the one in which every node's stamp is older (smaller) than those of the nodes below
// it. A new string becomes a leaf, so it takes the newest stamp; one that replaces an equal
// string takes over its place and its stamp; a removed node with two subtrees is replaced by
// its neighbour before it, which takes over its stamp. Of two neighbours, the one with the
// newer stamp lies below.
int CLzssFile::Settle(int r, int prefix, const Place& place) {
    Node* const nodes = m_nodes;
    if (place.equal) {
        int t = place.equal;
        m_nMatchPos = t;
        nodes[r].tag = nodes[t].tag;
        nodes[t].tag = 0;
        LinkBetween(r, nodes[t].prev, nodes[t].next);
        NoteReplaced(r, t, prefix);
        return kMaxMatch;
    }
    int pred = place.pred, succ = place.succ;
    // The new leaf's parent is the deeper of its neighbours, the last node the search path
    // meets. (Node 0's tag is 0, so a missing neighbour is never the deeper one.)
    bool underPred = nodes[pred].tag > nodes[succ].tag;
    if (m_nClock == kLastStamp) [[unlikely]]
        RenumberStamps();
    nodes[r].tag = ++m_nClock << kStampShift | static_cast<std::uint32_t>(place.succCount);
    LinkBetween(r, pred, succ);
    nodes[pred].tag =
        (nodes[pred].tag & ~kSharedMask) | static_cast<std::uint32_t>(place.predCount);
    NoteInserted(r, prefix, place.predCount < 2, place.succCount < 2);
    // The longer match, or of two as long the one met last; a missing neighbour loses.
    int predCount = place.predCount - (pred == 0);
    int succCount = place.succCount - (succ == 0);
    bool below = (predCount > succCount) | ((predCount == succCount) & underPred);
    // Which neighbour wins follows the data, not a pattern: chosen by a mask, not a branch.
    int mask = -static_cast<int>(below);
    m_nMatchPos = (pred & mask) | (succ & ~mask);
    m_bMatchBelow = below;
    return (place.predCount & mask) | (place.succCount & ~mask);
}

int CLzssFile::InsertPosition(int r) {
    if (r == 0) {
        m_nLastBest = 0;
        return 0;
    }
    const Key key = KeyOf(r);
    const int prefix = static_cast<int>(key.first >> 48);
    // The longest match of the position before, moved on by one byte, shares all but its
    // first byte with r and lies on the same side of it. Its place in the order is usually
    // next to r's. Otherwise the run of strings with r's first two bytes, or its neighbouring
    // runs, place r.
    Place place;
    bool placed = false;
    int last = m_nLastBest;
    if (last >= 3) [[likely]] {
        int finger = (m_nMatchPos + 1) & kWindowMask;
        // (Node 0 and r itself are not in the order.)
        if (m_nodes[finger].tag != 0) {
            placed = last < kMaxMatch
                         ? WalkFrom(key, finger, last - 1, m_bMatchBelow, place, kFingerSteps)
                         : FindFromFinger(key, finger, place, kFingerSteps);
        }
    }
    if (!placed) [[unlikely]]
        FindFromRuns(key, prefix, place);
    m_nLastBest = Settle(r, prefix, place);
    m_recent[RecentSlot(key.first, 6)] = static_cast<std::uint16_t>(r);
    m_recent[RecentSlot(key.first, 3)] = static_cast<std::uint16_t>(r);
    return m_nLastBest;
}

void CLzssFile::RemovePosition(int p) {
    Node* const nodes = m_nodes;
    std::uint32_t tag = nodes[p].tag;
    if (tag == 0) [[unlikely]]
        return;
    int before = nodes[p].prev, after = nodes[p].next;
    // With both neighbours below it, p has two subtrees: its neighbour before takes its place.
    // (Node 0's stamp is 0, so a missing neighbour is never below.)
    std::uint32_t beforeTag = nodes[before].tag;
    std::uint32_t stamp = tag & ~kSharedMask;
    bool twoSubtrees = (beforeTag > tag) & (nodes[after].tag > tag);
    std::uint32_t shared = tag & kSharedMask, beforeShared = beforeTag & kSharedMask;
    if (beforeShared < 2) [[unlikely]]
        NoteRemoved(p, shared < 2);
    nodes[before].tag =
        (twoSubtrees ? stamp : beforeTag & ~kSharedMask) | std::min(beforeShared, shared);
    nodes[before].next = static_cast<std::uint16_t>(after);
    nodes[after].prev = static_cast<std::uint16_t>(before);
    nodes[p].tag = 0;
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
    if (WaitingSuffices(wanted, m_bEnded))
        return HandOut(buffer, wanted, data);
    KeepHistory(buffer, kHistory, kHistory + 256);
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
    return HandOut(buffer, wanted, data);
}
