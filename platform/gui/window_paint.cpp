// Window pixels: each top-level window paints into a surface of its client area; child
// windows paint into their top-level's surface through device contexts that are offset to
// the child and clipped to it. A paint cycle walks the windows under the invalid area from
// back to front, then hands the area to the display.
#include <algorithm>
#include <map>

#include "platform/gfx/resource.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/display.h"
#include "platform/gui/window_internal.h"

namespace aqx {
namespace {

// The window being painted by the current cycle and the part of it (window coordinates).
struct PaintTarget {
    HWND window = nullptr;
    RECT clip{};
};
PaintTarget g_painting;

// Areas drawn through GetDC outside a paint cycle, waiting to be shown.
std::map<HWND, RECT>& PendingPresents() {
    static std::map<HWND, RECT> pending;
    return pending;
}

RECT Union(const RECT& a, const RECT& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT rect, POINT by) {
    OffsetRect(&rect, by.x, by.y);
    return rect;
}

// Where a window's client area lies on its top-level window's surface.
POINT OriginInTop(HWND window) {
    POINT origin = ClientOrigin(window), top = ClientOrigin(TopLevelOf(window));
    return {origin.x - top.x, origin.y - top.y};
}

// The part of a window's client area its ancestors leave visible, in surface coordinates.
RECT VisibleInTop(HWND window) {
    RECT visible;
    GetClientRect(window, &visible);
    visible = Offset(visible, OriginInTop(window));
    for (WindowData* data = Data(window); data && !IsTopLevel(*data); data = Data(data->parent)) {
        RECT parent;
        GetClientRect(data->parent, &parent);
        parent = Offset(parent, OriginInTop(data->parent));
        IntersectRect(&visible, &visible, &parent);
    }
    return visible;
}

HDC SurfaceDC(HWND window, const RECT& clipInWindow) {
    HWND top = TopLevelOf(window);
    WindowData* topData = Data(top);
    if (!topData || !topData->surface)
        return nullptr;
    POINT origin = OriginInTop(window);
    RECT clip = Offset(clipInWindow, origin);
    RECT visible = VisibleInTop(window);
    IntersectRect(&clip, &clip, &visible);
    return CreateSurfaceDC(topData->surface, origin, clip);
}

void PaintTree(HWND window, const RECT& areaInTop) {
    if (!IsWindowVisible(window))
        return;
    RECT visible = VisibleInTop(window), area;
    if (!IntersectRect(&area, &visible, &areaInTop))
        return;
    POINT origin = OriginInTop(window);
    PaintTarget saved = g_painting;
    g_painting = {window, Offset(area, {-origin.x, -origin.y})};
    SendMessageA(window, WM_PAINT, 0, 0);
    g_painting = saved;
    WindowData* data = Data(window);
    if (!data)
        return;
    for (HWND child : std::vector<HWND>(data->children))
        PaintTree(child, area);
}

HBRUSH BackgroundBrush(HBRUSH brush) {
    // As on Windows, a class background may be a system colour index plus one.
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value > 0 && value <= 31)
        return GetSysColorBrush(static_cast<int>(value) - 1);
    return brush;
}

void InstallWindowDCs() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetWindowDCProvider([](HWND window) -> HDC {
        RECT client;
        GetClientRect(window, &client);
        HDC dc = SurfaceDC(window, client);
        if (dc) {
            HWND top = TopLevelOf(window);
            RECT area = VisibleInTop(window);
            auto& pending = PendingPresents();
            auto found = pending.find(top);
            pending[top] = found == pending.end() ? area : Union(found->second, area);
        }
        return dc;
    });
}

}  // namespace

void CreateSurface(WindowData& window) {
    InstallWindowDCs();
    RECT client;
    GetClientRect(window.handle, &client);
    window.surface =
        std::make_shared<Surface>(std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1),
                                  PixelFromColor(GetSysColor(COLOR_BTNFACE)));
}

void ResizeSurface(WindowData& window) {
    RECT client;
    GetClientRect(window.handle, &client);
    auto resized =
        std::make_shared<Surface>(std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1),
                                  PixelFromColor(GetSysColor(COLOR_BTNFACE)));
    if (window.surface) {
        int width = std::min(resized->width, window.surface->width);
        int height = std::min(resized->height, window.surface->height);
        for (int y = 0; y < height; ++y)
            std::copy_n(&window.surface->At(0, y), width, &resized->At(0, y));
    }
    window.surface = std::move(resized);
}

void DestroySurface(WindowData& window) {
    PendingPresents().erase(window.handle);
    window.surface.reset();
}

void PaintTopLevel(HWND top) {
    WindowData* window = Data(top);
    if (!window || !window->invalid)
        return;
    RECT area = *window->invalid;
    window->invalid.reset();
    window->eraseBackground = false;
    if (!IsWindowVisible(top))
        return;
    PaintTree(top, area);
    if (Data(top))
        CurrentDisplay().Present(top, area);
}

void PresentPending() {
    auto pending = std::move(PendingPresents());
    PendingPresents().clear();
    for (const auto& [top, area] : pending)
        if (Data(top) && IsWindowVisible(top))
            CurrentDisplay().Present(top, area);
}

namespace {

HFONT CreateFontOfHeight(const std::string& faceName, int pixels) {
    // A negative height asks for the character height.
    return CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       faceName.c_str());
}

