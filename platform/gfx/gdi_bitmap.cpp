// Device bitmaps, block transfers with raster operations, and single pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gfx/gdi_objects.h"

using namespace aqx::gdi;

namespace {

// Bitmaps above this many pixels (16,384 squared, a gigabyte of pixels) are refused.
constexpr long long kMaxBitmapPixels = 16384LL * 16384LL;

// Negative sizes are refused, a zero side becomes 1 x 1 (0 x 5 gives one pixel), and the pixel
// count is checked in 64 bits before anything is allocated; an allocation that fails yields null
// instead of an exception.
std::unique_ptr<Bitmap> NewBitmap(int width, int height) {
    if (width < 0 || height < 0)
        return nullptr;
    // An empty bitmap is the 1 x 1 one that Windows hands out for it.
    if (width == 0 || height == 0)
        width = height = 1;
    if (static_cast<long long>(width) * height > kMaxBitmapPixels)
        return nullptr;
    try {
        return std::make_unique<Bitmap>(width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Raster operations: bit i of the operation's index byte is the result for pattern,
// source and destination bits (i >> 2, i >> 1, i) & 1.

BYTE RopIndex(DWORD rop) {
    // The index byte is bits 16 to 23 of the operation: SRCCOPY 0x00CC0020 gives 0xCC.
    return static_cast<BYTE>(rop >> 16);
}
bool UsesSource(BYTE index) {
    // The result depends on the source when some pair of index bits that differ only in the source
    // bit (i and i + 2, for i in 0, 1, 4, 5) disagree. For example, PATCOPY 0xF0 gives (0x3C ^
    // 0xF0) & 0x33 = 0, and SRCCOPY 0xCC gives 0x33.
    return ((index >> 2) ^ index) & 0x33;
}
bool UsesPattern(BYTE index) {
    // Same test for the pattern bit, pairing i with i + 4: SRCCOPY gives (0x0C ^ 0xCC) & 0x0F = 0,
    // so it needs no brush.
    return ((index >> 4) ^ index) & 0x0F;
}

std::uint32_t ApplyRop(BYTE index, std::uint32_t pattern, std::uint32_t source,
                       std::uint32_t destination) {
    switch (index) {
        case 0xCC:
            return source;
        case 0x88:
            return source & destination;
        case 0x66:
            return source ^ destination;
        case 0xEE:
            return source | destination;
        case 0xF0:
            return pattern;
        case 0x00:
            return 0;
        case 0xFF:
            return 0xFFFFFF;
        default:
            break;
    }
    // Any other operation is built from its minterms bit by bit across all 24 colour bits. For
    // example, DSTINVERT 0x55 sets i = 0, 2, 4, 6, whose union is ~destination.
    std::uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((index >> i) & 1))
            continue;
        result |= ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) &
                  ((i & 1) ? destination : ~destination);
    }
    // The complements set the top byte, which a pixel must not carry.
    return result & 0xFFFFFF;
}

// The pattern pixel of the destination's brush at a device point, or nothing when the
// brush paints nothing.
struct PatternSource {
    const Brush* brush = nullptr;
    std::uint32_t solid = 0;

