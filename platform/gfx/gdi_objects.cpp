// The handle table, stock objects, selection and deletion.
#include "platform/gfx/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/log.h"

namespace aqx::gdi {

// Freed slots are reused last-in first-out. Each use of a slot bumps its generation, so the same
// slot never produces the same handle twice while the 32-bit generation lasts.
std::uintptr_t ObjectTable::Add(std::unique_ptr<Object> object) {
    std::size_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        m_slots.emplace_back();
        slot = m_slots.size() - 1;
    }
    Slot& entry = m_slots[slot];
    ++entry.generation;
    // The slot is stored plus one, so handle 0 never names an object. Slot 0 with generation 1
    // gives 0x100000001. After removal and reuse it gives 0x200000001, and Find then refuses the
    // old handle.
    std::uintptr_t handle = (static_cast<std::uintptr_t>(entry.generation) << 32) | (slot + 1);
    object->handle = handle;
    entry.object = std::move(object);
    return handle;
}

// Unknown or stale handles are ignored. The slot keeps its generation when emptied, so a handle
// taken before removal stays invalid.
void ObjectTable::Remove(std::uintptr_t handle) {
    if (!Find(handle))
        return;
    std::size_t slot = (handle & 0xFFFFFFFFu) - 1;
    m_slots[slot].object.reset();
    m_free.push_back(slot);
}

namespace {

// The twenty colours that Windows reserves in its default palette.
const PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Builds a new object for a stock index. Indexes not handled here give null, which StockObject
// reports as handle 0.
std::unique_ptr<Object> MakeStock(int index) {
    auto brush = [](UINT style, COLORREF color) {
        auto object = std::make_unique<Brush>();
        object->style = style;
        object->color = color;
        return object;
    };
    auto pen = [](int style, COLORREF color) {
        auto object = std::make_unique<Pen>();
        object->style = style;
        object->color = color;
        return object;
    };
    auto font = [](LONG height, LONG weight, const char* face) {
        auto object = std::make_unique<Font>();
        object->description.lfHeight = height;
        object->description.lfWeight = weight;
        // The Font's description starts zeroed, so copying at most LF_FACESIZE − 1 bytes leaves
        // the name terminated.
        std::strncpy(object->description.lfFaceName, face, LF_FACESIZE - 1);
        return object;
    };
    switch (index) {
        case WHITE_BRUSH:
            return brush(BS_SOLID, RGB(255, 255, 255));
        case LTGRAY_BRUSH:
            return brush(BS_SOLID, RGB(192, 192, 192));
        case GRAY_BRUSH:
            return brush(BS_SOLID, RGB(128, 128, 128));
        case DKGRAY_BRUSH:
            return brush(BS_SOLID, RGB(64, 64, 64));
        case BLACK_BRUSH:
            return brush(BS_SOLID, RGB(0, 0, 0));
        case NULL_BRUSH:
            return brush(BS_NULL, 0);
        case WHITE_PEN:
            return pen(PS_SOLID, RGB(255, 255, 255));
        case BLACK_PEN:
            return pen(PS_SOLID, RGB(0, 0, 0));
        case NULL_PEN:
            return pen(PS_NULL, 0);
        case SYSTEM_FONT:
            // A positive 16 is a cell height and a negative -11 an em size. Both names are among
            // the interface faces that gdi_font.cpp maps to Liberation Sans.
            return font(16, FW_BOLD, "System");
        case DEFAULT_GUI_FONT:
            return font(-11, FW_NORMAL, "MS Shell Dlg");
        case DEFAULT_PALETTE: {
            auto palette = std::make_unique<Palette>();
            palette->entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
            return palette;
        }
        default:
            return nullptr;
    }
}

// The stock flag is set before the object enters the table, so DeleteObject never frees it.
std::uintptr_t AddStock(std::unique_ptr<Object> object) {
    object->stock = true;
    return Objects().Add(std::move(object));
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::deviceContext:
            return "device context";
        case Kind::bitmap:
            return "bitmap";
        case Kind::pen:
            return "pen";
        case Kind::brush:
            return "brush";
        case Kind::font:
            return "font";
        case Kind::palette:
            return "palette";
        case Kind::icon:
            return "icon";
    }
    return "object";
}

}  // namespace

