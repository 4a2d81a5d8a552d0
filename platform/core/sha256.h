// SHA-256 (nettle's, which uses the processor's SHA instructions where there are some): of
// the files an installation writes, for its manifest, and of a bundle's members.
#pragma once

#include <nettle/sha2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace aqx {

class Sha256 {
  public:
    Sha256() { sha256_init(&m_context); }
    void Update(const void* data, std::size_t count) {
        sha256_update(&m_context, count, static_cast<const std::uint8_t*>(data));
    }
    // The digest in lower-case hexadecimal; the object starts afresh afterwards.
    std::string HexDigest();
    // The digest's 32 bytes; the object starts afresh afterwards.
    std::array<std::uint8_t, 32> Digest();

  private:
    sha256_ctx m_context;
};

}  // namespace aqx
