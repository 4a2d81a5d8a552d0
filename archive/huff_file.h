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
    // Reads the rest of a symbol's code from node from down, showing visit each node below
    // it on the path. Returns the leaf.
    template <typename Visit>
    [[gnu::always_inline]] inline int Walk(BitCursor& in, int from, Visit visit);
    // Reads a symbol's code: its first bits through the top table, showing visitEntry the
    // entry they select, then on from the entry's last node with Walk.
    template <typename VisitEntry, typename Visit>
    [[gnu::always_inline]] inline int ReadCode(BitCursor& in, VisitEntry visitEntry, Visit visit);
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
    // Points the links to node (its symbol's leaf, or its children's parent) at place at.
    void Relink(const Node& node, int at);
    void ExchangeNodes(int i, int j);
    void HalveWeights();

    // The top of the tree as a table: for each value of the next kTopBits bits, the nodes a
    // code starting with them passes below the root, down to a leaf or to depth kTopBits.
    // It is kept exact: only an exchange or a split of a node less than kTopBits deep
    // changes it, and then only the entries below that node are filled again.
    static constexpr int kTopBits = 7;
    // Relink writes the links that do not apply to the first two spare nodes.
    static_assert(kTopBits >= 2);
    static constexpr std::uint8_t kNotTop = 0xFF;
    struct alignas(16) TopEntry {
        // Unused places name spare nodes past the tree, so raising them costs no test.
        std::int16_t path[kTopBits];
        std::uint8_t length;
    };
    void ResetTop();
    // Fills again the entries whose codes pass node n, which must be a top node.
    void FillTop(int n);
    // Whether node n is less than kTopBits deep. Its m_topDepth and m_topPrefix are kept
    // when it sinks deeper; the table tells whether they still hold.
    bool IsTop(int n) const {
        int depth = m_topDepth[n];
        return depth == 0 || (depth != kNotTop &&
                              m_top[m_topPrefix[n] << (kTopBits - depth)].path[depth - 1] == n);
    }
    void ResetSpares();
    // Starts the table afresh and keeps it from now on.
    void StartTop();

    TopEntry m_top[1 << kTopBits] = {};
    // For each node that has been less than kTopBits deep, its depth and the code bits that
    // led to it; kNotTop for the others.
    std::uint8_t m_topDepth[kNodeCount] = {};
    std::uint8_t m_topPrefix[kNodeCount] = {};
    // Each symbol's leaf, or -1; then a spare place for Relink.
    int m_leaf[kSymbolCount + 1] = {};
    int m_nNextFree = 0;
    // The tree, numbered by falling weight, then spare nodes: the table's unused places, and
    // the two that take Relink's parent links when they do not apply.
    Node m_nodes[kNodeCount + kTopBits] = {};

    std::unique_ptr<BYTE[]> m_pOutput;
    bool m_bEnded = false;
    // How often ties have come lately: each costs kTieCost (counting from 0 when the score
    // is below), each symbol without one takes 1 off. At kTieLimit and above the decoder
    // raises weights only after reading a code.
    static constexpr int kTieCost = 3;
    static constexpr int kTieLimit = 32;
    int m_nTieScore = 0;
    // While an entry's model is young, its top changes with almost every symbol: keeping the
    // table costs more than it saves. The reader walks the tree bit by bit for the first
    // kWalkedSymbols symbols of an entry and starts the table then; the writer never needs it.
    static constexpr int kWalkedSymbols = 16384;
    bool m_bTopLive = false;
    int m_nUntilTop = 0;
};