// Each stock object is made once and its handle cached. An unknown index returns 0 and is not
// cached.
std::uintptr_t StockObject(int index) {
    static auto* stock = new std::map<int, std::uintptr_t>;
    auto found = stock->find(index);
    if (found != stock->end())
        return found->second;
    std::unique_ptr<Object> object = MakeStock(index);
    if (!object)
        return 0;
    std::uintptr_t handle = AddStock(std::move(object));
    (*stock)[index] = handle;
    return handle;
}

std::uintptr_t StockBitmap() {
    // One 1 × 1 bitmap shared by all new memory contexts. SelectObject lets this stock bitmap sit
    // in several contexts at once.
    static std::uintptr_t handle = AddStock(std::make_unique<Bitmap>(1, 1));
    return handle;
}

std::uint32_t ResolveColor(const DeviceContext& dc, COLORREF color) {
    // A high byte of 1 marks a palette index, as PALETTEINDEX builds it. Its low 16 bits pick the
    // entry.
    if ((color >> 24) == 0x01) {
        const auto* palette = Lookup<Palette>(ToHandle<HPALETTE>(dc.palette), Kind::palette);
        WORD index = static_cast<WORD>(color);
        // With no selected palette, or an index past its end, the colour resolves to 0.
        if (!palette || index >= palette->entries.size())
            return 0;
        const PALETTEENTRY& entry = palette->entries[index];
        return PixelFromColor(RGB(entry.peRed, entry.peGreen, entry.peBlue));
    }
    // Any other high byte is dropped, and the low 24 bits are taken as RGB.
    return PixelFromColor(color & 0xFFFFFF);
}

Canvas CanvasOf(const DeviceContext& dc) {
    Canvas canvas;
    canvas.surface = dc.drawing;
    if (!canvas.surface)
        return canvas;
    RECT bounds{0, 0, canvas.surface->width, canvas.surface->height};
    // Memory contexts draw on their whole bitmap with no origin offset. Other contexts are limited
    // to their clip, which is kept in surface coordinates.
    if (dc.dcKind != DcKind::memory) {
        IntersectRect(&bounds, &bounds, &dc.clip);
        canvas.originX = dc.origin.x;
        canvas.originY = dc.origin.y;
    }
    // The clip moves into device coordinates. With origin (10, 20) and clip {0, 0, 100, 100}, the
    // device clip is {-10, -20, 90, 80}.
    canvas.clip = {bounds.left - canvas.originX, bounds.top - canvas.originY,
                   bounds.right - canvas.originX, bounds.bottom - canvas.originY};
    return canvas;
}

RECT ClipToCanvas(const Canvas& canvas, RECT area) {
    RECT clipped;
    // A rectangle that misses the clip, or is empty, becomes all zeros.
    if (!IntersectRect(&clipped, &area, &canvas.clip))
        return {0, 0, 0, 0};
    return clipped;
}

