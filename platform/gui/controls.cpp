// The built-in window classes and what the controls share.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gfx/resource.h"
#include "platform/gui/control_common.h"
#include "platform/gui/dialog.h"
#include "platform/gui/display.h"

namespace aqx {

// Each entry gives the class name, window procedure, background brush and cursor. Only the dialog
// class gets a background, given in the COLOR_ index + 1 form that class brushes accept. EDIT is
// the one class given the I-beam cursor.
std::vector<BuiltInClass> BuiltInClasses() {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    auto face = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    return {
        {"STATIC", StaticProc, nullptr, arrow},
        {"BUTTON", ButtonProc, nullptr, arrow},
        {"EDIT", EditProc, nullptr, beam},
        {"LISTBOX", ListBoxProc, nullptr, arrow},
        {"msctls_progress32", ProgressProc, nullptr, arrow},
        {"#32770", DefDlgProcA, face, arrow},
    };
}

HFONT ControlFont(HWND control) {
    WindowData* window = Data(control);
    if (window && window->font)
        return window->font;
    // The stock font has the 96-dpi size; on a scaled display one of the same face grown with
    // it stands in, made once and kept for the process as the stock one is.
    double scale = CurrentDisplay().Scale();
    if (scale == 1.0)
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Holds one font per distinct scale, created on first use and never deleted. The negative
    // height asks for character height rather than cell height, so at scale 1.5 the font is 17
    // pixels tall, because lround(16.5) rounds away from zero.
    static std::map<double, HFONT> scaled;
    HFONT& font = scaled[scale];
    if (!font)
        font = CreateFontA(-static_cast<int>(std::lround(11 * scale)), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                           ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_SWISS, "MS Shell Dlg");
    return font;
}

// The control id goes in the low word and the notification code in the high word of wParam. A
// control with no recorded parent notifies no one.
void NotifyParent(HWND control, WORD code) {
    WindowData* window = Data(control);
    if (window && window->parent)
        SendMessageA(window->parent, WM_COMMAND, MAKEWPARAM(window->id, code),
                     reinterpret_cast<LPARAM>(control));
}

// Selects the control's font and draws with a transparent background. Afterwards it puts back the
// previous font, mode and colour, so the caller's DC is left unchanged. The return value is
// DrawTextA's height for the main draw.
int DrawControlText(HDC dc, HWND control, const std::string& text, RECT* rect, UINT format,
                    bool enabled) {
    HGDIOBJ previousFont = SelectObject(dc, ControlFont(control));
    int previousMode = SetBkMode(dc, TRANSPARENT);
    COLORREF previousColor;
    int height;
    if (enabled) {
        previousColor = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        height = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), rect, format);
    } else {
        // Disabled text is embossed: a highlight one pixel down and right, grey on top.
        RECT shifted = *rect;
        OffsetRect(&shifted, 1, 1);
        previousColor = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        height = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), rect, format);
    }
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
    return height;
}

