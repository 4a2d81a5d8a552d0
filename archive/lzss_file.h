// CLzssFile: entries coded with LZSS over a 4,096-byte sliding window ("QXFFLZSS").
//
// Tokens, most significant bit first: a literal is 1 and the byte; a match is 0, the
// window position P (12 bits, 1 to 4095) and L - 2 (4 bits) for a length L of 2 to 17; the
// end is 0 and twelve zero bits. Both sides start an entry at window position 1, store every
// byte they produce at the current position and advance it. The writer finds its matches
// with a binary search tree over window positions; which match it picks (among equally long
// ones, the last met on the search path) is part of the format's byte-exact output. This
// writer finds the same matches without building the tree (see Settle).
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

    // The writer's clock of stamps (see Settle). When it reaches kLastStamp the
    // stamps are numbered afresh; a test starts it near there.
    static constexpr int kStampShift = 5;
    static constexpr std::uint32_t kLastStamp = ~std::uint32_t{0} >> kStampShift;
    std::uint32_t m_nClock = 0;

  private:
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

    // A window position in the sorted order of the strings (see Settle).
    struct Node {
        std::uint16_t prev;  // neighbours in the order, 0 for none
        std::uint16_t next;
        // The stamp (see Settle) above kStampShift, 0 while the position is not in
        // the order; below it the leading bytes the string shares with the next one in the
        // order (0 for none): a walk along the order compares strings only where this equals
        // what the new string shares with the node it stands at. Stamps are unique, so tags
        // compare as their stamps.
        std::uint32_t tag;
    };
    static constexpr std::uint32_t kSharedMask = (1u << kStampShift) - 1;
    // A new string: its first eight bytes as a big-endian word, and where it lies.
    struct Key {
        std::uint64_t first;
        const BYTE* at;
    };
    // Where a new string belongs in the order: its neighbours before (pred) and after
    // (succ) with the bytes each shares with it, or a node with an equal string.
    struct Place {
        int pred = 0;
        int predCount = 0;
        int succ = 0;
        int succCount = 0;
        int equal = 0;
    };
    static constexpr int kFingerSteps = 16;

    [[gnu::always_inline]] inline int InsertPosition(int r);
    [[gnu::noinline]] int InsertPositionOutOfLine(int r);
    [[gnu::always_inline]] inline void RemovePosition(int p);
    [[gnu::always_inline]] inline Key KeyOf(int r) const;
    // Leading equal bytes of the string of key and that at t (up to 17); larger when key's
    // is greater.
    [[gnu::always_inline]] inline int CompareStrings(const Key& key, int t, bool& larger) const;
    // A walk along the order towards a new string's place, from a position whose string
    // shares `shared` bytes with it and is smaller (larger) or greater.
    struct Walker {
        int near;
        int shared;
        bool larger;
    };
    // One step of a walk; true when it has found the place.
    [[gnu::always_inline]] inline bool Step(const Key& key, Walker& walker, Place& place) const;
    // Sets walker at node, which shares walker.shared bytes with the key; true (and
    // place.equal set) when its string equals the key's.
    [[gnu::always_inline]] inline bool StartWalk(const Key& key, int node, Walker& walker,
                                                 Place& place) const;
    // Walks at most limit steps.
    [[gnu::always_inline]] inline bool WalkFrom(const Key& key, int finger, int shared, bool larger,
                                                Place& place, int limit) const;
    [[gnu::always_inline]] inline bool FindFromFinger(const Key& key, int finger, Place& place,
                                                      int limit) const;
    [[gnu::always_inline]] inline int Settle(int r, int prefix, const Place& place);
    [[gnu::always_inline]] inline void LinkBetween(int r, int before, int after);
    void RenumberStamps();
    // Runs of positions whose strings start with the same two bytes, found through the
    // first of each run and a bitmap of the runs that exist.
    static constexpr int kRunCount = 1 << 16;
    static constexpr int kSummaryWords = kRunCount / 4096;
    int PrefixOf(int p) const { return m_window[p] << 8 | m_window[p + 1]; }
    [[gnu::always_inline]] inline void FindFromRuns(const Key& key, int prefix, Place& place) const;
    [[gnu::always_inline]] inline void NoteInserted(int r, int prefix, bool start, bool end);
    [[gnu::always_inline]] inline void NoteRemoved(int p, bool end);
    [[gnu::always_inline]] inline void NoteReplaced(int r, int t, int prefix);
    [[gnu::always_inline]] inline int RunAfter(
        int prefix) const;  // the nearest existing run above prefix, or -1
    // The first position of the nearest run above prefix, or 0.
    [[gnu::always_inline]] inline int FirstAfter(int prefix) const;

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
    Node m_nodes[kWindowSize] = {};
    int m_nLastBest = 0;         // the longest match of the last insertion
    bool m_bMatchBelow = false;  // that match comes before the inserted string in the order
    // The last position inserted with a string's first three or six bytes, by a hash.
    static constexpr int kRecentBits = 13;
    static int RecentSlot(std::uint64_t first, int bytes) {
        std::uint64_t key = (first >> (64 - 8 * bytes)) ^ static_cast<std::uint64_t>(bytes) << 60;
        return static_cast<int>((key * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits));
    }
    std::uint16_t m_recent[1 << kRecentBits] = {};
    std::unique_ptr<std::uint16_t[]> m_pFirst;  // the first position of each run, or 0
    std::uint16_t* m_first = nullptr;
    std::uint64_t m_runWords[kRunCount / 64] = {};
    std::uint64_t m_runSummary[kSummaryWords] = {};

    // Reader: the decoded bytes with the last 4,096 before them, which are the window.
    std::unique_ptr<BYTE[]> m_pDecoded;
    std::uint64_t m_nTotal = 0;  // bytes the entry has produced
    bool m_bEnded = false;
};
