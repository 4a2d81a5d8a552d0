#include "platform/gfx/icon_picture.h"

#include <algorithm>

#include "platform/core/little_endian.h"
#include "platform/gfx/dib_format.h"
#include "platform/gfx/gdi_objects.h"

namespace aqx {
namespace {

// The BMP file header before the DIB: "BM", the file size, two reserved words, and the
// offset of the pixels from the start of the file.
constexpr std::size_t kFileHeaderBytes = 14;

}  // namespace

std::optional<IconPicture> ReadBitmapPicture(const BYTE* data, std::size_t size) {
    if (size < kFileHeaderBytes || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    const BYTE* info = data + kFileHeaderBytes;
    std::size_t available = size - kFileHeaderBytes;
    auto format = ReadDibFormat(info, available);
    if (!format)
        return std::nullopt;
    // The colour table follows the header; the pixels lie where the file header says, or
    // right after the table when it says nothing.
    std::uint64_t tableStart = static_cast<std::uint64_t>(format->headerBytes) + format->maskBytes;
    std::uint64_t tableEnd = tableStart + static_cast<std::uint64_t>(std::max(
                                              format->tableEntries, format->lookupEntries)) *
                                              format->entryBytes;
    std::uint64_t pixels = LoadLe32(data + 10);
    pixels = pixels >= kFileHeaderBytes ? pixels - kFileHeaderBytes : DibPixelOffset(*format);
    if (tableEnd > available || pixels > available || format->pixelBytes > available - pixels)
        return std::nullopt;
    IconPicture picture;
    try {
        picture.image = Surface(format->width, format->height);
        gdi::ConvertDibPixels(*format, info + tableStart, info + pixels, picture.image);
        picture.alpha.assign(picture.image.pixels.size(), 255);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return picture;
}

std::optional<IconPicture> ReadPicture(std::string_view data) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    if (data.starts_with("BM"))
        return ReadBitmapPicture(bytes, data.size());
    return ReadIconPicture(bytes, data.size());
}

std::optional<std::vector<BYTE>> EncodePicturePng(const IconPicture& picture) {
    std::vector<BYTE> png;
    if (!EncodePng(picture.image, &picture.alpha, png))
        return std::nullopt;
    return png;
}

}  // namespace aqx
