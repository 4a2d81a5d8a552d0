// CLzhufCodec::Encode: LZSS with the match trees, then the adaptive Huffman code of each
// literal or match length, and the fixed prefix code of each match position.
#include <cstring>

#include "lzhuf/bit_stream.h"
#include "lzhuf/huffman_tree.h"
#include "lzhuf/lzhuf_codec.h"
#include "lzhuf/lzhuf_format.h"
#include "lzhuf/match_tree.h"
#include "lzhuf/symbol_code.h"

namespace {

using namespace aqx::lzhuf;

// Handed to BitWriter, so that each byte the target refuses reaches ReportError(1).
struct ReportWriteError {
    CLzhufCodec* codec;
    void operator()() const { codec->ReportError(1); }
};
using Writer = BitWriter<ReportWriteError>;

}  // namespace

void CLzhufCodec::Encode() {
    m_nMode = CodecMode::encoding;
    for (BYTE byte : kMagic)
        putc_unlocked(byte, m_pTarget);
    // The length is found by seeking, so the source must be seekable; it is then rewound to read
    // the data.
    std::fseek(m_pSource, 0, SEEK_END);
    long length = std::ftell(m_pSource);
    std::rewind(m_pSource);
    // The format holds 32 bits of length; longer sources are the caller's to refuse.
    m_dwTotal = length > 0 ? static_cast<DWORD>(length) : 0;
    for (int shift = 0; shift < 32; shift += 8)
        putc_unlocked(static_cast<int>((m_dwTotal >> shift) & 0xFF), m_pTarget);
    // The header writes are not checked one by one; an error flag that any of them set is reported
    // once here.
    if (std::ferror(m_pTarget))
        ReportError(1);
    m_status = Qx10StreamStatus::complete;
    // An empty source gives just the 8-byte header, which the decoder reads as length 0.
    if (m_dwTotal == 0)
        return;

    const WorkingTables& tables = GetWorkingTables();
    BYTE* ring = tables.ring;
    HuffmanTree huffman(tables);
    MatchTree matches(tables);
    Writer writer(m_pTarget, ReportWriteError{this});
    m_dwDone = 0;
    huffman.Start();
    matches.Start();

    int oldest = 0;
    int current = kFirstPosition;
    std::memset(ring, ' ', kFirstPosition);
    int ahead = 0;  // bytes from the current position on that are still to be coded
    // Fills up to 60 bytes ahead from position 4036; a 10-byte source gives ahead 10.
    for (int byte; ahead < kLongestMatch && (byte = getc_unlocked(m_pSource)) != EOF; ++ahead)
        ring[current + ahead] = static_cast<BYTE>(byte);
    m_dwDone = static_cast<DWORD>(ahead);
    // The 60 positions before current hold spaces, as in the decoder's ring, so early data can
    // match against them.
    for (int back = 1; back <= kLongestMatch; ++back)
        matches.Insert(current - back);
    matches.Insert(current);

    int matchLength = matches.MatchLength();
    int matchPosition = matches.MatchPosition();
    do {
        // Near the end a match can run past the bytes still to be coded; cutting it here keeps the
        // output at the stated length.
        if (matchLength > ahead)
            matchLength = ahead;
        // Lengths 1 and 2 are sent as one literal. Lengths 3 to 60 become symbols 256 to 313, for
        // example length 3 gives symbol 256.
        if (matchLength <= kLongestLiteralMatch) {
            matchLength = 1;
            WriteSymbol(writer, huffman, ring[current]);
            huffman.Update(ring[current]);
        } else {
            int symbol = matchLength + kMatchSymbolBias;
            WriteSymbol(writer, huffman, symbol);
            huffman.Update(symbol);
            WritePosition(writer, matchPosition);
        }
        int coded = matchLength;
        int read = 0;
        for (int byte; read < coded && (byte = getc_unlocked(m_pSource)) != EOF; ++read) {
            matches.Delete(oldest);
            ring[oldest] = static_cast<BYTE>(byte);
            // The first 59 positions are mirrored past the ring's end, so comparisons never wrap.
            if (oldest < kLongestMatch - 1)
                ring[oldest + kRingSize] = static_cast<BYTE>(byte);
            oldest = (oldest + 1) & kRingMask;
            current = (current + 1) & kRingMask;
            matches.Insert(current);
        }
        m_dwDone += static_cast<DWORD>(read);
        if (ProgressDue())
            ReportProgress(m_dwDone, m_dwTotal);
        // Once the source is used up, the remaining steps advance without new bytes and ahead
        // shrinks; a position is no longer inserted once ahead reaches 0.
        for (; read < coded; ++read) {
            matches.Delete(oldest);
            oldest = (oldest + 1) & kRingMask;
            current = (current + 1) & kRingMask;
            if (--ahead)
                matches.Insert(current);
        }
        matchLength = matches.MatchLength();
        matchPosition = matches.MatchPosition();
    } while (ahead > 0);
    // Pads the last byte with zero bits.
    writer.Finish();
    ReportProgress(m_dwDone, m_dwTotal);
    m_nMode = CodecMode::idle;
}
