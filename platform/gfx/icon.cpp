// Icons and cursors: loaded from .ico and .cur files held as resources, and the system's
// cursors. Like Windows' LoadIcon and LoadCursor, loading hands out shared objects: the
// same resource gives the same handle, and destroying it does nothing.
//
// Follows the icon file format description: a 6-byte directory header, 16-byte entries,
// each image a BITMAPINFOHEADER DIB of twice the icon's height (the colour rows, then the
// 1-bit AND mask; a 32-bit image may carry alpha in its fourth bytes). Images stored as PNG
// are not read.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "platform/core/little_endian.h"
#include "platform/gfx/dib_format.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/icon_picture.h"
#include "platform/gfx/resource.h"
#include "platform/gfx/resource_internal.h"

using namespace aqx::gdi;

using aqx::LoadLe16;
using aqx::LoadLe32;

namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr int kPreferredSize = 32;

struct Entry {
    int width = 0;
    POINT hotSpot{0, 0};
    DWORD size = 0;
    DWORD offset = 0;
};

bool IsPngImage(const BYTE* image, DWORD size) {
    return size >= 8 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The entry nearest the preferred size; among equals the largest image (the most colours).
// Images stored as PNG are passed over: they are not read.
bool ChooseEntry(const BYTE* data, std::size_t size, bool cursor, int preferredSize,
                 Entry& chosen) {
    if (size < kDirectoryBytes || LoadLe16(data) != 0 || LoadLe16(data + 2) != (cursor ? 2 : 1)) {
        return false;
    }
    WORD count = LoadLe16(data + 4);
    if (count == 0 || size < kDirectoryBytes + kEntryBytes * count)
        return false;
    bool found = false;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* raw = data + kDirectoryBytes + kEntryBytes * i;
        Entry entry;
        entry.width = raw[0] ? raw[0] : 256;
        entry.hotSpot = {LoadLe16(raw + 4), LoadLe16(raw + 6)};
        entry.size = LoadLe32(raw + 8);
        entry.offset = LoadLe32(raw + 12);
        if (entry.offset > size || entry.size > size - entry.offset ||
            IsPngImage(data + entry.offset, entry.size))
            continue;
        int distance = std::abs(entry.width - preferredSize);
        int best = std::abs(chosen.width - preferredSize);
        if (!found || distance < best || (distance == best && entry.size > chosen.size)) {
            chosen = entry;
            found = true;
        }
    }
    return found;
}

// One image of an icon file: the colours, the AND mask, and for a 32-bit image with an
// alpha channel its alpha values (empty otherwise).
struct IconImage {
    aqx::Surface image;
    std::vector<bool> transparent;
    std::vector<std::uint8_t> alpha;
    POINT hotSpot{0, 0};
};

std::optional<IconImage> DecodeIconFile(const BYTE* data, std::size_t size, bool cursor,
                                        int preferredSize) {
    Entry entry;
    if (!ChooseEntry(data, size, cursor, preferredSize, entry))
        return std::nullopt;
    const BYTE* image = data + entry.offset;
    // The header names twice the icon's height: read it with the height halved.
    BYTE header[136] = {};
    std::size_t headerBytes = std::min<std::size_t>(entry.size, sizeof header);
    std::memcpy(header, image, headerBytes);
    if (headerBytes < 40 || LoadLe32(header) == 12)
        return std::nullopt;
    auto height = static_cast<LONG>(LoadLe32(header + 8)) / 2;
    std::memcpy(header + 8, &height, sizeof height);
    auto format = aqx::ReadDibFormat(header, headerBytes);
    if (!format)
        return std::nullopt;
    auto pixels = DecodePackedDib(image, entry.size, *format);
    if (!pixels)
        return std::nullopt;

    IconImage icon;
    icon.hotSpot = cursor ? entry.hotSpot : POINT{format->width / 2, format->height / 2};
    icon.image = std::move(*pixels);
    std::size_t count = static_cast<std::size_t>(format->width) * format->height;
    icon.transparent.assign(count, false);
    std::uint64_t pixelOffset = aqx::DibPixelOffset(*format);
    std::uint64_t maskOffset = pixelOffset + format->pixelBytes;
    std::uint64_t maskStride = (static_cast<std::uint64_t>(format->width) + 31) / 32 * 4;
    if (maskOffset + maskStride * format->height <= entry.size) {
        for (int row = 0; row < format->height; ++row) {
            const BYTE* bits = image + maskOffset + maskStride * row;
            int y = format->topDown ? row : format->height - 1 - row;
            for (int x = 0; x < format->width; ++x) {
                bool set = (bits[x / 8] >> (7 - x % 8)) & 1;
                icon.transparent[static_cast<std::size_t>(y) * format->width + x] = set;
            }
        }
    }
    // A 32-bit image keeps its alpha in each pixel's fourth byte (all zero in old icons,
    // which rely on the mask alone); the decoded pixels have dropped it.
    if (format->bitCount == 32 && format->compression == BI_RGB) {
        std::vector<std::uint8_t> alpha(count);
        bool any = false;
        for (int row = 0; row < format->height; ++row) {
            const BYTE* source =
                image + pixelOffset + static_cast<std::size_t>(row) * format->stride;
            int y = format->topDown ? row : format->height - 1 - row;
            for (int x = 0; x < format->width; ++x) {
                BYTE value = source[4 * x + 3];
                alpha[static_cast<std::size_t>(y) * format->width + x] = value;
                any = any || value != 0;
            }
        }
        if (any)
            icon.alpha = std::move(alpha);
    }
    return icon;
}

