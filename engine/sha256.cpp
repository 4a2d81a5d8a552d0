/*
 * Finishes the running hash into its raw digest bytes and spells each byte as two lower-case
 * hexadecimal digits, high nibble first.
 */
#include "engine/sha256.h"

namespace aqx {

std::string Sha256::HexDigest() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&m_context, sizeof digest, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof digest);
    for (std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace aqx