void FillWithBrush(const DeviceContext& dc, const RECT& area, const Brush& brush) {
    if (brush.style == BS_NULL)
        return;
    Canvas canvas = CanvasOf(dc);
    RECT clipped = ClipToCanvas(canvas, area);
    if (IsRectEmpty(&clipped))
        return;
    if (brush.style == BS_PATTERN) {
        const Surface& pattern = brush.pattern;
        if (pattern.width <= 0 || pattern.height <= 0)
            return;
        for (int y = clipped.top; y < clipped.bottom; ++y) {
            // The pattern is anchored at device (0, 0). The double modulo keeps negative
            // coordinates in range: y = −3 with height 8 gives (−3 + 8) % 8 = 5.
            int patternY = ((y % pattern.height) + pattern.height) % pattern.height;
            for (int x = clipped.left; x < clipped.right; ++x) {
                int patternX = ((x % pattern.width) + pattern.width) % pattern.width;
                canvas.At(x, y) = pattern.At(patternX, patternY);
            }
        }
        return;
    }
    // The solid fill writes whole rows, relying on CanvasOf having kept the clip inside the
    // surface.
    std::uint32_t pixel = ResolveColor(dc, brush.color);
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        std::uint32_t* row = &canvas.At(clipped.left, y);
        std::fill(row, row + (clipped.right - clipped.left), pixel);
    }
}

}  // namespace aqx::gdi

using namespace aqx::gdi;

HGDIOBJ GetStockObject(int index) {
    return ToHandle<HGDIOBJ>(StockObject(index));
}

BOOL DeleteObject(HGDIOBJ handle) {
    Object* object = Objects().Find(reinterpret_cast<std::uintptr_t>(handle));
    // Device contexts and icons are refused here, because they have their own release paths.
    if (!object || object->kind == Kind::deviceContext || object->kind == Kind::icon)
        return FALSE;
    // Stock objects report success but stay in the table, since other contexts may share them.
    if (object->stock)
        return TRUE;
    // An object still selected is refused and logged, so no context is left pointing at a freed
    // slot.
    if (object->selections > 0) {
        aqx::Log(aqx::LogLevel::warning,
                 "DeleteObject: the %s is still selected into a device context",
                 KindName(object->kind));
        return FALSE;
    }
    Objects().Remove(object->handle);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dcHandle, HGDIOBJ handle) {
    DeviceContext* dc = LookupDC(dcHandle);
    Object* object = Objects().Find(reinterpret_cast<std::uintptr_t>(handle));
    if (!dc || !object)
        return nullptr;
    std::uintptr_t* slot = nullptr;
    switch (object->kind) {
        case Kind::bitmap:
            // Bitmaps can be selected only into memory contexts.
            if (dc->dcKind != DcKind::memory)
                return nullptr;
            // Reselecting the current bitmap returns that bitmap itself, and its selection count
            // does not change.
            if (dc->bitmap == object->handle)
                return handle;
            // A non-stock bitmap already selected into another context is refused.
            if (object->selections > 0 && !object->stock)
                return nullptr;
            slot = &dc->bitmap;
            break;
        case Kind::pen:
            slot = &dc->pen;
            break;
        case Kind::brush:
            slot = &dc->brush;
            break;
        case Kind::font:
            slot = &dc->font;
            break;
        default:
            return nullptr;
    }
    std::uintptr_t previous = *slot;
    // The handle of the object being replaced may be 0 or stale. Find then returns null and no
    // count is touched.
    if (Object* old = Objects().Find(previous))
        --old->selections;
    ++object->selections;
    *slot = object->handle;
    // Only a bitmap changes where drawing lands. Pens, brushes and fonts just replace a handle.
    if (object->kind == Kind::bitmap)
        dc->drawing = &static_cast<Bitmap*>(object)->surface;
    // The previous handle is returned. It is null when the slot held nothing, as on a context's
    // first selection.
    return ToHandle<HGDIOBJ>(previous);
}

HGDIOBJ GetCurrentObject(HDC dcHandle, UINT kind) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return nullptr;
    // Each kind returns the handle stored for it in the context, 0 if none. The handle is not
    // checked against the table.
    switch (kind) {
        case OBJ_PEN:
            return ToHandle<HGDIOBJ>(dc->pen);
        case OBJ_BRUSH:
            return ToHandle<HGDIOBJ>(dc->brush);
        case OBJ_PAL:
            return ToHandle<HGDIOBJ>(dc->palette);
        case OBJ_FONT:
            return ToHandle<HGDIOBJ>(dc->font);
        case OBJ_BITMAP:
            return ToHandle<HGDIOBJ>(dc->bitmap);
        default:
            return nullptr;
    }
}

