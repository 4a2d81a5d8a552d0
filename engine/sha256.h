// SHA-256 of the bytes an installation writes, for its manifest.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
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

  private:
    sha256_ctx m_context;
};

}  // namespace aqx
