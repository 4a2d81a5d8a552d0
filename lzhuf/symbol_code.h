// The codes of one coding step: a symbol's path in the adaptive tree, and the fixed prefix
// code of a match position followed by its six low bits.
#pragma once

#include <cstdint>
#include <vector>

#include "lzhuf/bit_stream.h"
#include "lzhuf/huffman_tree.h"
#include "lzhuf/lzhuf_format.h"

namespace aqx::lzhuf {

// Writes the code of symbol from the tree's root down to its leaf. A code is normally a
// few bits long, but long runs of very uneven frequencies can push a leaf further down
// than 16 levels: such a code is written in pieces, whole.
template <typename Writer>
void WriteSymbol(Writer& writer, const HuffmanTree& tree, int symbol) {
    std::uint64_t code = 0;  // the bit chosen just above the leaf is the lowest
    int length = 0;
    for (int node = tree.LeafOf(symbol); node != kRoot; node = tree.ParentOf(node)) {
        if (length == 64) {
            // Deeper than any tree whose root stays below 0x8000 can grow; written bit by bit.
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

// Follows the bits from the root to a leaf: one bit per level, at any depth.
inline int ReadSymbol(BitReader& reader, const HuffmanTree& tree) {
    int link = tree.ChildLinkOf(kRoot);
    while (link < kNodes)
        link = tree.ChildLinkOf(link + reader.GetBit());
    return link - kNodes;
}

template <typename Writer>
void WritePosition(Writer& writer, int position) {
    int upper = position >> 6;
    int length = kPositionCode.length[upper];
    writer.Put(static_cast<std::uint32_t>(kPositionCode.code[upper] >> (8 - length)), length);
    writer.Put(static_cast<std::uint32_t>(position & 0x3F), 6);
}

// Reads a position from 0 to 4,095: eight bits give u and the code's length, then the
// rest of the code and the six low bits follow.
inline int ReadPosition(BitReader& reader) {
    int bits = reader.GetByte();
    int upper = kPositionCode.value[bits];
    for (int more = kPositionCode.bitCount[bits] - 2; more > 0; --more)
        bits = (bits << 1) + reader.GetBit();
    return (upper << 6) | (bits & 0x3F);
}

}  // namespace aqx::lzhuf
