#include "archive/huff_file.h"

#include <algorithm>
#include <cstring>
#include <new>

BOOL CHuffFile::Open(LPCSTR path, UINT mode, CFileException* error) {
    m_nKind = kindHuff;
    ResetModel();
    if (!m_pOutput)
        m_pOutput.reset(new (std::nothrow) BYTE[kPieceSize]);
    if (!m_pOutput)
        return FALSE;
    return OpenContainer(path, mode, error);
}

void CHuffFile::ResetModel() {
    std::memset(m_nodes, 0, sizeof m_nodes);
    m_nodes[0] = {2, -1, 1};
    m_nodes[1] = {1, 0, ~kEndSymbol};
    m_nodes[2] = {1, 0, ~kEscapeSymbol};
    for (int& leaf : m_leaf)
        leaf = -1;
    m_leaf[kEndSymbol] = 1;
    m_leaf[kEscapeSymbol] = 2;
    m_nNextFree = 3;
    m_bTopLive = false;
}

void CHuffFile::StartTop() {
    ResetTop();
    m_bTopLive = true;
}

void CHuffFile::ResetSpares() {
    // A spare is raised at most once per symbol, and weights are halved at least every
    // kHalvingWeight symbols: spaced this far apart, two neighbouring spares never tie.
    for (int k = 0; k < kTopBits; ++k)
        m_nodes[kNodeCount + k] = {static_cast<DWORD>(k + 1) << 20, -1, -1};
}

void CHuffFile::ResetTop() {
    std::memset(m_topDepth, kNotTop, sizeof m_topDepth);
    m_topDepth[0] = 0;
    m_topPrefix[0] = 0;
    FillTop(0);
    ResetSpares();
}

void CHuffFile::FillTop(int n) {
    int depth = m_topDepth[n];
    int span = kTopBits - depth;
    int first = m_topPrefix[n] << span;
    for (int index = first; index < first + (1 << span); ++index) {
        TopEntry& entry = m_top[index];
        int at = n;
        int k = depth;
        for (; k < kTopBits && !IsLeaf(m_nodes[at]); ++k) {
            at = m_nodes[at].child + ((index >> (kTopBits - 1 - k)) & 1);
            entry.path[k] = static_cast<std::int16_t>(at);
            if (k + 1 < kTopBits) {
                m_topDepth[at] = static_cast<std::uint8_t>(k + 1);
                m_topPrefix[at] = static_cast<std::uint8_t>(index >> (kTopBits - 1 - k));
            }
        }
        entry.length = static_cast<std::uint8_t>(k);
        for (; k < kTopBits; ++k)
            entry.path[k] = static_cast<std::int16_t>(kNodeCount + k);
    }
}

void CHuffFile::AddLeaf(int symbol) {
    int last = m_nNextFree - 1;
    int copy = m_nNextFree;
    int added = m_nNextFree + 1;
    m_nNextFree += 2;
    m_nodes[copy] = m_nodes[last];
    m_nodes[copy].parent = static_cast<std::int16_t>(last);
    m_leaf[SymbolOf(m_nodes[copy])] = copy;
    m_nodes[last].child = static_cast<std::int16_t>(copy);
    m_nodes[added] = {0, static_cast<std::int16_t>(last), static_cast<std::int16_t>(~symbol)};
    m_leaf[symbol] = added;
    if (m_bTopLive && IsTop(last))
        FillTop(last);
}

void CHuffFile::Relink(const Node& node, int at) {
    // Whether the node is a leaf is hard to guess, so both kinds of link are written, the
    // kind that does not apply into spare places.
    bool leaf = IsLeaf(node);
    m_leaf[leaf ? SymbolOf(node) : kSymbolCount] = at;
    int child = leaf ? kNodeCount : node.child;
    m_nodes[child].parent = m_nodes[child + 1].parent = static_cast<std::int16_t>(at);
}

