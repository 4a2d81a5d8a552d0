// The classic frame and caption of a top-level window, for the displays that have no window
// manager to draw them (the headless one always, the X11 one when none runs), and where a
// point of that frame lies. Drawing and hit testing share one layout, so a click on the
// close box lands where the box is drawn.
#include "platform/gfx/resource.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/display.h"
#include "platform/gui/window_internal.h"

namespace aqx {
namespace {

// Where the parts of the non-client area lie, relative to the window's top-left corner: laid
// out for 96 dpi and grown with the display's scale.
struct FrameLayout {
    // The whole window at origin 0,0, sized from data.rect, so every other rectangle here is
    // relative to the window's top-left corner.
    RECT outer{};
    // Per-side frame thickness from the style; top also holds the caption height, so the client
    // area starts at insets.top.
    RECT insets{};
    bool captioned = false;
    RECT caption{};
    bool closeBox = false;
    RECT close{};
    bool sizeBoxes = false;
    RECT minimize{}, maximize{};
};

// Uncaptioned windows get only outer and insets. Caption buttons are placed right to left from the
// caption's right edge, and each flag says whether its rectangle was set.
FrameLayout LayOut(const WindowData& data) {
    FrameLayout layout;
    layout.outer = {0, 0, data.rect.right - data.rect.left, data.rect.bottom - data.rect.top};
    layout.insets = NonClientInsets(data.style, data.exStyle);
    layout.captioned = (data.style & WS_CAPTION) == WS_CAPTION;
    if (!layout.captioned)
        return layout;
    int frame = layout.insets.left;
    // The caption sits inside the left frame thickness on three sides and ends one pixel above the
    // client area.
    layout.caption = {frame, frame, layout.outer.right - frame, layout.insets.top - 1};
    const RECT& caption = layout.caption;
    // At scale 1 with caption right R, the close box spans R-18 to R-2, right becomes R-20,
    // maximise spans R-36 to R-20 and minimise spans R-52 to R-36. Both of those touch, with no
    // gap. Every box runs from caption.top+2 to caption.top+16.
    int button = ScaledPixels(16), gap = ScaledPixels(2);
    int right = caption.right - gap, top = caption.top + gap, bottom = caption.top + button;
    if (data.style & WS_SYSMENU) {
        layout.closeBox = true;
        layout.close = {right - button, top, right, bottom};
        right -= button + gap;
        // Size boxes need the system menu as well, and either style bit alone lays out both of
        // them.
        if (data.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
            layout.sizeBoxes = true;
            layout.maximize = {right - button, top, right, bottom};
            layout.minimize = {right - 2 * button, top, right - button, bottom};
        }
    }
    return layout;
}

// A glyph's pixels become blocks of the whole scale, so they stay crisp.
void DrawCaptionButton(HDC dc, RECT box, char glyph) {
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    // Glyph coordinates are 96-dpi pixels multiplied by the whole scale; cx moves one unit left to
    // centre glyphs that reach one unit further right than left.
    int unit = WholeScale(CurrentDisplay().Scale());
    int cx = (box.left + box.right) / 2 - unit, cy = (box.top + box.bottom) / 2;
    HBRUSH black = GetSysColorBrush(COLOR_BTNTEXT);
    // A block of the glyph, in 96-dpi pixels from the centre.
    auto fill = [&](int left, int top, int right, int bottom) {
        RECT block{cx + left * unit, cy + top * unit, cx + right * unit, cy + bottom * unit};
        FillRect(dc, &block, black);
    };
    if (glyph == 'x') {
        // Two diagonals of seven 2-wide blocks each, from -3 to 3, crossing at the centre row.
        for (int i = -3; i <= 3; ++i) {
            fill(i, i, i + 2, i + 1);
            fill(-i, i, -i + 2, i + 1);
        }
    } else if (glyph == '_') {
        fill(-3, 2, 3, 4);
    } else {
        // Any other glyph draws the maximise picture: an outline with a thick top bar.
        RECT frame{cx - 4 * unit, cy - 4 * unit, cx + 5 * unit, cy + 4 * unit};
        // FrameRect draws a one-pixel outline, so repeating it unit times while shrinking by one
        // pixel gives an outline one unit thick.
        for (int i = 0; i < unit; ++i) {
            FrameRect(dc, &frame, black);
            InflateRect(&frame, -1, -1);
        }
        fill(-4, -3, 5, -2);
    }
}

RECT Shifted(RECT rect, POINT by) {
    OffsetRect(&rect, by.x, by.y);
    return rect;
}

// Half-open like FillRect: a point on the right or bottom edge is outside.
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
    // A window with no frame insets draws nothing at all.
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
    int icon = ScaledPixels(16), gap = ScaledPixels(2);
    int left = caption.left + gap;
    // The small icon is preferred; the big one is drawn at the same 16-pixel size.
    if (HICON picture = data->smallIcon ? data->smallIcon : data->bigIcon) {
        DrawIconEx(dc, left, caption.top + ScaledPixels(1), picture, icon, icon, 0, nullptr,
                   DI_NORMAL);
        left += icon + gap;
    }
    int right = caption.right - gap;
    if (layout.closeBox) {
        DrawCaptionButton(dc, Shifted(layout.close, at), 'x');
        // Layout rectangles are window-relative, so at.x is added; the title stops one gap before
        // the leftmost button.
        right = at.x + layout.close.left - gap;
    }
    if (layout.sizeBoxes) {
        DrawCaptionButton(dc, Shifted(layout.maximize, at), 'o');
        DrawCaptionButton(dc, Shifted(layout.minimize, at), '_');
        right = at.x + layout.minimize.left - gap;
    }
    // The font is made and deleted on each call; the colour, mode and font are put back in reverse
    // order, leaving dc as it was.
    HFONT font = CreateFontA(-ScaledPixels(11), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0,
                             DEFAULT_QUALITY, FF_SWISS, "MS Sans Serif");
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
    // point must be relative to the window's top-left corner, as the layout is.
    if (!Contains(layout.outer, point))
        return FrameArea::outside;
    RECT client{layout.insets.left, layout.insets.top, layout.outer.right - layout.insets.right,
                layout.outer.bottom - layout.insets.bottom};
    // The client area is tested first, so no frame part ever claims a client point.
    if (Contains(client, point))
        return FrameArea::client;
    if (layout.closeBox && Contains(layout.close, point))
        return FrameArea::closeBox;
    // Minimise and maximise boxes report border, since FrameArea has no value for them.
    if (layout.sizeBoxes && (Contains(layout.minimize, point) || Contains(layout.maximize, point)))
        return FrameArea::border;
    // Buttons are tested before the caption that contains them.
    if (layout.captioned && Contains(layout.caption, point))
        return FrameArea::caption;
    return FrameArea::border;
}

}  // namespace aqx
