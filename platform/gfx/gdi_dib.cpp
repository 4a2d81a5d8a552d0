// Device-independent bitmaps: reading their headers and turning them into device bitmaps.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/little_endian.h"
#include "platform/gfx/dib_format.h"
#include "platform/gfx/gdi_objects.h"

using namespace aqx::gdi;

using aqx::LoadLe16;
using aqx::LoadLe32;

namespace {

bool KnownInfoHeaderSize(DWORD size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a bit-field pixel, widened to 8 bits by repeating its bits (so that
// a full channel gives 255 and 5-bit 0x1F gives 0xFF), as image tools do.
struct Channel {
    DWORD mask = 0;
    int shift = 0;
    int width = 0;

    explicit Channel(DWORD m) : mask(m) {
        if (!mask)
            return;
        shift = std::countr_zero(mask);
        width = std::bit_width(mask >> shift);
    }
    std::uint32_t Extract(DWORD pixel) const {
        if (width == 0)
            return 0;
        DWORD value = (pixel & mask) >> shift;
        if (width >= 8)
            return (value >> (width - 8)) & 0xFF;
        std::uint32_t widened = 0;
        int bits = 0;
        while (bits < 8) {
            widened = (widened << width) | value;
            bits += width;
        }
        return (widened >> (bits - 8)) & 0xFF;
    }
};

}  // namespace

namespace aqx {

std::optional<DibFormat> ReadDibFormat(const void* info, std::size_t available) {
    const auto* bytes = static_cast<const BYTE*>(info);
    if (!bytes || available < 12)
        return std::nullopt;
    DibFormat format;
    format.headerBytes = LoadLe32(bytes);
    if (format.headerBytes == 12) {
        format.width = LoadLe16(bytes + 4);
        format.height = LoadLe16(bytes + 6);
        format.bitCount = LoadLe16(bytes + 10);
        format.entryBytes = 3;
        if (LoadLe16(bytes + 8) != 1)
            return std::nullopt;
        if (format.bitCount != 1 && format.bitCount != 4 && format.bitCount != 8 &&
            format.bitCount != 24) {
            return std::nullopt;
        }
    } else {
        if (!KnownInfoHeaderSize(format.headerBytes) || available < 40)
            return std::nullopt;
        auto width = static_cast<LONG>(LoadLe32(bytes + 4));
        auto height = static_cast<LONG>(LoadLe32(bytes + 8));
        if (LoadLe16(bytes + 12) != 1)
            return std::nullopt;
        format.bitCount = LoadLe16(bytes + 14);
        format.compression = LoadLe32(bytes + 16);
        DWORD colorsUsed = LoadLe32(bytes + 32);
        if (height < -kMaxImageSide || height > kMaxImageSide)
            return std::nullopt;
        format.width = width;
        format.topDown = height < 0;
        format.height = height < 0 ? -height : height;
        switch (format.bitCount) {
            case 1:
            case 4:
            case 8:
            case 16:
            case 24:
            case 32:
                break;
            default:
                return std::nullopt;
        }
        format.tableEntries = colorsUsed;
        if (format.bitCount <= 8 && colorsUsed != 0) {
            format.lookupEntries = std::min<DWORD>(colorsUsed, 1u << format.bitCount);
        }
        if (format.compression == BI_BITFIELDS) {
            if (format.bitCount != 16 && format.bitCount != 32)
                return std::nullopt;
            if (format.headerBytes == 40)
                format.maskBytes = 12;
            if (available < 52)
                return std::nullopt;
            format.redMask = LoadLe32(bytes + 40);
            format.greenMask = LoadLe32(bytes + 44);
            format.blueMask = LoadLe32(bytes + 48);
        } else if (format.compression == BI_RLE8 || format.compression == BI_RLE4) {
            if (format.bitCount != (format.compression == BI_RLE8 ? 8 : 4) || format.topDown) {
                return std::nullopt;
            }
            format.pixelBytes = LoadLe32(bytes + 20);
            if (format.pixelBytes == 0)
                return std::nullopt;
        } else if (format.compression != BI_RGB) {
            return std::nullopt;
        }
    }
    if (format.width < 1 || format.width > kMaxImageSide || format.height < 1 ||
        format.height > kMaxImageSide) {
        return std::nullopt;
    }
    if (format.bitCount <= 8 && format.lookupEntries == 0) {
        format.lookupEntries = 1u << format.bitCount;
    }
    if (format.bitCount <= 8 && format.tableEntries == 0)
        format.tableEntries = 1u << format.bitCount;
    if (format.compression == BI_RGB && format.bitCount == 16) {
        format.redMask = 0x7C00;
        format.greenMask = 0x03E0;
        format.blueMask = 0x001F;
    } else if (format.compression == BI_RGB && format.bitCount == 32) {
        format.redMask = 0xFF0000;
        format.greenMask = 0x00FF00;
        format.blueMask = 0x0000FF;
    }
    format.stride = (static_cast<DWORD>(format.bitCount) * format.width + 31) / 32 * 4;
    if (format.compression != BI_RLE8 && format.compression != BI_RLE4) {
        format.pixelBytes = static_cast<std::uint64_t>(format.stride) * format.height;
    }
    return format;
}

std::uint64_t DibPixelOffset(const DibFormat& format) {
    return static_cast<std::uint64_t>(format.headerBytes) + format.maskBytes +
           static_cast<std::uint64_t>(format.tableEntries) * format.entryBytes;
}

}  // namespace aqx

namespace {

// Where a walk over run-length data stopped: at the row it reached (counted from the
// bottom), and whether the picture was finished there (its end-of-bitmap escape, or rows
// past the last) rather than cut off by the end of the data.
struct RunLengthStop {
    long long row = 0;
    bool finished = false;
};

// Follows run-length encoded 4 or 8-bit pixels (pixelBytes of them) and hands put each
// pixel (x, y from the top, colour index) that falls inside the picture. The work is
// bounded by the data: every command consumes bytes, and one paints at most 255 pixels.
template <typename Put>
RunLengthStop WalkRunLength(const aqx::DibFormat& format, const BYTE* bits, Put put) {
    bool fourBits = format.compression == BI_RLE4;
    std::uint64_t end = format.pixelBytes;
    std::uint64_t at = 0;
    long long x = 0;
    long long row = 0;
    auto paint = [&](BYTE index) {
        if (x < format.width)
            put(static_cast<int>(x), format.height - 1 - static_cast<int>(row), index);
        ++x;
    };
    while (row < format.height) {
        if (at + 2 > end)
            return {row, false};
        BYTE count = bits[at];
        BYTE value = bits[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                paint(fourBits ? (i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            return {row, true};
        } else if (value == 2) {  // delta
            if (at + 2 > end)
                return {row, false};
            x += bits[at];
            row += bits[at + 1];
            at += 2;
        } else {  // absolute: value pixels follow, padded to a 16-bit boundary
            std::uint64_t bytes = fourBits ? (value + 1u) / 2 : value;
            if (at + bytes > end)
                return {row, false};
            for (int i = 0; i < value; ++i) {
                BYTE byte = bits[at + (fourBits ? i / 2 : i)];
                paint(fourBits ? (i % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            at += bytes + (bytes % 2);
        }
    }
    return {row, true};
}

// Expands run-length encoded pixels into the surface through the colour table. Pixels that
// the data skips or never reaches take entry 0.
void DecodeRunLength(const aqx::DibFormat& format, const BYTE* bits, const std::uint32_t* table,
                     aqx::Surface& surface) {
    std::fill(surface.pixels.begin(), surface.pixels.end(), table[0]);
    WalkRunLength(format, bits, [&](int x, int y, BYTE index) { surface.At(x, y) = table[index]; });
}

}  // namespace

namespace aqx {

RunLengthFit CheckRunLength(const DibFormat& format, const BYTE* bits) {
    if (format.compression != BI_RLE8 && format.compression != BI_RLE4)
        return RunLengthFit::fits;
    auto area = static_cast<std::uint64_t>(format.width) * format.height;
    if (area > kRunLengthFreePixels && area * 2 > format.pixelBytes * 255)
        return RunLengthFit::outOfProportion;
    // Data that runs out within the last row is taken as it is: some writers end a picture
    // without its final end-of-line or end-of-bitmap escape.
    RunLengthStop stop = WalkRunLength(format, bits, [](int, int, BYTE) {});
    if (!stop.finished && stop.row < format.height - 1)
        return RunLengthFit::endsEarly;
    return RunLengthFit::fits;
}

}  // namespace aqx

namespace aqx::gdi {

void ConvertDibPixels(const aqx::DibFormat& format, const BYTE* entries, const BYTE* bits,
                      aqx::Surface& surface) {
    std::uint32_t table[256] = {};
    for (DWORD i = 0; i < format.lookupEntries; ++i) {
        const BYTE* entry = entries + i * format.entryBytes;
        table[i] = (entry[2] << 16) | (entry[1] << 8) | entry[0];
    }
    if (format.compression == BI_RLE8 || format.compression == BI_RLE4) {
        DecodeRunLength(format, bits, table, surface);
        return;
    }
    Channel red(format.redMask), green(format.greenMask), blue(format.blueMask);
    for (int row = 0; row < format.height; ++row) {
        const BYTE* source = bits + static_cast<std::size_t>(row) * format.stride;
        int y = format.topDown ? row : format.height - 1 - row;
        std::uint32_t* target = &surface.At(0, y);
        for (int x = 0; x < format.width; ++x) {
            switch (format.bitCount) {
                case 1:
                    target[x] = table[(source[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    target[x] = table[(source[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                    break;
                case 8:
                    target[x] = table[source[x]];
                    break;
                case 24: {
                    const BYTE* pixel = source + 3 * x;
                    target[x] = (pixel[2] << 16) | (pixel[1] << 8) | pixel[0];
                    break;
                }
                default: {
                    DWORD value =
                        format.bitCount == 16 ? LoadLe16(source + 2 * x) : LoadLe32(source + 4 * x);
                    target[x] = (red.Extract(value) << 16) | (green.Extract(value) << 8) |
                                blue.Extract(value);
                    break;
                }
            }
        }
    }
}

std::optional<Surface> DecodePackedDib(const BYTE* data, std::size_t size,
                                       const DibFormat& format) {
    std::uint64_t offset = DibPixelOffset(format);
    if (offset > size || format.pixelBytes > size - offset)
        return std::nullopt;
    if (CheckRunLength(format, data + offset) != RunLengthFit::fits)
        return std::nullopt;
    try {
        Surface surface(format.width, format.height);
        ConvertDibPixels(format, data + format.headerBytes + format.maskBytes, data + offset,
                         surface);
        return surface;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace aqx::gdi

namespace {

// The bytes of a header that a trusted caller vouches for: the size it names, and the
// masks that follow a 40-byte header (read only when the header asks for bit fields).
std::size_t TrustedHeaderBytes(const void* header) {
    DWORD size = LoadLe32(static_cast<const BYTE*>(header));
    return size == 12 ? 12 : std::max<std::size_t>(size, 52);
}

}  // namespace

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (dc && !LookupDC(dc))
        return nullptr;
    if (!header || usage != DIB_RGB_COLORS)
        return nullptr;
    auto shape = aqx::ReadDibFormat(header, TrustedHeaderBytes(header));
    if (!shape)
        return nullptr;
    auto format = info ? aqx::ReadDibFormat(info, TrustedHeaderBytes(info)) : std::nullopt;
    // Run-length data that cannot make the picture it declares is refused before the
    // picture's surface is allocated: a few bytes must not cost a gigabyte.
    if ((init & CBM_INIT) && bits && format &&
        aqx::CheckRunLength(*format, static_cast<const BYTE*>(bits)) != aqx::RunLengthFit::fits) {
        return nullptr;
    }
    HBITMAP bitmap = CreateCompatibleBitmap(dc, shape->width, shape->height);
    if (!bitmap || !(init & CBM_INIT))
        return bitmap;
    if (!bits || !format || format->width != shape->width || format->height != shape->height) {
        DeleteObject(bitmap);
        return nullptr;
    }
    const BYTE* entries =
        reinterpret_cast<const BYTE*>(info) + format->headerBytes + format->maskBytes;
    ConvertDibPixels(*format, entries, static_cast<const BYTE*>(bits),
                     LookupBitmap(bitmap)->surface);
    return bitmap;
}
