// CLzhufCodec::Decode: follows each symbol's code from the root of the adaptive tree, then
// writes the literal or copies the match from the ring.
//
// The decoder stays inside its tables on any input: ring positions are taken modulo
// 4,096, the tree walk only follows links the tree itself made, and a position code reads
// at most twelve bits. It writes exactly the stated length; past the end of the source it
// reads zero bits, so a damaged stream still ends.
#include <cstring>

#include "lzhuf/bit_stream.h"
#include "lzhuf/huffman_tree.h"
#include "lzhuf/lzhuf_codec.h"
#include "lzhuf/lzhuf_format.h"
#include "lzhuf/symbol_code.h"

using namespace aqx::lzhuf;

void CLzhufCodec::Decode() {
    m_nMode = CodecMode::decoding;
    for (BYTE expected : kMagic) {
        if (getc_unlocked(m_pSource) != expected) {
            m_status = Qx10StreamStatus::wrongMagic;
            return;
        }
    }
    DWORD length = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int byte = getc_unlocked(m_pSource);
        if (byte == EOF) {
            // Whatever length the missing bytes would make is meaningless: decode nothing.
            m_status = Qx10StreamStatus::truncatedLength;
            return;
        }
        length |= static_cast<DWORD>(byte) << shift;
    }
    m_status = Qx10StreamStatus::complete;
    m_dwTotal = length;
    if (length == 0)
        return;

    const WorkingTables& tables = GetWorkingTables();
    BYTE* ring = tables.ring;
    HuffmanTree huffman(tables);
    BitReader reader(m_pSource);
    huffman.Start();
    std::memset(ring, ' ', kFirstPosition);
    int current = kFirstPosition;
    DWORD written = 0;
    while (written < length) {
        int symbol = ReadSymbol(reader, huffman);
        huffman.Update(symbol);
        if (symbol < 256) {
            WriteByte(symbol);
            ring[current] = static_cast<BYTE>(symbol);
            current = (current + 1) & kRingMask;
            ++written;
        } else {
            int start = current - ReadPosition(reader) - 1;
            // A valid stream never passes its stated length; a damaged one is cut there.
            DWORD count = static_cast<DWORD>(symbol - kMatchSymbolBias);
            if (count > length - written)
                count = length - written;
            for (DWORD k = 0; k < count; ++k) {
                BYTE byte = ring[(start + static_cast<int>(k)) & kRingMask];
                WriteByte(byte);
                ring[current] = byte;
                current = (current + 1) & kRingMask;
            }
            written += count;
        }
        m_dwDone = written;
        if (ProgressDue()) {
            if (reader.PassedEnd())
                m_status = Qx10StreamStatus::endedEarly;
            ReportProgress(m_dwDone, m_dwTotal);
        }
    }
    if (reader.PassedEnd())
        m_status = Qx10StreamStatus::endedEarly;
    DWORD done = length;
    DWORD total = length;
    ReportProgress(done, total);
    m_nMode = CodecMode::idle;
}
