// CLzssFile: entries coded with LZSS over a 4,096-byte sliding window ("QXFFLZSS").
//
// Tokens, most significant bit first: a literal is 1 and the byte; a match is 0, the
// window position P (12 bits, 1 to 4095) and L - 2 (4 bits) for a length L of 2 to 17; the
// end is 0 and twelve zero bits. Both sides start an entry at window position 1, store every
// byte they produce at the current position and advance it. The writer finds its matches
// with a binary search tree over window positions; which match it picks (among equally long
// ones, the last met on the search path) is part of the format's byte-exact output.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/packed_file.h"

class CLzssFile : public CPackedFile {
  public:
    static constexpr int kWindowSize = 4096;
    static constexpr int kMaxMatch = 17;

    CLzssFile();
    ~CLzssFile() override;

    BOOL Open(LPCSTR path, UINT mode, CFileException* error = nullptr) override;
    // May be called any number of times per entry: the entry is what the calls give, joined;
    // the look-ahead is drained only when the entry is closed.
    void WritePacked(const void* data, UINT count) override;
    void Close() override;

  protected:
    void StartEntry() override;
    UINT DecodeSome(const BYTE*& data, UINT wanted) override;
    void FinishEntry() override;
    bool WritesSizes() const override { return true; }

  private:
    static constexpr int kRoot = kWindowSize;
    // Positions near the start of the window are mirrored after its end so that strings
    // that wrap compare without modulo arithmetic, a word at a time.
    static constexpr int kMirror = 32;

    void StoreWindowByte(int position, BYTE value) {
        m_window[position] = value;
        if (position < kMirror)
            m_window[kWindowSize + position] = value;
    }
    void StartCoding();
    // Codes tokens until the look-ahead is empty; without final it stops where it would
    // need an input byte that has not arrived yet.
    void RunCoder(bool final);

    // A window position as a node of the search tree and of the sorted order of the
    // strings; the fields one step of a search reads share a cache line.
    struct Node {
        std::uint16_t parent;    // 0 while the position is not in the tree
        std::uint16_t child[2];  // smaller and larger subtree, 0 for none
        std::uint16_t prev;      // neighbours in the sorted order, 0 for none
        std::uint16_t next;
        std::uint16_t spare;
        std::int32_t prefix;  // the string's leading bits (see kRunBits); -1 for node 0
    };
    // The string at a position, as the three big-endian words that hold its 17 bytes.
    struct Key {
        std::uint64_t word[3];
    };
    // Where a new string belongs in the tree's order: its neighbours before (pred) and after
    // (succ) with the bytes each shares with it, or a node with an equal string.
    struct Neighbours {
        int pred = 0;
        int predCount = 0;
        int succ = 0;
        int succCount = 0;
        int equal = 0;
    };
    static constexpr int kFingerSteps = 6;

    int InsertPosition(int r);
    [[gnu::always_inline]] inline void RemovePosition(int p);
    [[gnu::always_inline]] inline void ReplaceNode(int p, int c);
    [[gnu::always_inline]] inline Key KeyOf(int r) const;
    // Leading equal bytes of the string of key and that at t (up to 17); larger when key's
    // is greater.
    [[gnu::always_inline]] inline int CompareStrings(const Key& key, int t, bool& larger) const;
    [[gnu::always_inline]] inline bool FindFromFinger(const Key& key, int r, int finger,
                                                      Neighbours& found) const;
    [[gnu::always_inline]] inline int PlaceBetween(int r, const Neighbours& found);
    [[gnu::always_inline]] inline void TakePlace(int r, int t);
    [[gnu::always_inline]] inline void Attach(int r, int t, int direction);
    [[gnu::always_inline]] inline void LinkBetween(int r, int before, int after);
    // Runs of positions whose strings start with the same leading bits, found through the
    // first and last of each run and a bitmap of the runs that exist.
    static constexpr int kRunBits = 16;  // the runs share this many leading bits
    static constexpr int kRunCount = 1 << kRunBits;
    static constexpr int kSummaryWords = kRunCount / 4096 > 0 ? kRunCount / 4096 : 1;
    int PrefixOf(int p) const { return (m_window[p] << 8 | m_window[p + 1]) >> (16 - kRunBits); }
    [[gnu::always_inline]] inline bool FindFromRuns(const Key& key, int r, Neighbours& found) const;
    [[gnu::always_inline]] inline void NoteInserted(int r);
    [[gnu::always_inline]] inline void NoteRemoved(int p);
    [[gnu::always_inline]] inline void NoteReplaced(int r, int t);
    [[gnu::always_inline]] inline int RunBefore(
        int prefix) const;  // the nearest existing run below prefix, or -1
    [[gnu::always_inline]] inline int RunAfter(
        int prefix) const;  // the nearest existing run above prefix, or -1

    // Writer
    int m_nState = 0;
    int m_nPos = 1;
    int m_nLookAhead = 0;
    int m_nReplaceCount = 0;  // steps of the last token's replace loop still to run
    int m_nMatchLength = 0;
    int m_nMatchPos = 0;
    UINT m_nInputLeft = 0;
    int m_nFill = 0;
    const BYTE* m_pInput = nullptr;
    BYTE m_window[kWindowSize + kMirror] = {};
    // The tree's root is the larger child of node kRoot.
    Node m_nodes[kWindowSize + 1] = {};
    int m_nLastBest = 0;
    struct Run {
        std::uint16_t first;
        std::uint16_t last;
    };
    std::unique_ptr<Run[]> m_pRuns;  // one per prefix
    std::uint64_t m_runWords[kRunCount / 64] = {};
    std::uint64_t m_runSummary[kSummaryWords] = {};

    // Reader: the decoded bytes with the last 4,096 before them, which are the window.
    // Bytes of a match that runs past the piece asked for wait at m_nGiven..m_nHave.
    std::unique_ptr<BYTE[]> m_pDecoded;
    int m_nHave = 0;
    int m_nGiven = 0;
    std::uint64_t m_nTotal = 0;  // bytes the entry has produced
    bool m_bEnded = false;
};
