// Plain, byte-at-a-time and bit-at-a-time transcriptions of the three writers, kept
// deliberately naive: the tests compare the fast coders' output with theirs on many inputs.
// Each returns an entry's coded bytes, the last byte completed with zero bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aqx::test {

std::vector<std::uint8_t> ReferenceLzw(const std::string& data);
std::vector<std::uint8_t> ReferenceLzss(const std::string& data);
std::vector<std::uint8_t> ReferenceHuff(const std::string& data);

}  // namespace aqx::test