void CHuffFile::ExchangeNodes(int i, int j) {
    bool topI = m_bTopLive && IsTop(i);
    bool topJ = m_bTopLive && IsTop(j);
    Node& first = m_nodes[i];
    Node& second = m_nodes[j];
    Relink(first, j);
    Relink(second, i);
    std::swap(first.weight, second.weight);
    std::swap(first.child, second.child);
    if (topI)
        FillTop(i);
    if (topJ)
        FillTop(j);
}

void CHuffFile::BumpWeight(int symbol) {
    if (m_nodes[0].weight == kHalvingWeight)
        HalveWeights();
    BumpFrom(m_leaf[symbol]);
}

void CHuffFile::BumpFrom(int n) {
    Node* const nodes = m_nodes;
    while (n != -1) {
        DWORD weight = ++nodes[n].weight;
        // The node moves to the front of the run of nodes that weighed what it weighed.
        if (n > 0 && nodes[n - 1].weight < weight) {
            int m = n - 1;
            while (m > 0 && nodes[m - 1].weight < weight)
                --m;
            ExchangeNodes(n, m);
            n = m;
        }
        n = nodes[n].parent;
    }
}

bool CHuffFile::BumpPath(const int* path, int depth) {
    // While no node has moved, each node's parent is the one above it on the path, so the
    // weights go up without waiting on parent links; the first exchange ends that.
    Node* const nodes = m_nodes;
    for (int i = depth - 1; i >= 0; --i) {
        int n = path[i];
        DWORD weight = ++nodes[n].weight;
        if (n > 0 && nodes[n - 1].weight < weight) [[unlikely]] {
            int m = n - 1;
            while (m > 0 && nodes[m - 1].weight < weight)
                --m;
            ExchangeNodes(n, m);
            BumpFrom(nodes[m].parent);
            return true;
        }
    }
    return false;
}

void CHuffFile::HalveWeights() {
    int top = m_nNextFree - 1;
    int j = top;
    for (int i = top; i >= 0; --i) {
        if (!IsLeaf(m_nodes[i]))
            continue;
        m_nodes[j] = m_nodes[i];
        m_nodes[j].weight = (m_nodes[j].weight + 1) / 2;
        --j;
    }
    for (int i = m_nNextFree - 2; j >= 0; i -= 2, --j) {
        DWORD weight = m_nodes[i].weight + m_nodes[i + 1].weight;
        int k = j + 1;
        while (weight < m_nodes[k].weight)
            ++k;
        --k;
        std::memmove(&m_nodes[j], &m_nodes[j + 1], static_cast<std::size_t>(k - j) * sizeof(Node));
        m_nodes[k] = {weight, 0, static_cast<std::int16_t>(i)};
    }
    for (int i = top; i >= 0; --i) {
        if (IsLeaf(m_nodes[i])) {
            m_leaf[SymbolOf(m_nodes[i])] = i;
        } else {
            m_nodes[m_nodes[i].child].parent = m_nodes[m_nodes[i].child + 1].parent =
                static_cast<std::int16_t>(i);
        }
    }
    m_nodes[0].parent = -1;
    if (m_bTopLive)
        ResetTop();
}

// ---------------------------------------------------------------------------------------
// Writing

void CHuffFile::PutSymbol(int symbol) {
    bool seen = m_leaf[symbol] != -1;
    int n = seen ? m_leaf[symbol] : m_leaf[kEscapeSymbol];
    // The path is collected leaf first and written root first, 32 bits at a time.
    std::uint32_t path[kNodeCount / 32 + 1] = {};
    int depth = 0;
    for (; n != 0; n = m_nodes[n].parent, ++depth) {
        if ((n & 1) == 0)
            path[depth >> 5] |= 1u << (depth & 31);
    }
    while (depth > 0) {
        int chunk = (depth - 1) % 32 + 1;
        depth -= chunk;
        PutBits(path[depth >> 5] >> (depth & 31), chunk);
    }
    if (!seen) {
        PutBits(static_cast<DWORD>(symbol), 8);
        AddLeaf(symbol);
    }
}

