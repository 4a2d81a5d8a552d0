// CLzhufCodec::Encode: LZSS with the match trees, then the adaptive Huffman code of each
// literal or match length, and the fixed prefix code of each match position.
#include <cstring>
#include <vector>

#include "lzhuf/bit_stream.h"
#include "lzhuf/huffman_tree.h"
#include "lzhuf/lzhuf_codec.h"
#include "lzhuf/lzhuf_format.h"
#include "lzhuf/match_tree.h"

namespace {

using namespace aqx::lzhuf;

struct ReportWriteError {
    CLzhufCodec* codec;
    void operator()() const { codec->ReportError(1); }
};
using Writer = BitWriter<ReportWriteError>;

// Writes the code of symbol from the tree's root down to its leaf. A code is normally a
// few bits long, but long runs of very uneven frequencies can push a leaf far down: such
// a code is written in pieces, whole.
void WriteSymbol(Writer& writer, const HuffmanTree& tree, int symbol) {
    std::uint64_t code = 0;  // the bit chosen at the leaf is the lowest
    int length = 0;
    for (int node = tree.LeafOf(symbol); node != kRoot; node = tree.ParentOf(node)) {
        if (length == 64) {
            // Deeper than 64 levels: collect the whole path and write it from the root.
            std::vector<bool> path;
            for (int step = tree.LeafOf(symbol); step != kRoot; step = tree.ParentOf(step))
                path.push_back(step & 1);
            for (auto bit = path.rbegin(); bit != path.rend(); ++bit)
                writer.Put(*bit ? 1 : 0, 1);
            return;
        }
        code |= static_cast<std::uint64_t>(node & 1) << length;
        ++length;
    }
    if (length > 32) {
        writer.Put(static_cast<std::uint32_t>(code >> 32), length - 32);
        length = 32;
    }
    std::uint64_t mask = (std::uint64_t{1} << length) - 1;
    writer.Put(static_cast<std::uint32_t>(code & mask), length);
}

void WritePosition(Writer& writer, int position) {
    int upper = position >> 6;
    int length = kPositionCode.length[upper];
    writer.Put(static_cast<std::uint32_t>(kPositionCode.code[upper] >> (8 - length)), length);
    writer.Put(static_cast<std::uint32_t>(position & 0x3F), 6);
}

}  // namespace

void CLzhufCodec::Encode() {
    m_nMode = 1;
    for (BYTE byte : kMagic)
        putc_unlocked(byte, m_pTarget);
    std::fseek(m_pSource, 0, SEEK_END);
    long length = std::ftell(m_pSource);
    std::rewind(m_pSource);
    // The format holds 32 bits of length; longer sources are the caller's to refuse.
    m_dwTotal = length > 0 ? static_cast<DWORD>(length) : 0;
    for (int shift = 0; shift < 32; shift += 8)
        putc_unlocked(static_cast<int>((m_dwTotal >> shift) & 0xFF), m_pTarget);
    if (std::ferror(m_pTarget))
        ReportError(1);
    m_status = Qx10StreamStatus::complete;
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
    for (int byte; ahead < kLongestMatch && (byte = getc_unlocked(m_pSource)) != EOF; ++ahead)
        ring[current + ahead] = static_cast<BYTE>(byte);
    m_dwDone = static_cast<DWORD>(ahead);
    for (int back = 1; back <= kLongestMatch; ++back)
        matches.Insert(current - back);
    matches.Insert(current);

    int matchLength = matches.MatchLength();
    int matchPosition = matches.MatchPosition();
    do {
        if (matchLength > ahead)
            matchLength = ahead;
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
            if (oldest < kLongestMatch - 1)
                ring[oldest + kRingSize] = static_cast<BYTE>(byte);
            oldest = (oldest + 1) & kRingMask;
            current = (current + 1) & kRingMask;
            matches.Insert(current);
        }
        m_dwDone += static_cast<DWORD>(read);
        if (ProgressDue())
            ReportProgress(m_dwDone, m_dwTotal);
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
    writer.Finish();
    ReportProgress(m_dwDone, m_dwTotal);
    m_nMode = 0;
}
