// The "QX10" stream: its parameters and the fixed prefix code of match positions.
//
// A stream is the magic "QX10", the uncompressed length as 32-bit little-endian, then the
// coded bits, most significant bit first, the last byte padded with zero bits: LZSS over a
// 4,096-byte ring with an adaptive Huffman code for literals and match lengths and a fixed
// prefix code for match positions.
#pragma once

#include <array>

#include "platform/core/win32.h"

namespace aqx::lzhuf {

inline constexpr BYTE kMagic[4] = {'Q', 'X', '1', '0'};
inline constexpr int kHeaderBytes = 8;

inline constexpr int kRingSize = 4096;
inline constexpr int kRingMask = kRingSize - 1;
inline constexpr int kLongestMatch = 60;
// Matches of this length or shorter are coded as literals.
inline constexpr int kLongestLiteralMatch = 2;
// The first ring position that receives data; the positions before it start as spaces.
inline constexpr int kFirstPosition = kRingSize - kLongestMatch;
// The ring carries a copy of its first 59 bytes after its end, so that a 60-byte comparison
// starting anywhere never wraps.
inline constexpr int kRingBytes = kRingSize + kLongestMatch - 1;

// Symbols 0 to 255 are literal bytes; symbol s from 256 on is a match of s - 253 bytes.
inline constexpr int kSymbols = 256 - kLongestLiteralMatch + kLongestMatch;
inline constexpr int kMatchSymbolBias = 256 - kLongestLiteralMatch - 1;
inline constexpr int kNodes = 2 * kSymbols - 1;
inline constexpr int kRoot = kNodes - 1;
inline constexpr unsigned kRebuildFrequency = 0x8000;

// Match trees: left and right links and parents of the strings at ring positions 0 to
// 4,095; entry 4,096 absorbs writes through empty links; the right links from 4,097 on
// are the roots of the 256 trees, one per first byte.
inline constexpr int kEmptyLink = kRingSize;
inline constexpr int kTreeRoots = kRingSize + 1;
inline constexpr int kLeftLinks = kRingSize + 1;
inline constexpr int kRightLinks = kRingSize + 257;
inline constexpr int kParentLinks = kRingSize + 1;

// Huffman tree: frequencies of the nodes plus a sentinel above them; child links of the
// nodes; parents of the nodes followed by the leaf node of each symbol.
inline constexpr int kFrequencies = kNodes + 1;
inline constexpr int kChildLinks = kNodes;
inline constexpr int kParentNodes = kNodes + kSymbols;

static_assert(kSymbols == 314 && kNodes == 627 && kRoot == 626 && kFirstPosition == 4036 &&
              kRingBytes == 4155 && kParentNodes == 941 && kMatchSymbolBias == 253);

// The prefix code of the upper six bits u of a match position: canonical, with the code
// lengths below; each code is the previous one plus one, extended with zero bits where the
// length grows.
struct PositionCode {
    std::array<BYTE, 64> length{};
    std::array<BYTE, 64> code{};       // left-aligned in the byte
    std::array<BYTE, 256> value{};     // u for the next eight bits of the stream
    std::array<BYTE, 256> bitCount{};  // the code length for the next eight bits
};

constexpr PositionCode MakePositionCode() {
    PositionCode table;
    // u 0: 3 bits; 1 to 3: 4; 4 to 11: 5; 12 to 23: 6; 24 to 47: 7; 48 to 63: 8.
    constexpr int kFirstOfLength[] = {0, 1, 4, 12, 24, 48, 64};
    unsigned code = 0;
    int previousLength = 3;
    for (int length = 3; length <= 8; ++length) {
        for (int u = kFirstOfLength[length - 3]; u < kFirstOfLength[length - 2]; ++u) {
            if (u > 0)
                code = (code + 1) << (length - previousLength);
            previousLength = length;
            table.length[u] = static_cast<BYTE>(length);
            table.code[u] = static_cast<BYTE>(code << (8 - length));
            for (unsigned low = 0; low < (1u << (8 - length)); ++low) {
                table.value[table.code[u] | low] = static_cast<BYTE>(u);
                table.bitCount[table.code[u] | low] = static_cast<BYTE>(length);
            }
        }
    }
    return table;
}

inline constexpr PositionCode kPositionCode = MakePositionCode();

static_assert(kPositionCode.code[0] == 0x00 && kPositionCode.code[1] == 0x20 &&
              kPositionCode.code[3] == 0x40 && kPositionCode.code[4] == 0x50 &&
              kPositionCode.code[11] == 0x88 && kPositionCode.code[12] == 0x90 &&
              kPositionCode.code[24] == 0xC0 && kPositionCode.code[47] == 0xEE &&
              kPositionCode.code[48] == 0xF0 && kPositionCode.code[63] == 0xFF);

}  // namespace aqx::lzhuf
