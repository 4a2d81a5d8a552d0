#include "platform/gfx/embedded_face.h"

// The files go in as they are, at build time (CMake names them).
asm(".section .rodata\n"
    ".balign 16\n"
    "aqx_embedded_face:\n"
    ".incbin \"" AQX_EMBEDDED_FACE
    "\"\n"
    "aqx_embedded_face_end:\n"
    "aqx_embedded_face_license:\n"
    ".incbin \"" AQX_EMBEDDED_FACE_LICENSE
    "\"\n"
    "aqx_embedded_face_license_end:\n"
    ".previous\n");

extern "C" {
extern const unsigned char aqx_embedded_face[], aqx_embedded_face_end[];
extern const char aqx_embedded_face_license[], aqx_embedded_face_license_end[];
}

namespace aqx {

std::span<const unsigned char> EmbeddedFace() {
    return {aqx_embedded_face, aqx_embedded_face_end};
}

std::string_view EmbeddedFaceLicense() {
    return {aqx_embedded_face_license, aqx_embedded_face_license_end};
}

}  // namespace aqx