    bool Empty() const { return !brush || brush->style == BS_NULL; }
    std::uint32_t At(int x, int y) const {
        if (brush->style != BS_PATTERN)
            return solid;
        const aqx::Surface& pattern = brush->pattern;
        // The double modulo wraps negative device points into the pattern: x = -1 on an 8-wide
        // pattern gives 7.
        int px = ((x % pattern.width) + pattern.width) % pattern.width;
        int py = ((y % pattern.height) + pattern.height) % pattern.height;
        return pattern.At(px, py);
    }
};

PatternSource PatternOf(const DeviceContext& dc) {
    PatternSource source;
    // A brush handle that no longer names a brush leaves brush null, so Empty() holds.
    source.brush = Lookup<Brush>(ToHandle<HBRUSH>(dc.brush), Kind::brush);
    if (source.brush && source.brush->style == BS_PATTERN &&
        (source.brush->pattern.width <= 0 || source.brush->pattern.height <= 0)) {
        // A pattern brush with an empty pattern is treated as painting nothing, which also keeps
        // At from dividing by zero.
        source.brush = nullptr;
    }
    if (source.brush)
        source.solid = ResolveColor(dc, source.brush->color);
    return source;
}

// Maps destination offset i of a span of destinationLength pixels to the nearest source
// offset of a span of sourceLength pixels, both taken as absolute lengths.
int NearestSource(int i, int destinationLength, int sourceLength) {
    // Maps the centre of destination pixel i, which is always below sourceLength. Shrinking 4 to 2
    // samples source 1 and 3. Stretching 2 to 4 samples 0, 0, 1, 1. Equal lengths give i itself.
    return static_cast<int>((2LL * i + 1) * sourceLength / (2LL * destinationLength));
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1)
        return nullptr;
    // Initial bits are understood only at 1 or 32 bits per pixel; without bits any depth is
    // accepted, since every bitmap is 32-bit.
    if (bits && bitsPerPixel != 1 && bitsPerPixel != 32)
        return nullptr;
    auto bitmap = NewBitmap(width, height);
    if (!bitmap)
        return nullptr;
    if (bits && width > 0 && height > 0) {
        const auto* bytes = static_cast<const BYTE*>(bits);
        // One-bit rows are padded to 16 bits: a width of 20 gives (35 / 16) * 2 = 4 bytes.
        std::size_t rowBytes = bitsPerPixel == 1 ? (static_cast<std::size_t>(width) + 15) / 16 * 2
                                                 : static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = bytes + rowBytes * y;
            for (int x = 0; x < width; ++x) {
                if (bitsPerPixel == 1) {
                    // The leftmost pixel is the byte's top bit.
                    bool white = (row[x / 8] >> (7 - x % 8)) & 1;
                    bitmap->surface.At(x, y) = white ? 0xFFFFFF : 0;
                } else {
                    const BYTE* pixel = row + 4 * x;
                    bitmap->surface.At(x, y) = (pixel[2] << 16) | (pixel[1] << 8) | pixel[0];
                }
            }
        }
    }
    return AddObject<HBITMAP>(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    // A null device context is accepted; a non-null one must still name a live context.
    if (dc && !LookupDC(dc))
        return nullptr;
    auto bitmap = NewBitmap(width, height);
    return bitmap ? AddObject<HBITMAP>(std::move(bitmap)) : nullptr;
}