std::unique_ptr<Icon> ParseIconFile(const BYTE* data, std::size_t size, bool cursor) {
    auto decoded = DecodeIconFile(data, size, cursor, kPreferredSize);
    if (!decoded)
        return nullptr;
    auto icon = std::make_unique<Icon>();
    icon->cursor = cursor;
    icon->hotSpot = decoded->hotSpot;
    icon->image = std::move(decoded->image);
    icon->transparent = std::move(decoded->transparent);
    return icon;
}

std::map<const HRSRC__*, std::uintptr_t>& SharedIcons() {
    static auto* shared = new std::map<const HRSRC__*, std::uintptr_t>;
    return *shared;
}

HICON LoadShared(HINSTANCE instance, LPCSTR name, bool cursor) {
    HRSRC resource = FindResourceA(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (!resource)
        return nullptr;
    auto& shared = SharedIcons();
    if (auto found = shared.find(resource); found != shared.end()) {
        return ToHandle<HICON>(found->second);
    }
    ResourceBytes bytes = BytesOf(resource);
    auto icon = ParseIconFile(bytes.data, bytes.size, cursor);
    if (!icon)
        return nullptr;
    icon->stock = true;
    std::uintptr_t handle = Objects().Add(std::move(icon));
    shared[resource] = handle;
    return ToHandle<HICON>(handle);
}

// The system's cursors and icons: named objects without pixels, which the display
// backends draw in their own way.
HICON SystemObject(LPCSTR name, bool cursor) {
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    bool known = cursor ? (id >= 32512 && id <= 32515) || id == 32649 : id == 32512;
    if (!known)
        return nullptr;
    static auto* made = new std::map<int, std::uintptr_t>;
    int key = cursor ? id : -id;
    if (auto found = made->find(key); found != made->end())
        return ToHandle<HICON>(found->second);
    auto icon = std::make_unique<Icon>();
    icon->stock = true;
    icon->cursor = cursor;
    icon->systemId = id;
    std::uintptr_t handle = Objects().Add(std::move(icon));
    (*made)[key] = handle;
    return ToHandle<HICON>(handle);
}

BOOL Destroy(HICON handle, bool cursor) {
    auto* icon = Lookup<Icon>(handle, Kind::icon);
    if (!icon || icon->cursor != cursor)
        return FALSE;
    if (!icon->stock)
        Objects().Remove(icon->handle);
    return TRUE;
}

}  // namespace

namespace aqx::gdi {

void ForgetSharedIcon(const HRSRC__* resource) {
    SharedIcons().erase(resource);
}

}  // namespace aqx::gdi

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!instance)
        return SystemObject(name, true);
    return LoadShared(instance, name, true);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!instance)
        return SystemObject(name, false);
    return LoadShared(instance, name, false);
}

BOOL DestroyCursor(HCURSOR cursor) {
    return Destroy(cursor, true);
}

BOOL DestroyIcon(HICON icon) {
    return Destroy(icon, false);
}

BOOL DrawIcon(HDC dcHandle, int x, int y, HICON handle) {
    return DrawIconEx(dcHandle, x, y, handle, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DrawIconEx(HDC dcHandle, int x, int y, HICON handle, int width, int height, UINT, HBRUSH,
                UINT) {
    DeviceContext* dc = LookupDC(dcHandle);
    const auto* icon = Lookup<Icon>(handle, Kind::icon);
    if (!dc || !icon)
        return FALSE;
    Canvas canvas = CanvasOf(*dc);
    if (!canvas.surface)
        return FALSE;
    const aqx::Surface& image = icon->image;
    // 0 for a size means the icon's own; other sizes take the nearest source pixel.
    int w = width > 0 ? width : image.width;
    int h = height > 0 ? height : image.height;
    for (int row = 0; row < h; ++row) {
        int sourceRow = row * image.height / h;
        for (int column = 0; column < w; ++column) {
            if (!canvas.Contains(x + column, y + row))
                continue;
            int sourceColumn = column * image.width / w;
            std::uint32_t& pixel = canvas.At(x + column, y + row);
            std::uint32_t source = image.At(sourceColumn, sourceRow);
            bool transparent =
                icon->transparent[static_cast<std::size_t>(sourceRow) * image.width + sourceColumn];
            pixel = transparent ? pixel ^ source : source;
        }
    }
    return TRUE;
}

namespace aqx {

bool GetIconDetails(HICON handle, IconInfo& info) {
    const auto* icon = gdi::Lookup<gdi::Icon>(handle, gdi::Kind::icon);
    if (!icon)
        return false;
    info.width = icon->image.width;
    info.height = icon->image.height;
    info.hotSpot = icon->hotSpot;
    info.systemId = icon->systemId;
    info.cursor = icon->cursor;
    return true;
}

std::optional<IconPicture> ReadIconPicture(const BYTE* data, std::size_t size) {
    // The largest image: the desktop scales it down for menus and panels.
    auto decoded = DecodeIconFile(data, size, false, 256);
    if (!decoded)
        return std::nullopt;
    IconPicture picture;
    picture.alpha = std::move(decoded->alpha);
    if (picture.alpha.empty()) {
        picture.alpha.reserve(decoded->transparent.size());
        for (bool transparent : decoded->transparent)
            picture.alpha.push_back(transparent ? 0 : 255);
    }
    picture.image = std::move(decoded->image);
    return picture;
}

}  // namespace aqx
