// Plain, byte-at-a-time and bit-at-a-time transcriptions of the three codecs, kept
// deliberately naive and apart from archive/: the tests compare the fast writers' output with
// the reference writers', and the fuzzers the fast readers' with the reference decoders'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace aqx::test {

// The writers: each returns an entry's coded bytes, the last byte completed with zero bits.
std::vector<std::uint8_t> ReferenceLzw(const std::string& data);
std::vector<std::uint8_t> ReferenceLzss(const std::string& data);
std::vector<std::uint8_t> ReferenceHuff(const std::string& data);

// How a reference decoder's reading of an entry ended.
enum class ReferenceEnd {
    whole,         // unpackedSize bytes came out
    endCodeEarly,  // the end code came before them
    ranOut,        // the coded bytes ended inside a code
    badCode,       // a code no writer puts out (see each decoder)
};

struct ReferenceDecoded {
    std::string bytes;
    ReferenceEnd end = ReferenceEnd::whole;
    bool Whole() const { return end == ReferenceEnd::whole; }
};

// The decoders: each reads one entry's coded bytes from the codec's initial state until
// unpackedSize bytes are out, and reads nothing further (a last string or match that reaches
// past the size is cut; the end code and the padding bits are not read). So `bytes` never
// holds more than unpackedSize bytes. At the first fault they stop and return the bytes
// decoded before the faulty code, and `end` tells the fault. Any input is safe: every loop
// is bounded by the coded bytes or by unpackedSize.
//
// LZW: a first code (of the entry or after a restart) above 255, a widening past 15 bits, a
// code above the next one to be defined, and a string code when all codes up to 32,767 are
// defined are bad codes.
ReferenceDecoded ReferenceDecodeLzw(std::span<const std::uint8_t> coded, std::size_t unpackedSize);
// LZSS: the window starts as zeros at position 1; a match from a window position that no
// byte of the entry has reached yet is a bad code.
ReferenceDecoded ReferenceDecodeLzss(std::span<const std::uint8_t> coded, std::size_t unpackedSize);
// Huffman: an escape followed by a byte that already has its leaf is a bad code.
ReferenceDecoded ReferenceDecodeHuff(std::span<const std::uint8_t> coded, std::size_t unpackedSize);

}  // namespace aqx::test
