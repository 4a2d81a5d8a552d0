// The adaptive Huffman tree of literals and match lengths, over the working tables.
//
// Nodes 0 to 626 are kept in non-decreasing order of frequency, node 626 being the root. A
// child link of 627 or more marks a leaf for symbol (link - 627); otherwise the node's
// children are the nodes link and link + 1. Parent entry 627 + s is the leaf of symbol s.
// Encoder and decoder update the tree the same way after every symbol, so both always
// hold the same tree.
#pragma once

#include "lzhuf/lzhuf_format.h"
#include "lzhuf/working_tables.h"

namespace aqx::lzhuf {

class HuffmanTree {
  public:
    explicit HuffmanTree(const WorkingTables& tables)
        : m_frequencies(tables.frequencies),
          m_childLinks(tables.childLinks),
          m_parentNodes(tables.parentNodes) {}

    // Every symbol a leaf of frequency 1, paired off into a tree in index order.
    void Start();
    // Counts one more occurrence of symbol, keeping the nodes sorted by frequency.
    void Update(int symbol);

    int LeafOf(int symbol) const { return m_parentNodes[symbol + kNodes]; }
    int ParentOf(int node) const { return m_parentNodes[node]; }
    int ChildLinkOf(int node) const { return m_childLinks[node]; }
    unsigned FrequencyOf(int node) const { return m_frequencies[node]; }
    // The number of bits in the code of symbol.
    int DepthOf(int symbol) const;

  private:
    // Halves every frequency and builds the tree afresh from the leaves.
    void Rebuild();
    // Sets the parent entries of what child link leads to.
    void SetParentOfChildren(int childLink, int node) {
        m_parentNodes[childLink] = static_cast<WORD>(node);
        if (childLink < kNodes)
            m_parentNodes[childLink + 1] = static_cast<WORD>(node);
    }

    WORD* m_frequencies;
    WORD* m_childLinks;
    WORD* m_parentNodes;
};

}  // namespace aqx::lzhuf
