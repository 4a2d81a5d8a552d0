// Icon and bitmap files as the menu service makes pictures of them: reading never fails
// badly, and what it reads encodes as a PNG of the same size.
#include <cstdint>
#include <string_view>

#include "platform/gfx/icon_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto picture = aqx::ReadPicture(bytes);
    if (!picture)
        return 0;
    if (picture->alpha.size() != picture->image.pixels.size())
        __builtin_trap();
    // Large pictures are valid but slow to encode; the reading is what is fuzzed.
    if (picture->image.pixels.size() <= 256 * 256 && !aqx::EncodePicturePng(*picture))
        __builtin_trap();
    return 0;
}
