// CLzwFile: entries coded with LZW ("QXFFLZW ").
//
// Codes are 9 bits wide at first and widen up to 15 bits; 0-255 are bytes, 256 ends the
// entry, 257 widens the codes by one bit, 258 restarts with an empty dictionary, and 259 on
// are strings in order of definition, at most 32,767 before the writer restarts. Which
// codes are put out depends only on which strings are known, not on how they are found:
// the writer keeps them in an open-addressed hash table that is never more than half full.
// Every string a code stands for has already been put out whole, so the reader copies it
// from the bytes decoded before (kept back for that) and walks the code's prefixes only when
// they lie further back.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/packed_file.h"

class CLzwFile : public CPackedFile {
  public:
    // The format's dictionary: 35,023 slots, a prime a little above the 32,768 codes, so
    // that the format's double hashing (a step of 35,023 less the slot) visits every slot
    // and the table never fills. A code or a definition at 35,023 or beyond names no slot,
    // and decoding of the entry stops there.
    static constexpr int kSlotCount = 35023;
    static constexpr int kEndCode = 256;
    static constexpr int kWidenCode = 257;
    static constexpr int kRestartCode = 258;
    static constexpr int kFirstCode = 259;
    static constexpr int kMaxCodeBits = 15;
    static constexpr int kLastCode = 32767;
    static constexpr int kTableBits = 16;  // the writer's table: twice the codes it holds

    CLzwFile();
    ~CLzwFile() override;

    BOOL Open(LPCSTR path, UINT mode, CFileException* error = nullptr) override;
    // May be called any number of times per entry, with the same result as one call.
    void WritePacked(const void* data, UINT count) override;

  protected:
    void StartEntry() override;
    UINT DecodeSome(const BYTE*& data, UINT wanted) override;
    void FinishEntry() override;
    bool WritesSizes() const override { return true; }

  private:
    bool AllocDictionary();
    void FreeDictionary();
    void ResetDictionary();
    // The table slot that holds the code of key (prefix << 8 | byte), or the free slot
    // where it belongs.
    std::uint32_t FindSlot(std::uint32_t key) const {
        const std::uint16_t* slots = m_pSlots.get();
        const std::uint32_t* keys = m_pKeys.get();
        std::uint32_t slot = (key * 2654435761u) >> (32 - kTableBits);
        for (;;) {
            std::uint16_t code = slots[slot];
            if (code == 0 || keys[code] == key)
                return slot;
            slot = (slot + 1) & ((1u << kTableBits) - 1);
        }
    }

    // Writer: an open-addressed table of codes (0 marks a free slot), never more than half
    // full, and the key each code was defined for.
    std::unique_ptr<std::uint16_t[]> m_pSlots;
    std::unique_ptr<std::uint32_t[]> m_pKeys;
    bool m_bDictionary = false;
    bool m_bStarted = false;
    int m_nNextCode = kFirstCode;
    int m_nCodeBits = 9;
    int m_nWidenAt = 511;
    int m_nStringCode = 0;

    // Reader: per code its prefix code, last byte, length and where it was last put out.
    // m_pOutput keeps up to kHistory bytes before the output for the copies.
    struct ReaderTables;
    std::unique_ptr<ReaderTables> m_pTables;
    std::unique_ptr<BYTE[]> m_pOutput;
    std::int64_t m_nBase = 0;  // entry offset of m_pOutput[0]
    int m_nOldCode = 0;
    int m_nCharacter = 0;
    std::int64_t m_nOldStart = 0;  // entry offset where the old code's string was put out
    bool m_bNeedFirst = true;
    bool m_bEnded = false;
};