void CHuffFile::WritePacked(const void* data, UINT count) {
    if (!m_bOpen || !m_bWriting)
        return;
    m_nUnpackedSize += count;
    const auto* bytes = static_cast<const BYTE*>(data);
    for (UINT i = 0; i < count; ++i) {
        PutSymbol(bytes[i]);
        BumpWeight(bytes[i]);
    }
}

void CHuffFile::FinishEntry() {
    PutSymbol(kEndSymbol);
    FlushBits();
}

// ---------------------------------------------------------------------------------------
// Reading

void CHuffFile::StartEntry() {
    ResetModel();
    m_bEnded = false;
    m_nTieScore = 0;
    m_nUntilTop = kWalkedSymbols;
}

// The reader's own refill: a word at a time, leaving the stream's next bits past `bits`
// where the shared cursor keeps zeros. ORing them in again changes nothing; Settled clears
// them before the cursor goes to code that expects the zeros.
void CHuffFile::TopUp(BitCursor& in) {
    if (in.end - in.next >= 8 && in.bits < 64) [[likely]] {
        std::uint64_t word;
        std::memcpy(&word, in.next, sizeof word);
        in.rack |= __builtin_bswap64(word) >> in.bits;
        in.next += (63 - in.bits) >> 3;
        in.bits |= 56;
        return;
    }
    in = Settled(in);
    RefillCursor(in);
}

BitCursor CHuffFile::Settled(BitCursor in) {
    if (in.bits < 64)
        in.rack &= ~(~std::uint64_t{0} >> in.bits);
    return in;
}

template <typename Visit>
int CHuffFile::Walk(BitCursor& in, int from, Visit visit) {
    // Each node's child is loaded once: it both ends the walk and leads to the next node.
    const Node* const nodes = m_nodes;
    int n = from;
    int child = nodes[n].child;
    do {
        if (in.bits < 1) [[unlikely]]
            TopUp(in);
        n = child + static_cast<int>(in.rack >> 63);
        in.rack <<= 1;
        --in.bits;
        visit(n);
        child = nodes[n].child;
    } while (child >= 0);
    return n;
}

template <typename VisitEntry, typename Visit>
int CHuffFile::ReadCode(BitCursor& in, VisitEntry visitEntry, Visit visit) {
    if (!m_bTopLive || in.bits < kTopBits) [[unlikely]]
        return Walk(in, 0, visit);
    const TopEntry& entry = m_top[in.rack >> (64 - kTopBits)];
    visitEntry(entry);
    int length = entry.length;
    in.rack <<= length;
    in.bits -= length;
    int end = entry.path[length - 1];
    return IsLeaf(m_nodes[end]) ? end : Walk(in, end, visit);
}

int CHuffFile::Descend(BitCursor& in, int* path, int& depth) {
    path[0] = 0;
    depth = 1;
    auto note = [path, &depth](int n) { path[depth++] = n; };
    auto noteEntry = [path, &depth](const TopEntry& entry) {
        std::copy_n(entry.path, kTopBits, path + 1);
        depth += entry.length;
    };
    return ReadCode(in, noteEntry, note);
}

int CHuffFile::DescendRaising(BitCursor& in, int& tie) {
    Node* const nodes = m_nodes;
    ++nodes[0].weight;
    tie = -1;
    auto raise = [nodes, &tie](int n) {
        tie = nodes[n - 1].weight == nodes[n].weight ? n : tie;
        ++nodes[n].weight;
    };
    // Every place of the entry is raised, spares included, so the loop has a fixed length.
    auto raiseEntry = [raise](const TopEntry& entry) {
        for (int n : entry.path)
            raise(n);
    };
    return ReadCode(in, raiseEntry, raise);
}

bool CHuffFile::HandleEndOrEscape(BitCursor& in, int symbol, BYTE* buffer, UINT& done) {
    if (symbol == kEndSymbol) {
        m_bEnded = m_bEndCode = true;
        return true;
    }
    if (in.bits < 8)
        RefillCursor(in);
    symbol = static_cast<int>(in.rack >> 56);
    in.rack <<= 8;
    in.bits -= 8;
    if (m_leaf[symbol] != -1) {
        // A second leaf for a byte would overflow the tree: no writer does this.
        m_bEnded = m_bMalformed = true;
        return true;
    }
    AddLeaf(symbol);
    buffer[done++] = static_cast<BYTE>(symbol);
    BumpWeight(symbol);
    return false;
}