namespace {

// Follows the GetObject size protocol. With null out it returns the full size of T. Otherwise it
// copies min(size, sizeof T) bytes and returns that count, or 0 when size is not positive.
template <typename T>
int CopyOut(const T& value, int size, void* out) {
    if (!out)
        return static_cast<int>(sizeof(T));
    int bytes = std::min(size, static_cast<int>(sizeof(T)));
    if (bytes <= 0)
        return 0;
    std::memcpy(out, &value, static_cast<std::size_t>(bytes));
    return bytes;
}

}  // namespace

int GetObjectA(HGDIOBJ handle, int size, void* out) {
    Object* object = Objects().Find(reinterpret_cast<std::uintptr_t>(handle));
    if (!object)
        return 0;
    switch (object->kind) {
        case Kind::bitmap: {
            const aqx::Surface& surface = static_cast<Bitmap*>(object)->surface;
            // Describes 32 bits per pixel in one plane, 4 bytes per pixel in each row, with no
            // bits pointer.
            BITMAP description{0, surface.width, surface.height, surface.width * 4, 1, 32, nullptr};
            return CopyOut(description, size, out);
        }
        case Kind::pen: {
            const auto* pen = static_cast<Pen*>(object);
            LOGPEN description{static_cast<UINT>(pen->style), {pen->width, 0}, pen->color};
            return CopyOut(description, size, out);
        }
        case Kind::brush: {
            const auto* brush = static_cast<Brush*>(object);
            LOGBRUSH description{brush->style, brush->color, 0};
            return CopyOut(description, size, out);
        }
        case Kind::font:
            return CopyOut(static_cast<Font*>(object)->description, size, out);
        case Kind::palette: {
            // A palette reports only its entry count, as a WORD.
            auto count = static_cast<WORD>(static_cast<Palette*>(object)->entries.size());
            return CopyOut(count, size, out);
        }
        default:
            return 0;
    }
}

namespace aqx {

// The brush is marked stock, so DeleteObject returns TRUE without freeing it. Its style stays the
// default BS_SOLID.
HBRUSH CreateStockBrush(COLORREF color) {
    auto brush = std::make_unique<gdi::Brush>();
    brush->color = color;
    return gdi::ToHandle<HBRUSH>(gdi::AddStock(std::move(brush)));
}

}  // namespace aqx

namespace aqx {

const Surface* GetBitmapSurface(HBITMAP bitmap) {
    const Bitmap* object = LookupBitmap(bitmap);
    return object ? &object->surface : nullptr;
}

// Stock objects are left out, so the counts show only objects made and not yet deleted.
GdiObjectCounts GetGdiObjectCounts() {
    GdiObjectCounts counts;
    Objects().ForEach([&](const Object& object) {
        if (object.stock)
            return;
        switch (object.kind) {
            case Kind::deviceContext:
                ++counts.deviceContexts;
                break;
            case Kind::bitmap:
                ++counts.bitmaps;
                break;
            case Kind::pen:
                ++counts.pens;
                break;
            case Kind::brush:
                ++counts.brushes;
                break;
            case Kind::font:
                ++counts.fonts;
                break;
            case Kind::palette:
                ++counts.palettes;
                break;
            case Kind::icon:
                ++counts.icons;
                break;
        }
    });
    return counts;
}

std::string DescribeGdiObjectCounts(const GdiObjectCounts& counts) {
    return std::to_string(counts.deviceContexts) + " device contexts, " +
           std::to_string(counts.bitmaps) + " bitmaps, " + std::to_string(counts.pens) + " pens, " +
           std::to_string(counts.brushes) + " brushes, " + std::to_string(counts.fonts) +
           " fonts, " + std::to_string(counts.palettes) + " palettes, " +
           std::to_string(counts.icons) + " icons";
}

}  // namespace aqx