BOOL StretchBlt(HDC destinationHandle, int x, int y, int width, int height, HDC sourceHandle,
                int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD rop) {
    DeviceContext* destination = LookupDC(destinationHandle);
    if (!destination)
        return FALSE;
    BYTE index = RopIndex(rop);
    DeviceContext* source = nullptr;
    // The source handle is looked up only when the operation reads it, so PatBlt can pass null.
    if (UsesSource(index)) {
        source = LookupDC(sourceHandle);
        if (!source)
            return FALSE;
    }
    // Empty transfers succeed without touching any pixel.
    if (width == 0 || height == 0)
        return TRUE;
    if (source && (sourceWidth == 0 || sourceHeight == 0))
        return TRUE;

    Canvas target = CanvasOf(*destination);
    if (!target.surface)
        return FALSE;
    PatternSource pattern;
    if (UsesPattern(index)) {
        pattern = PatternOf(*destination);
        // An operation that reads the pattern draws nothing at all when the brush paints nothing,
        // yet still reports success.
        if (pattern.Empty())
            return TRUE;
    }
    // Reading a copy of the source keeps overlapping transfers on one surface correct.
    Canvas from;
    aqx::Surface copy;
    if (source) {
        from = CanvasOf(*source);
        if (!from.surface)
            return FALSE;
        if (from.surface == target.surface) {
            // The whole source surface is copied, not just the transferred rectangle.
            copy = *from.surface;
            from.surface = &copy;
        }
    }

    int columns = std::abs(width);
    int rows = std::abs(height);
    int sourceColumns = std::abs(sourceWidth);
    int sourceRows = std::abs(sourceHeight);
    // Mirroring happens when the destination and source extents have opposite signs; two negatives
    // cancel.
    bool mirrorX = (width < 0) != (sourceWidth < 0);
    bool mirrorY = (height < 0) != (sourceHeight < 0);
    // A negative extent runs leftwards from x: x = 10 with width -4 covers 6 to 9.
    int left = width > 0 ? x : x + width;
    int top = height > 0 ? y : y + height;
    int sourceLeft = sourceWidth > 0 ? sourceX : sourceX + sourceWidth;
    int sourceTop = sourceHeight > 0 ? sourceY : sourceY + sourceHeight;
    // With equal sizes, offsets map one to one, the same as NearestSource would give, without the
    // multiply and divide.
    bool sameSize = columns == sourceColumns && rows == sourceRows;

    RECT area = ClipToCanvas(target, {left, top, left + columns, top + rows});
    for (int dy = area.top; dy < area.bottom; ++dy) {
        int row = dy - top;
        int sourceRow = 0;
        if (source) {
            int sampled = sameSize ? row : NearestSource(row, rows, sourceRows);
            sourceRow = sourceTop + (mirrorY ? sourceRows - 1 - sampled : sampled);
        }
        for (int dx = area.left; dx < area.right; ++dx) {
            std::uint32_t sourcePixel = 0;
            if (source) {
                int column = dx - left;
                int sampled = sameSize ? column : NearestSource(column, columns, sourceColumns);
                int sourceColumn = sourceLeft + (mirrorX ? sourceColumns - 1 - sampled : sampled);
                // Destination pixels whose sample falls outside the source canvas are left
                // unchanged.
                if (!from.Contains(sourceColumn, sourceRow))
                    continue;
                sourcePixel = from.At(sourceColumn, sourceRow);
            }
            // Without a brush the pattern is 0, which ApplyRop only reads for operations that use
            // it.
            std::uint32_t patternPixel = pattern.brush ? pattern.At(dx, dy) : 0;
            std::uint32_t& pixel = target.At(dx, dy);
            pixel = ApplyRop(index, patternPixel, sourcePixel, pixel);
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop) {
    // Unlike StretchBlt, a negative extent here mirrors nothing; the call draws nothing and
    // succeeds.
    if (width < 0 || height < 0)
        return TRUE;
    // Equal destination and source extents keep StretchBlt on its one-to-one path.
    return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height,
                      rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    // An operation that reads a source fails here, since there is none.
    if (UsesSource(RopIndex(rop)))
        return FALSE;
    return StretchBlt(dc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

// GetPixel and SetPixel run once per pixel where masks are made: a memory context, the
// common case, goes straight to its bitmap.
COLORREF GetPixel(HDC dcHandle, int x, int y) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc || !dc->drawing)
        return CLR_INVALID;
    // A memory context is bounded by its bitmap alone; other kinds go through their canvas, with
    // its origin and clip.
    if (dc->dcKind == DcKind::memory) {
        const aqx::Surface& surface = *dc->drawing;
        if (x < 0 || y < 0 || x >= surface.width || y >= surface.height)
            return CLR_INVALID;
        return aqx::ColorFromPixel(surface.At(x, y));
    }
    Canvas canvas = CanvasOf(*dc);
    if (!canvas.Contains(x, y))
        return CLR_INVALID;
    return aqx::ColorFromPixel(canvas.At(x, y));
}

COLORREF SetPixel(HDC dcHandle, int x, int y, COLORREF color) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc || !dc->drawing)
        return CLR_INVALID;
    std::uint32_t pixel =
        (color >> 24) == 0x01 ? ResolveColor(*dc, color) : aqx::PixelFromColor(color & 0xFFFFFF);
    if (dc->dcKind == DcKind::memory) {
        aqx::Surface& surface = *dc->drawing;
        if (x < 0 || y < 0 || x >= surface.width || y >= surface.height)
            return CLR_INVALID;
        surface.At(x, y) = pixel;
        // The returned colour is the one stored, converted back, so a palette index returns its
        // resolved RGB value.
        return aqx::ColorFromPixel(pixel);
    }
    Canvas canvas = CanvasOf(*dc);
    if (!canvas.Contains(x, y))
        return CLR_INVALID;
    canvas.At(x, y) = pixel;
    return aqx::ColorFromPixel(pixel);
}
