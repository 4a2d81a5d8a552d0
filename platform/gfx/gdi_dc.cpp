// Device contexts: the screen's, memory ones and those over a caller's surface.
#include <memory>

#include "platform/gfx/gdi_objects.h"

using namespace aqx::gdi;

namespace {

constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;

// Returns a reference to one process-wide slot, so assigning through it (as SetScreenSurface does)
// changes what later GetDC(nullptr) calls draw on. The slot is allocated with new and never
// deleted, so it stays usable during static destruction.
std::shared_ptr<aqx::Surface>& ScreenSurface() {
    static auto* screen = new std::shared_ptr<aqx::Surface>;
    // The slot is filled on first use, at the default size, if nothing has been assigned to it
    // yet.
    if (!*screen) {
        *screen = std::make_shared<aqx::Surface>(kDefaultScreenWidth, kDefaultScreenHeight);
    }
    return *screen;
}

// The provider starts empty, so GetDC with a window returns null until SetWindowDCProvider
// installs one.
aqx::WindowDCProvider& WindowProvider() {
    static auto* provider = new aqx::WindowDCProvider;
    return *provider;
}

// A context with the default objects selected, as Windows gives it.
std::unique_ptr<DeviceContext> NewContext(DcKind kind) {
    auto dc = std::make_unique<DeviceContext>();
    dc->dcKind = kind;
    dc->pen = StockObject(BLACK_PEN);
    dc->brush = StockObject(WHITE_BRUSH);
    dc->font = StockObject(SYSTEM_FONT);
    dc->palette = StockObject(DEFAULT_PALETTE);
    // Each default object's selection count goes up by one so that DeleteDC's decrement balances
    // it; a handle not found in the object table is skipped.
    for (std::uintptr_t handle : {dc->pen, dc->brush, dc->font, dc->palette}) {
        if (Object* object = Objects().Find(handle))
            ++object->selections;
    }
    return dc;
}

HDC AddContext(std::unique_ptr<DeviceContext> dc) {
    return AddObject<HDC>(std::move(dc));
}

}  // namespace

HDC GetDC(HWND window) {
    // A window's context comes entirely from the installed provider; this file builds no context
    // for it.
    if (window) {
        const aqx::WindowDCProvider& provider = WindowProvider();
        return provider ? provider(window) : nullptr;
    }
    auto dc = NewContext(DcKind::screen);
    // The context shares ownership of the screen surface, so replacing the screen later leaves an
    // existing context drawing on the old surface.
    dc->target = ScreenSurface();
    dc->drawing = dc->target.get();
    // The clip covers the whole surface, e.g. {0, 0, 1024, 768} for the default screen.
    dc->clip = {0, 0, dc->target->width, dc->target->height};
    dc->fromGetDC = true;
    return AddContext(std::move(dc));
}

int ReleaseDC(HWND, HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    // Contexts from CreateCompatibleDC have fromGetDC unset, so here they return 0 and must be
    // freed with DeleteDC.
    if (!dc || !dc->fromGetDC)
        return 0;
    return DeleteDC(dcHandle);
}

HDC CreateCompatibleDC(HDC dc) {
    // A null source is accepted; a non-null handle that is not a live context fails. Nothing else
    // is taken from the source.
    if (dc && !LookupDC(dc))
        return nullptr;
    auto memory = NewContext(DcKind::memory);
    // Memory contexts start with the stock bitmap selected and draw straight into its surface,
    // counted as a selection like the other defaults.
    memory->bitmap = StockBitmap();
    auto* bitmap = static_cast<Bitmap*>(Objects().Find(memory->bitmap));
    ++bitmap->selections;
    memory->drawing = &bitmap->surface;
    return AddContext(std::move(memory));
}

BOOL DeleteDC(HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return FALSE;
    // Releases the selection counts taken by NewContext and CreateCompatibleDC; handles not in the
    // table are skipped.
    for (std::uintptr_t handle : {dc->bitmap, dc->pen, dc->brush, dc->font, dc->palette}) {
        if (Object* object = Objects().Find(handle))
            --object->selections;
    }
    // The context is removed by its own handle, so dc must not be touched after this.
    Objects().Remove(dc->handle);
    return TRUE;
}

int GetDeviceCaps(HDC dcHandle, int index) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return 0;
    switch (index) {
        case HORZRES:
            // Resolution follows the drawing surface, so a memory context reports its selected
            // bitmap's size.
            return dc->drawing ? dc->drawing->width : 0;
        case VERTRES:
            return dc->drawing ? dc->drawing->height : 0;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // Fixed answers describe a 32-bit, single-plane, palette-less device at 96 dots per
            // inch.
            return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_STRETCHBLT;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case SIZEPALETTE:
            return 0;
        default:
            return 0;
    }
}

COLORREF SetTextColor(HDC dcHandle, COLORREF color) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

COLORREF GetTextColor(HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dcHandle, COLORREF color) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->backgroundColor;
    dc->backgroundColor = color;
    return previous;
}

COLORREF GetBkColor(HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    return dc ? dc->backgroundColor : CLR_INVALID;
}

int SetBkMode(HDC dcHandle, int mode) {
    DeviceContext* dc = LookupDC(dcHandle);
    // Any mode other than TRANSPARENT or OPAQUE leaves the mode unchanged and returns 0, which is
    // also the failure value.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

int GetBkMode(HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    return dc ? dc->backgroundMode : 0;
}

int SetMapMode(HDC dcHandle, int mode) {
    DeviceContext* dc = LookupDC(dcHandle);
    // MM_TEXT is the only mode accepted; any other request fails with 0.
    if (!dc || mode != MM_TEXT)
        return 0;
    int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

int GetMapMode(HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    return dc ? dc->mapMode : 0;
}

// In MM_TEXT with no window or viewport origins, logical and device points coincide.
BOOL DPtoLP(HDC dcHandle, POINT* points, int count) {
    // The points are left as they are; success needs a live context and an array unless count is
    // 0.
    return LookupDC(dcHandle) && (points || count == 0) ? TRUE : FALSE;
}

BOOL LPtoDP(HDC dcHandle, POINT* points, int count) {
    // The mapping is the identity both ways, so the same checks apply.
    return DPtoLP(dcHandle, points, count);
}

namespace aqx {

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip) {
    if (!surface)
        return nullptr;
    auto dc = NewContext(DcKind::surface);
    dc->target = std::move(surface);
    dc->drawing = dc->target.get();
    dc->origin = origin;
    dc->clip = clip;
    // Set so that ReleaseDC frees surface contexts as it does screen ones.
    dc->fromGetDC = true;
    return AddContext(std::move(dc));
}

std::shared_ptr<Surface> GetScreenSurface() {
    return ScreenSurface();
}

void SetScreenSurface(std::shared_ptr<Surface> surface) {
    // A null surface is ignored, so GetScreenSurface keeps returning the current screen.
    if (surface)
        ScreenSurface() = std::move(surface);
}

void SetWindowDCProvider(WindowDCProvider provider) {
    // An empty provider may be installed, after which GetDC with a window returns null again.
    WindowProvider() = std::move(provider);
}

}  // namespace aqx
