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
        if (position < kMirror) m_window[kWindowSize + position] = value;
    }
    void StartCoding();
    // Codes tokens until the look-ahead is empty; without final it stops where it would
    // need an input byte that has not arrived yet.
    void RunCoder(bool final);
    int InsertPosition(int r);
    void RemovePosition(int p);
    void ReplaceNode(int p, int c);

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
    // The search tree: for each window position and the root, its parent, smaller child
    // ([0]) and larger child ([1]); 0 means none.
    std::uint16_t m_parent[kWindowSize + 1] = {};
    std::uint16_t m_child[2][kWindowSize + 1] = {};

    // Reader: the decoded bytes with the last 4,096 before them, which are the window.
    // Bytes of a match that runs past the piece asked for wait at m_nGiven..m_nHave.
    std::unique_ptr<BYTE[]> m_pDecoded;
    int m_nHave = 0;
    int m_nGiven = 0;
    std::uint64_t m_nTotal = 0;  // bytes the entry has produced
    bool m_bEnded = false;
};