bool CHuffFile::EndOrEscape(BitCursor& in, int symbol, BYTE* buffer, UINT& done) {
    // The cursor goes by a copy, so that the decoding loop's own stays in registers.
    BitCursor cursor = Settled(in);
    bool stop = HandleEndOrEscape(cursor, symbol, buffer, done);
    in = cursor;
    return stop;
}

UINT CHuffFile::DecodeSome(const BYTE*& data, UINT wanted) {
    BYTE* buffer = m_pOutput.get();
    if (!buffer || m_bEnded)
        return 0;
    Node* const nodes = m_nodes;
    BitCursor in = TakeCursor();
    UINT done = 0;
    int tieScore = m_nTieScore;
    // Until the table goes live the loop stops early to start it: a short stretch first,
    // then the rest of what was wanted.
    UINT stretch = m_bTopLive ? wanted : std::min<UINT>(wanted, static_cast<UINT>(m_nUntilTop));
    for (;;) {
        if (done >= stretch) {
            if (done >= wanted)
                break;
            m_nUntilTop = 0;
            StartTop();
            stretch = wanted;
        }
        // Topping up before every symbol costs less than a test that goes either way.
        TopUp(in);
        // A symbol's weight goes up along its path. Bottom-up, a node moves only when the
        // node numbered before it weighs what it weighed; below the deepest node on the path
        // that does, the weights simply rise by one, so they may be raised on the way down.
        // Every leaf but one just added weighs at least 1, so a node outweighs all below it:
        // nodes raised above a node cannot hide such a tie. From the deepest tie up (and for
        // the end, an escape or a pending halving) the exact way runs from the weights as
        // they were. When ties come often (bytes spread evenly) that is wasted work, so the
        // weights are then raised only afterwards.
        if (tieScore < kTieLimit && nodes[0].weight != kHalvingWeight) [[likely]] {
            int tie = -1;
            int leaf = DescendRaising(in, tie);
            int symbol = SymbolOf(nodes[leaf]);
            if (symbol < kEndSymbol && tie < 0) [[likely]] {
                buffer[done++] = static_cast<BYTE>(symbol);
                --tieScore;
                continue;
            }
            // From the deepest tie up (from the leaf for the end and an escape, which bump
            // nothing on this path) the weights go back to what they were.
            int from = symbol < kEndSymbol ? tie : leaf;
            for (int x = from; x != -1; x = nodes[x].parent)
                --nodes[x].weight;
            if (symbol < kEndSymbol) {
                buffer[done++] = static_cast<BYTE>(symbol);
                BumpFrom(tie);
                tieScore = std::max(tieScore, 0) + kTieCost;
                continue;
            }
            if (EndOrEscape(in, symbol, buffer, done))
                break;
            continue;
        }
        int path[kNodeCount];
        int depth = 0;
        int symbol = SymbolOf(nodes[Descend(in, path, depth)]);
        if (symbol >= kEndSymbol) {
            if (EndOrEscape(in, symbol, buffer, done))
                break;
            continue;
        }
        buffer[done++] = static_cast<BYTE>(symbol);
        if (nodes[0].weight == kHalvingWeight) [[unlikely]] {
            BumpWeight(symbol);
        } else if (BumpPath(path, depth)) {
            tieScore = std::min(std::max(tieScore, 0) + kTieCost, 2 * kTieLimit);
        } else {
            --tieScore;
        }
    }
    m_nTieScore = std::max(tieScore, 0);
    if (!m_bTopLive)
        m_nUntilTop -= static_cast<int>(std::min<UINT>(done, static_cast<UINT>(m_nUntilTop)));
    ReturnCursor(Settled(in));
    data = buffer;
    return done;
}
