/*
 * Builds and keeps the adaptive Huffman tree in the three shared working tables. Start pairs the
 * 314 leaves in index order into nodes 314 to 626. Update walks from a symbol's leaf to the root,
 * adding one to each frequency and moving a node up past lower ones, so the order by frequency
 * holds. Update calls Rebuild once the root reaches 0x8000; Rebuild halves the leaves and sorts
 * the inner nodes again.
 */
#include "lzhuf/huffman_tree.h"

#include <cstring>

namespace aqx::lzhuf {

void HuffmanTree::Start() {
    for (int symbol = 0; symbol < kSymbols; ++symbol) {
        m_frequencies[symbol] = 1;
        // A link of symbol + 627 marks the leaf; for example, symbol 65 gets link 692.
        m_childLinks[symbol] = static_cast<WORD>(symbol + kNodes);
        m_parentNodes[symbol + kNodes] = static_cast<WORD>(symbol);
    }
    // Node 314 takes children 0 and 1 with frequency 2, and so on up to node 626, which takes
    // nodes 624 and 625.
    for (int node = kSymbols, first = 0; node <= kRoot; ++node, first += 2) {
        m_frequencies[node] = static_cast<WORD>(m_frequencies[first] + m_frequencies[first + 1]);
        m_childLinks[node] = static_cast<WORD>(first);
        m_parentNodes[first] = m_parentNodes[first + 1] = static_cast<WORD>(node);
    }
    // The sentinel ends every search for a higher node below it.
    m_frequencies[kNodes] = 0xFFFF;
    // Update's walk ends when it reaches parent 0.
    m_parentNodes[kRoot] = 0;
}

void HuffmanTree::Update(int symbol) {
    // Halving here keeps frequencies well below the WORD limit.
    if (m_frequencies[kRoot] == kRebuildFrequency)
        Rebuild();
    int node = m_parentNodes[symbol + kNodes];
    do {
        unsigned frequency = ++m_frequencies[node];
        int higher = node + 1;
        if (frequency > m_frequencies[higher]) {
            // Swap with the highest node still below the new frequency, so the order holds.
            while (frequency > m_frequencies[++higher]) {
            }
            --higher;
            m_frequencies[node] = m_frequencies[higher];
            m_frequencies[higher] = static_cast<WORD>(frequency);
            int moving = m_childLinks[node];
            int staying = m_childLinks[higher];
            // Swapping the child links means that the parent entries of both subtrees must follow
            // them.
            SetParentOfChildren(moving, higher);
            m_childLinks[higher] = static_cast<WORD>(moving);
            SetParentOfChildren(staying, node);
            m_childLinks[node] = static_cast<WORD>(staying);
            node = higher;
        }
        node = m_parentNodes[node];
    } while (node != 0);
}

void HuffmanTree::Rebuild() {
    int leaves = 0;
    for (int node = 0; node < kNodes; ++node) {
        if (m_childLinks[node] >= kNodes) {
            // Rounding up keeps every leaf at 1 or more: 1 stays 1, and 5 becomes 3. The leaves
            // are packed at the front in their old order.
            m_frequencies[leaves] = static_cast<WORD>((m_frequencies[node] + 1) / 2);
            m_childLinks[leaves] = m_childLinks[node];
            ++leaves;
        }
    }
    for (int node = kSymbols, first = 0; node < kNodes; ++node, first += 2) {
        unsigned frequency = m_frequencies[first] + m_frequencies[first + 1];
        m_frequencies[node] = static_cast<WORD>(frequency);
        int place = node - 1;
        // Insertion sort: the new inner node goes after the last node whose frequency does not
        // exceed its own.
        while (frequency < m_frequencies[place])
            --place;
        ++place;
        std::size_t moved = static_cast<std::size_t>(node - place) * sizeof(WORD);
        std::memmove(&m_frequencies[place + 1], &m_frequencies[place], moved);
        m_frequencies[place] = static_cast<WORD>(frequency);
        std::memmove(&m_childLinks[place + 1], &m_childLinks[place], moved);
        m_childLinks[place] = static_cast<WORD>(first);
    }
    for (int node = 0; node < kNodes; ++node)
        SetParentOfChildren(m_childLinks[node], node);
}

int HuffmanTree::DepthOf(int symbol) const {
    int depth = 0;
    // The number of steps from the symbol's node up to the root is its code length.
    for (int node = LeafOf(symbol); node != kRoot; node = m_parentNodes[node])
        ++depth;
    return depth;
}

}  // namespace aqx::lzhuf