// Points at 96 pixels to the inch.
int ClassicHeight(int pointSize) {
    return (pointSize * 96 + 36) / 72;
}

}  // namespace

HFONT CreateDialogFont(const std::string& faceName, int pointSize) {
    // Grown from the whole 96-dpi height, so that at twice the pixels the text is exactly
    // twice as high as on a classic screen.
    return CreateFontOfHeight(faceName, std::max(ScaledPixels(ClassicHeight(pointSize)), 1));
}

SIZE MeasureBaseUnits(const std::string& faceName, int pointSize) {
    // Measured on the 96-dpi font and then scaled, not on the scaled font: hinting and the
    // rounding below do not grow in proportion (an average of 7 pixels becomes 13, a line of
    // 12 becomes 25), and a dialog must keep the layout it was drawn with at any scale.
    HFONT font = CreateFontOfHeight(faceName, ClassicHeight(pointSize));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, kLetters, 52, &extent);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    // The average letter width, rounded up rather than to the nearest pixel as Windows does:
    // the outline faces here run wider than the bitmap face the templates were laid out for,
    // and rounding up keeps the templates' texts inside their controls.
    SIZE classic{std::max<LONG>((extent.cx + 51) / 52, 1), std::max<LONG>(metrics.tmHeight, 1)};
    return {ScaledPixels(classic.cx), ScaledPixels(classic.cy)};
}

}  // namespace aqx

using aqx::Data;

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    aqx::WindowData* window = Data(handle);
    if (!window)
        return FALSE;
    HWND top = aqx::TopLevelOf(handle);
    aqx::WindowData* topData = Data(top);
    RECT area;
    if (rect) {
        area = *rect;
    } else {
        GetClientRect(handle, &area);
    }
    area = aqx::Offset(area, aqx::OriginInTop(handle));
    RECT visible = aqx::VisibleInTop(handle);
    if (!IntersectRect(&area, &area, &visible))
        return TRUE;
    topData->invalid = topData->invalid ? aqx::Union(*topData->invalid, area) : area;
    topData->eraseBackground = topData->eraseBackground || erase;
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT*) {
    aqx::WindowData* top = Data(aqx::TopLevelOf(handle));
    if (top)
        top->invalid.reset();
    return top != nullptr;
}

BOOL UpdateWindow(HWND handle) {
    aqx::PaintTopLevel(aqx::TopLevelOf(handle));
    return IsWindow(handle);
}

BOOL RedrawWindow(HWND handle, const RECT* rect, void*, UINT flags) {
    if (flags & RDW_INVALIDATE)
        InvalidateRect(handle, rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(handle);
    return IsWindow(handle);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!Data(window) || !paint)
        return nullptr;
    RECT clip;
    if (aqx::g_painting.window == window) {
        clip = aqx::g_painting.clip;
    } else {
        GetClientRect(window, &clip);
    }
    paint->hdc = aqx::SurfaceDC(window, clip);
    paint->rcPaint = clip;
    paint->fErase =
        paint->hdc && !SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc)
        return FALSE;
    DeleteDC(paint->hdc);
    // Painting outside a cycle (a direct WM_PAINT) shows at once.
    if (aqx::g_painting.window != window && Data(window)) {
        HWND top = aqx::TopLevelOf(window);
        aqx::CurrentDisplay().Present(top, aqx::Offset(paint->rcPaint, aqx::OriginInTop(window)));
    }
    return TRUE;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    aqx::WindowData* window = Data(handle);
    if (!window)
        return 0;
    switch (message) {
        case WM_SETTEXT:
            window->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            if (aqx::IsTopLevel(*window)) {
                aqx::CurrentDisplay().WindowChanged(handle);
            } else {
                InvalidateRect(handle, nullptr, TRUE);
            }
            return TRUE;
        case WM_GETTEXT: {
            if (wParam == 0 || !lParam)
                return 0;
            std::size_t copied = std::min<std::size_t>(window->text.size(), wParam - 1);
            std::copy_n(window->text.data(), copied, reinterpret_cast<char*>(lParam));
            reinterpret_cast<char*>(lParam)[copied] = '\0';
            return static_cast<LRESULT>(copied);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageA(handle, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(handle, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(handle, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(handle, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND: {
            HBRUSH brush = aqx::BackgroundBrush(window->classBackground);
            if (!brush)
                return 0;
            RECT client;
            GetClientRect(handle, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(handle, &paint);
            EndPaint(handle, &paint);
            return 0;
        }
        case WM_SETICON: {
            HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
            HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            if (aqx::IsTopLevel(*window))
                aqx::CurrentDisplay().WindowChanged(handle);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->bigIcon
                                                                : window->smallIcon);
        case WM_SETFONT:
            window->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(static_cast<std::uintptr_t>(lParam)))
                InvalidateRect(handle, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(window->font);
        case WM_SETCURSOR:
            if (window->classCursor) {
                SetCursor(window->classCursor);
                return TRUE;
            }
            if (window->parent)
                return SendMessageA(window->parent, message, wParam, lParam);
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        case WM_MOUSEWHEEL:
            // Unwanted wheel turns travel up to a parent that may scroll.
            return window->parent ? SendMessageA(window->parent, message, wParam, lParam) : 0;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(window->bigIcon);
        default:
            return 0;
    }
}
