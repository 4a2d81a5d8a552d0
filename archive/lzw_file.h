// CLzwFile: entries coded with LZW ("QXFFLZW ").
//
// Codes are 9 bits wide at first and widen up to 15 bits; 0-255 are bytes, 256 ends the
// entry, 257 widens the codes by one bit, 258 restarts with an empty dictionary, and 259 on
// are strings in order of definition. The writer finds known strings in a hashed dictionary
// of 35,023 slots held in 137 banks of 256; the reader keeps each code's prefix, last byte
// and length and writes a string straight into the output, last byte first.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/packed_file.h"

class CLzwFile : public CPackedFile {
public:
    static constexpr int kSlotCount = 35023;
    static constexpr int kBankCount = 137;
    static constexpr int kEndCode = 256;
    static constexpr int kWidenCode = 257;
    static constexpr int kRestartCode = 258;
    static constexpr int kFirstCode = 259;
    static constexpr int kMaxCodeBits = 15;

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
    struct Slot {
        std::int32_t code;    // -1 marks a free slot
        std::int32_t prefix;
        BYTE byte;
    };

    bool AllocDictionary();
    void FreeDictionary();
    void ResetDictionary();
    int FindSlot(int prefix, int byte) const;
    Slot& SlotAt(int index) const { return m_banks[index >> 8][index & 255]; }

    // Writer
    Slot* m_banks[kBankCount] = {};
    bool m_bDictionary = false;
    bool m_bStarted = false;
    int m_nNextCode = kFirstCode;
    int m_nCodeBits = 9;
    int m_nWidenAt = 511;
    int m_nStringCode = 0;

    // Reader: per code its prefix code, last byte and length; output waits in m_pOutput
    // between m_nGiven and m_nHave when a string runs past the piece asked for.
    struct ReaderTables;
    std::unique_ptr<ReaderTables> m_pTables;
    std::unique_ptr<BYTE[]> m_pOutput;
    int m_nHave = 0;
    int m_nGiven = 0;
    int m_nOldCode = 0;
    int m_nCharacter = 0;
    bool m_bNeedFirst = true;
    bool m_bEnded = false;
};
