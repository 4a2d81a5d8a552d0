#include "archive/huff_file.h"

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
    std::memset(m_grand, 0, sizeof m_grand);
    RefreshGrand(0);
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
    RefreshAround(last);
}

void CHuffFile::ExchangeNodes(int i, int j) {
    Node& first = m_nodes[i];
    Node& second = m_nodes[j];
    if (IsLeaf(first)) {
        m_leaf[SymbolOf(first)] = j;
    } else {
        m_nodes[first.child].parent = m_nodes[first.child + 1].parent =
            static_cast<std::int16_t>(j);
    }
    if (IsLeaf(second)) {
        m_leaf[SymbolOf(second)] = i;
    } else {
        m_nodes[second.child].parent = m_nodes[second.child + 1].parent =
            static_cast<std::int16_t>(i);
    }
    std::swap(first.weight, second.weight);
    std::swap(first.child, second.child);
    RefreshAround(i);
    RefreshAround(j);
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

void CHuffFile::BumpPath(const int* path, int depth) {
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
            return;
        }
    }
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
    for (int i = top; i >= 0; --i)
        RefreshGrand(i);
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
}

UINT CHuffFile::DecodeSome(const BYTE*& data, UINT wanted) {
    BYTE* buffer = m_pOutput.get();
    if (!buffer || m_bEnded)
        return 0;
    const Node* nodes = m_nodes;
    BitCursor in = TakeCursor();
    UINT done = 0;
    while (done < wanted) {
        if (in.bits < 32)
            RefillCursor(in);
        // Two levels per step: the child field of the node one level down and, through
        // m_grand, of the node two levels down are loaded side by side.
        int path[kNodeCount];
        path[0] = 0;
        int depth = 1;
        int childOfNode = nodes[0].child;
        int n = 0;
        for (;;) {
            if (in.bits < 2)
                RefillCursor(in);
            int first = static_cast<int>(in.rack >> 63);
            int second = static_cast<int>(in.rack >> 62) & 1;
            int middle = childOfNode + first;
            int childOfMiddle = nodes[middle].child;
            int childOfNext = m_grand[middle][second];
            path[depth++] = middle;
            if (childOfMiddle < 0) {
                in.rack <<= 1;
                --in.bits;
                n = middle;
                break;
            }
            in.rack <<= 2;
            in.bits -= 2;
            n = childOfMiddle + second;
            childOfNode = childOfNext;
            path[depth++] = n;
            if (childOfNode < 0)
                break;
        }
        --depth;
        int symbol = SymbolOf(nodes[n]);
        if (symbol == kEndSymbol) {
            m_bEnded = m_bEndCode = true;
            break;
        }
        if (symbol == kEscapeSymbol) {
            if (in.bits < 8)
                RefillCursor(in);
            symbol = static_cast<int>(in.rack >> 56);
            in.rack <<= 8;
            in.bits -= 8;
            if (m_leaf[symbol] != -1) {
                // A second leaf for a byte would overflow the tree: no writer does this.
                m_bEnded = m_bMalformed = true;
                break;
            }
            AddLeaf(symbol);
            buffer[done++] = static_cast<BYTE>(symbol);
            BumpWeight(symbol);
            continue;
        }
        buffer[done++] = static_cast<BYTE>(symbol);
        if (nodes[0].weight == kHalvingWeight) [[unlikely]] {
            BumpWeight(symbol);
        } else {
            BumpPath(path, depth + 1);
        }
    }
    ReturnCursor(in);
    data = buffer;
    return done;
}
