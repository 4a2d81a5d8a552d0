// The classic frame and caption of a top-level window, for the displays that have no window
// manager to draw them (the headless one always, the X11 one when none runs), and where a
// point of that frame lies. Drawing and hit testing share one layout, so a click on the
// close box lands where the box is drawn.
#include "platform/gfx/resource.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/window_internal.h"

namespace aqx {
namespace {

constexpr int kButtonWidth = 16;

// Where the parts of the non-client area lie, relative to the window's top-left corner.
struct FrameLayout {
    RECT outer{};
    RECT insets{};
    bool captioned = false;
    RECT caption{};
    bool closeBox = false;
    RECT close{};
    bool sizeBoxes = false;
    RECT minimize{}, maximize{};
};

FrameLayout LayOut(const WindowData& data) {
    FrameLayout layout;
    layout.outer = {0, 0, data.rect.right - data.rect.left, data.rect.bottom - data.rect.top};
    layout.insets = NonClientInsets(data.style, data.exStyle);
    layout.captioned = (data.style & WS_CAPTION) == WS_CAPTION;
    if (!layout.captioned)
        return layout;
    int frame = layout.insets.left;
    layout.caption = {frame, frame, layout.outer.right - frame, layout.insets.top - 1};
    const RECT& caption = layout.caption;
    int right = caption.right - 2;
    if (data.style & WS_SYSMENU) {
        layout.closeBox = true;
        layout.close = {right - kButtonWidth, caption.top + 2, right, caption.top + 16};
        right -= kButtonWidth + 2;
        if (data.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
            layout.sizeBoxes = true;
            layout.maximize = {right - kButtonWidth, caption.top + 2, right, caption.top + 16};
            layout.minimize = {right - 2 * kButtonWidth, caption.top + 2, right - kButtonWidth,
                               caption.top + 16};
        }
    }
    return layout;
}

void DrawCaptionButton(HDC dc, RECT box, char glyph) {
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    int cx = (box.left + box.right) / 2 - 1, cy = (box.top + box.bottom) / 2;
    COLORREF black = GetSysColor(COLOR_BTNTEXT);
    if (glyph == 'x') {
        for (int i = -3; i <= 3; ++i) {
            SetPixel(dc, cx + i, cy + i, black);
            SetPixel(dc, cx + i + 1, cy + i, black);
            SetPixel(dc, cx - i, cy + i, black);
            SetPixel(dc, cx - i + 1, cy + i, black);
        }
    } else if (glyph == '_') {
        RECT bar{cx - 3, cy + 2, cx + 3, cy + 4};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNTEXT));
    } else {
        RECT frame{cx - 4, cy - 4, cx + 5, cy + 4};
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNTEXT));
        RECT top{cx - 4, cy - 3, cx + 5, cy - 2};
        FillRect(dc, &top, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

RECT Shifted(RECT rect, POINT by) {
    OffsetRect(&rect, by.x, by.y);
    return rect;
}

bool Contains(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

void DrawWindowFrame(HDC dc, HWND window, POINT at) {
    WindowData* data = Data(window);
    if (!data)
        return;
    FrameLayout layout = LayOut(*data);
    if (layout.insets.left == 0 && layout.insets.top == 0)
        return;
    RECT outer = Shifted(layout.outer, at);
    FillRect(dc, &outer, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = outer;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    if (!layout.captioned)
        return;
    RECT caption = Shifted(layout.caption, at);
    bool active = GetActiveWindow() == window;
    FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    int left = caption.left + 2;
    if (HICON icon = data->smallIcon ? data->smallIcon : data->bigIcon) {
        DrawIconEx(dc, left, caption.top + 1, icon, 16, 16, 0, nullptr, DI_NORMAL);
        left += 18;
    }
    int right = caption.right - 2;
    if (layout.closeBox) {
        DrawCaptionButton(dc, Shifted(layout.close, at), 'x');
        right = at.x + layout.close.left - 2;
    }
    if (layout.sizeBoxes) {
        DrawCaptionButton(dc, Shifted(layout.maximize, at), 'o');
        DrawCaptionButton(dc, Shifted(layout.minimize, at), '_');
        right = at.x + layout.minimize.left - 2;
    }
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY,
                             FF_SWISS, "MS Sans Serif");
    HGDIOBJ previous = SelectObject(dc, font);
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF color =
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text{left, caption.top, right, caption.bottom};
    DrawTextA(dc, data->text.c_str(), static_cast<int>(data->text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, color);
    SetBkMode(dc, mode);
    SelectObject(dc, previous);
    DeleteObject(font);
}

FrameArea FrameAreaAt(HWND window, POINT point) {
    WindowData* data = Data(window);
    if (!data)
        return FrameArea::outside;
    FrameLayout layout = LayOut(*data);
    if (!Contains(layout.outer, point))
        return FrameArea::outside;
    RECT client{layout.insets.left, layout.insets.top, layout.outer.right - layout.insets.right,
                layout.outer.bottom - layout.insets.bottom};
    if (Contains(client, point))
        return FrameArea::client;
    if (layout.closeBox && Contains(layout.close, point))
        return FrameArea::closeBox;
    if (layout.sizeBoxes && (Contains(layout.minimize, point) || Contains(layout.maximize, point)))
        return FrameArea::border;
    if (layout.captioned && Contains(layout.caption, point))
        return FrameArea::caption;
    return FrameArea::border;
}

}  // namespace aqx