namespace {

// The arrow's rows grow by whole pixels with the scale, so it stays crisp.
void DrawScrollArrow(HDC dc, RECT box, bool up) {
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int unit = WholeScale(CurrentDisplay().Scale());
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // Draws four rows, each one unit tall, where row r spans 2r+1 units around cx. Pointing up,
    // row 0 (the one-unit tip) sits at cy-2u and the widest row at cy+u. Pointing down, the order
    // flips, with row 0 at cy+u.
    for (int row = 0; row < 4; ++row) {
        int y = up ? cy + (row - 2) * unit : cy + (1 - row) * unit;
        RECT line{cx - row * unit, y, cx + (row + 1) * unit, y + unit};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

}  // namespace

int ScrollBarWidth() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

// The bar runs down the right edge, inset 2 pixels from the top, right and bottom of the client
// area.
RECT ScrollBarOf(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    return {client.right - 2 - ScrollBarWidth(), client.top + 2, client.right - 2,
            client.bottom - 2};
}

// The track is the bar minus its two arrow squares. The thumb's height is visible/count of the
// track, at least 8 pixels, and it slides linearly as first goes from 0 to Max(). With a track of
// 100, count 50, visible 10 and Max() 40, the thumb is 20 pixels; at first 20 its top is 80 * 20 /
// 40 = 40 pixels below the up arrow. An empty rectangle comes back when nothing scrolls or the
// track is 8 pixels or less.
RECT ScrollThumb(const RECT& bar, const ScrollPosition& position) {
    int track = bar.bottom - bar.top - 2 * ScrollBarWidth();
    int maxFirst = position.Max();
    if (maxFirst == 0 || track <= 8)
        return {0, 0, 0, 0};
    int thumb = std::max(track * position.visible / std::max(position.count, 1), 8);
    int first = std::clamp(position.first, 0, maxFirst);
    int top = bar.top + ScrollBarWidth() + (track - thumb) * first / maxFirst;
    return {bar.left, top, bar.right, top + thumb};
}

void DrawScrollBar(HDC dc, const RECT& bar, const ScrollPosition& position) {
    // The grey is not a system colour brush, so it is created for each paint and deleted right
    // after use.
    HBRUSH track = CreateSolidBrush(RGB(0xE0, 0xE0, 0xE0));
    FillRect(dc, &bar, track);
    DeleteObject(track);
    DrawScrollArrow(dc, {bar.left, bar.top, bar.right, bar.top + ScrollBarWidth()}, true);
    DrawScrollArrow(dc, {bar.left, bar.bottom - ScrollBarWidth(), bar.right, bar.bottom}, false);
    RECT thumb = ScrollThumb(bar, position);
    // An empty thumb means there is nothing to scroll, so only the track and arrows are drawn.
    if (thumb.bottom > thumb.top) {
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

namespace {

enum class ScrollHit { none, lineUp, lineDown, pageUp, pageDown, thumb };

// The arrow squares are tested first, so they win at both ends. Between them, a click above the
// thumb pages up and one below pages down. Without a thumb, the track does nothing.
ScrollHit HitScrollBar(const RECT& bar, const ScrollPosition& position, POINT point) {
    if (!PtInRect(&bar, point))
        return ScrollHit::none;
    if (point.y < bar.top + ScrollBarWidth())
        return ScrollHit::lineUp;
    if (point.y >= bar.bottom - ScrollBarWidth())
        return ScrollHit::lineDown;
    RECT thumb = ScrollThumb(bar, position);
    if (thumb.bottom > thumb.top && point.y >= thumb.top && point.y < thumb.bottom)
        return ScrollHit::thumb;
    if (thumb.bottom <= thumb.top)
        return ScrollHit::none;
    return point.y < thumb.top ? ScrollHit::pageUp : ScrollHit::pageDown;
}

}  // namespace

// Returns the wanted first line, unclamped, for arrow and page clicks. A page is the visible count
// minus one, at least 1, so one line stays in view. A thumb press instead starts a drag, remembers
// how far down the thumb it was caught, and returns nothing.
std::optional<int> PressScrollBar(const RECT& bar, const ScrollPosition& position, POINT point,
                                  ThumbDrag& drag) {
    int page = std::max(position.visible - 1, 1);
    switch (HitScrollBar(bar, position, point)) {
        case ScrollHit::none:
            return std::nullopt;
        case ScrollHit::lineUp:
            return position.first - 1;
        case ScrollHit::lineDown:
            return position.first + 1;
        case ScrollHit::pageUp:
            return position.first - page;
        case ScrollHit::pageDown:
            return position.first + page;
        case ScrollHit::thumb:
            drag.active = true;
            drag.grab = point.y - ScrollThumb(bar, position).top;
            return std::nullopt;
    }
    return std::nullopt;
}

// Here track is the thumb's free travel. Subtracting grab keeps the pointer at the same spot on
// the thumb, and adding track / 2 rounds to the nearest line. With track 80, Max() 40 and offset
// 41, the result is (1640 + 40) / 80 = 21. The result is clamped to 0..Max().
int DraggedFirstLine(const RECT& bar, const ScrollPosition& position, const ThumbDrag& drag,
                     int y) {
    RECT thumb = ScrollThumb(bar, position);
    int track = bar.bottom - bar.top - 2 * ScrollBarWidth() - (thumb.bottom - thumb.top);
    if (track <= 0)
        return position.first;
    int offset = y - drag.grab - (bar.top + ScrollBarWidth());
    return std::clamp((offset * position.Max() + track / 2) / track, 0, position.Max());
}

}  // namespace aqx

namespace aqx {

// LoadCursorA with a null instance returns the shared system cursor, so comparing handles
// identifies it. Any other handle, or null, counts as the arrow.
CursorShape ShapeOfCursor(HCURSOR cursor) {
    if (cursor && cursor == LoadCursorA(nullptr, IDC_WAIT))
        return CursorShape::wait;
    if (cursor && cursor == LoadCursorA(nullptr, IDC_HAND))
        return CursorShape::hand;
    if (cursor && cursor == LoadCursorA(nullptr, IDC_IBEAM))
        return CursorShape::ibeam;
    return CursorShape::arrow;
}

}  // namespace aqx
