// Inside the GDI: the objects behind the handles and the table that owns them.
//
// A handle carries a slot of the table and the generation of the object in that slot, so
// a stale handle (its object deleted, the slot reused) is told apart from a live one and
// refused. Lookups are a bounds check and a comparison: GetPixel and SetPixel run once per
// pixel in the mask maker and must stay cheap.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/dib_format.h"
#include "platform/gfx/gdi.h"

namespace aqx::gdi {

enum class Kind { deviceContext, bitmap, pen, brush, font, palette, icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selections = 0;  // device contexts that have it selected
    std::uintptr_t handle = 0;
};

struct Bitmap : Object {
    Bitmap(int width, int height) : Object(Kind::bitmap), surface(width, height) {}
    Surface surface;
};

struct Pen : Object {
    Pen() : Object(Kind::pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    Surface pattern;  // BS_PATTERN only
};

class FontFace;  // gdi_font.h

struct Font : Object {
    Font() : Object(Kind::font) {}
    LOGFONTA description{};
    std::shared_ptr<FontFace> face;  // resolved on first use; null until then
};

struct Palette : Object {
    Palette() : Object(Kind::palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Icon : Object {
    Icon() : Object(Kind::icon) {}
    bool cursor = false;
    int systemId = 0;  // IDC_ or IDI_ number of a system icon or cursor, 0 for a loaded one
    POINT hotSpot{0, 0};
    Surface image;
    std::vector<bool> transparent;  // the AND mask: true where the destination shows
};

enum class DcKind { screen, memory, surface };

struct DeviceContext : Object {
    DeviceContext() : Object(Kind::deviceContext) {}
    DcKind dcKind = DcKind::memory;
    std::shared_ptr<Surface> target;  // screen and surface contexts
    Surface* drawing = nullptr;       // where drawing goes: target, or the selected bitmap
    POINT origin{0, 0};               // device (0, 0) on the surface
    RECT clip{0, 0, 0, 0};            // surface coordinates
    bool fromGetDC = false;

    std::uintptr_t bitmap = 0;
    std::uintptr_t pen = 0;
    std::uintptr_t brush = 0;
    std::uintptr_t font = 0;
    std::uintptr_t palette = 0;

    COLORREF textColor = 0x000000;
    COLORREF backgroundColor = 0xFFFFFF;
    int backgroundMode = OPAQUE;
    int mapMode = MM_TEXT;
    POINT position{0, 0};
};

class ObjectTable {
  public:
    // Takes the object over and returns its handle.
    std::uintptr_t Add(std::unique_ptr<Object> object);
    // The live object of that kind behind a handle, or null.
    Object* Find(std::uintptr_t handle) const {
        std::size_t slot = (handle & 0xFFFFFFFFu);
        if (slot == 0 || slot > m_slots.size())
            return nullptr;
        const Slot& entry = m_slots[slot - 1];
        if (!entry.object || entry.generation != (handle >> 32))
            return nullptr;
        return entry.object.get();
    }
    void Remove(std::uintptr_t handle);
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const Slot& entry : m_slots) {
            if (entry.object)
                visit(*entry.object);
        }
    }

  private:
    struct Slot {
        std::unique_ptr<Object> object;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<std::size_t> m_free;
};

// Never destroyed: objects may still be released from other static destructors.
inline ObjectTable& Objects() {
    static auto* table = new ObjectTable;
    return *table;
}

template <typename T>
T* Lookup(const void* handle, Kind kind) {
    Object* object = Objects().Find(reinterpret_cast<std::uintptr_t>(handle));
    if (!object || object->kind != kind)
        return nullptr;
    return static_cast<T*>(object);
}
inline DeviceContext* LookupDC(HDC dc) {
    return Lookup<DeviceContext>(dc, Kind::deviceContext);
}
inline Bitmap* LookupBitmap(HBITMAP b) {
    return Lookup<Bitmap>(b, Kind::bitmap);
}

template <typename Handle>
Handle ToHandle(std::uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// Adds an object and returns its handle as the given handle type.
template <typename Handle>
Handle AddObject(std::unique_ptr<Object> object) {
    return ToHandle<Handle>(Objects().Add(std::move(object)));
}

// Stock objects of each kind, made on first use.
std::uintptr_t StockObject(int index);
std::uintptr_t StockBitmap();  // the 1 x 1 bitmap of a new memory device context

// The colour a COLORREF stands for on this device context (a palette index takes its
// entry from the selected palette), as a 0x00RRGGBB pixel.
std::uint32_t ResolveColor(const DeviceContext& dc, COLORREF color);

// Where the pixels of a device context land: its surface, where device (0, 0) lies on it,
// and the clip in device coordinates (already within the surface; empty when the context
// has nothing to draw on).
struct Canvas {
    Surface* surface = nullptr;
    int originX = 0;
    int originY = 0;
    RECT clip{0, 0, 0, 0};

    bool Contains(int x, int y) const {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    }
    std::uint32_t& At(int x, int y) const { return surface->At(x + originX, y + originY); }
};
Canvas CanvasOf(const DeviceContext& dc);

// The part of a device rectangle that the canvas shows; empty rectangles stay empty.
RECT ClipToCanvas(const Canvas& canvas, RECT area);

// Fills a device rectangle with a brush, within the clip; a null brush paints nothing.
void FillWithBrush(const DeviceContext& dc, const RECT& area, const Brush& brush);

// Converts the pixel rows of a DIB into a surface of the format's size; entries is the
// colour table's first byte.
void ConvertDibPixels(const DibFormat& format, const BYTE* entries, const BYTE* bits,
                      Surface& surface);
// The pixels of a packed DIB of size bytes whose header reads as format; nullopt when the
// colour table or the pixels reach past its end.
std::optional<Surface> DecodePackedDib(const BYTE* data, std::size_t size, const DibFormat& format);

// The resolved face of a font, made on first use.
FontFace* FaceOf(Font& font);

}  // namespace aqx::gdi
