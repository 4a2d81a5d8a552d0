// Pictures for the desktop's menus made from the icon and bitmap files that a Windows
// installation names, read with the platform's own decoders (the icon reader of icon.cpp,
// the DIB reader) and written as PNG with transparency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gfx/gdi.h"

namespace aqx {

struct IconPicture {
    Surface image;
    std::vector<std::uint8_t> alpha;  // one a pixel: 0 transparent, 255 opaque
};

// The largest image of an icon (.ico) file that is not stored as PNG, transparent where its
// mask (or a 32-bit image's alpha) says; nullopt when there is none to read.
std::optional<IconPicture> ReadIconPicture(const BYTE* data, std::size_t size);

// The picture of a bitmap (.bmp, .dib) file, opaque; nullopt when it cannot be read.
std::optional<IconPicture> ReadBitmapPicture(const BYTE* data, std::size_t size);

// An icon or a bitmap file, told apart by its first bytes rather than its name.
std::optional<IconPicture> ReadPicture(std::string_view data);

// The picture as an 8-bit RGBA PNG file; nullopt when the encoder fails.
std::optional<std::vector<BYTE>> EncodePicturePng(const IconPicture& picture);

}  // namespace aqx
