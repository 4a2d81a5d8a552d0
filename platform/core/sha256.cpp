/*
 * Finishes the nettle SHA-256 context into 32 bytes, or into 64 lower-case hex digits.
 */
#include "platform/core/sha256.h"

namespace aqx {

std::array<std::uint8_t, 32> Sha256::Digest() {
    std::array<std::uint8_t, 32> digest;
    sha256_digest(&m_context, digest.size(), digest.data());
    return digest;
}

std::string Sha256::HexDigest() {
    std::array<std::uint8_t, 32> digest = Digest();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof digest);
    // Each byte gives two digits, high nibble first: 0x3A gives "3a".
    for (std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace aqx
