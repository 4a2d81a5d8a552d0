// The built-in window classes and what the controls share.
#include <cmath>
#include <map>

#include "platform/gfx/resource.h"
#include "platform/gui/control_common.h"
#include "platform/gui/dialog.h"
#include "platform/gui/display.h"

namespace aqx {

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
    static std::map<double, HFONT> scaled;
    HFONT& font = scaled[scale];
    if (!font)
        font = CreateFontA(-static_cast<int>(std::lround(11 * scale)), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                           ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_SWISS, "MS Shell Dlg");
    return font;
}

void NotifyParent(HWND control, WORD code) {
    WindowData* window = Data(control);
    if (window && window->parent)
        SendMessageA(window->parent, WM_COMMAND, MAKEWPARAM(window->id, code),
                     reinterpret_cast<LPARAM>(control));
}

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

}  // namespace aqx

namespace aqx {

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
