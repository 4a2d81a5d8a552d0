// CHuffFile: entries coded byte by byte with adaptive Huffman coding ("QXFFHUFF").
//
// Writer and reader start each entry from the same tree and update it the same way after
// every data byte, so no table is stored. Symbols 0-255 are bytes, 256 ends the entry and
// 257 (escape) precedes the 8 bits of a byte not seen before in the entry. A symbol's code
// is its path from the root: a step to an odd-numbered node is 0, to an even one 1.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/packed_file.h"

class CHuffFile : public CPackedFile {
  public:
    static constexpr int kEndSymbol = 256;
    static constexpr int kEscapeSymbol = 257;
    static constexpr int kSymbolCount = 258;
    static constexpr int kNodeCount = 2 * kSymbolCount - 1;
    static constexpr DWORD kHalvingWeight = 0x8000;

    BOOL Open(LPCSTR path, UINT mode, CFileException* error = nullptr) override;
    // May be called any number of times per entry.
    void WritePacked(const void* data, UINT count) override;

  protected:
    void StartEntry() override;
    UINT DecodeSome(const BYTE*& data, UINT wanted) override;
    void FinishEntry() override;
    bool WritesSizes() const override { return true; }

  private:
    // A node of the code tree. An inner node's child is the index of its first child (the
    // second is the next index); a leaf's child is ~symbol, so a negative child marks a leaf.
    struct Node {
        DWORD weight;
        std::int16_t parent;  // -1 for the root
        std::int16_t child;
    };
    static bool IsLeaf(const Node& node) { return node.child < 0; }
    static int SymbolOf(const Node& node) { return ~node.child; }

    void ResetModel();
    void PutSymbol(int symbol);
    void AddLeaf(int symbol);
    void BumpWeight(int symbol);
    void BumpFrom(int node);
    // BumpWeight for a leaf reached from the root through path[0..depth-1].
    // Returns whether a node moved.
    bool BumpPath(const int* path, int depth);
    // Reads a symbol's code from the root down, showing visit each node below the root on
    // its path. Returns the leaf.
    template <typename Visit>
    [[gnu::always_inline]] inline int Walk(BitCursor& in, Visit visit);
    // Reads a symbol's code from the root down, noting the nodes on the path in
    // path[0..depth). Returns the leaf.
    [[gnu::always_inline]] inline int Descend(BitCursor& in, int* path, int& depth);
    // The same, raising the weights on the way and noting the deepest node (or -1) that
    // weighed what the node numbered before it weighed.
    [[gnu::always_inline]] inline int DescendRaising(BitCursor& in, int& tie);
    [[gnu::always_inline]] inline void TopUp(BitCursor& in);
    static BitCursor Settled(BitCursor in);
    // After the end or an escape code: true when decoding stops.
    bool HandleEndOrEscape(BitCursor& in, int symbol, BYTE* buffer, UINT& done);
    [[gnu::always_inline]] inline bool EndOrEscape(BitCursor& in, int symbol, BYTE* buffer,
                                                   UINT& done);
    void ExchangeNodes(int i, int j);
    void HalveWeights();

    // For each inner node, the child fields of its two children: the decoder reads two
    // levels of the tree with loads that do not wait on each other.
    void RefreshGrand(int n) {
        int child = m_nodes[n].child;
        if (child < 0)
            return;
        m_grand[n][0] = m_nodes[child].child;
        m_grand[n][1] = m_nodes[child + 1].child;
    }
    void RefreshAround(int n) {
        RefreshGrand(n);
        if (m_nodes[n].parent >= 0)
            RefreshGrand(m_nodes[n].parent);
    }

    int m_leaf[kSymbolCount] = {};
    std::int16_t m_grand[kNodeCount][2] = {};
    int m_nNextFree = 0;
    Node m_nodes[kNodeCount] = {};

    std::unique_ptr<BYTE[]> m_pOutput;
    bool m_bEnded = false;
    // How often ties have come lately: each costs kTieCost (counting from 0 when the score
    // is below), each symbol without one takes 1 off. At kTieLimit and above the decoder
    // raises weights only after reading a code.
    static constexpr int kTieCost = 3;
    static constexpr int kTieLimit = 32;
    int m_nTieScore = 0;
};
