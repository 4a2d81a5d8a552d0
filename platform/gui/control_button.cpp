// Buttons: push, default push, check box, radio button, group box and owner-drawn.
// A click is a press and a release inside the button (mouse), or Space down and up.
#include <algorithm>

#include "platform/gui/control_common.h"
#include "platform/gui/dialog.h"

namespace aqx {
namespace {

// Per-window state reached through ControlData<Button>. check holds a BST_ value. mouseDown stays
// set while the mouse is held, even outside the button; pushed follows whether the pointer is
// inside.
struct Button : ControlState {
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;     // drawn pressed
    bool mouseDown = false;  // the left button went down on it and is held
    bool spaceDown = false;
};

// The style is read on every call, so a BM_SETSTYLE change takes effect at once.
DWORD Type(HWND button) {
    return static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK;
}
bool IsCheckBox(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void DrawOwnerDrawn(HDC dc, HWND button, const RECT& rect, const Button& state, bool focused,
                    UINT action);

// An owner-drawn button hears of a press, a release or a focus change at once, as a
// partial draw (ODA_SELECT, ODA_FOCUS); the others simply repaint.
void Redraw(HWND button, UINT action) {
    // Other types are only invalidated without erasing, since Paint fills every pixel itself.
    if (Type(button) != BS_OWNERDRAW) {
        InvalidateRect(button, nullptr, FALSE);
        return;
    }
    // An owner-drawn button is drawn at once through a window DC instead of waiting for WM_PAINT.
    HDC dc = GetDC(button);
    if (!dc)
        return;
    RECT rect;
    GetClientRect(button, &rect);
    DrawOwnerDrawn(dc, button, rect, ControlData<Button>(button), GetFocus() == button, action);
    ReleaseDC(button, dc);
}

void SetPushed(HWND button, bool pushed) {
    Button& state = ControlData<Button>(button);
    // An unchanged state draws nothing, so mouse moves that stay inside do not repeat ODA_SELECT.
    if (state.pushed == pushed)
        return;
    state.pushed = pushed;
    Redraw(button, ODA_SELECT);
}

// An automatic radio button unchecks the other automatic ones of its group.
void CheckRadioInGroup(HWND button) {
    // The group is taken from the parent's child order. The walk goes back to the nearest sibling
    // with WS_GROUP (or the first child), then forward until the next WS_GROUP. With children
    // A(WS_GROUP) B C D(WS_GROUP), clicking C unchecks A and B and stops at D.
    HWND parent = GetParent(button);
    WindowData* parentData = Data(parent);
    if (!parentData)
        return;
    const auto& siblings = parentData->children;
    auto at = std::find(siblings.begin(), siblings.end(), button);
    auto first = at;
    while (first != siblings.begin() && !(GetWindowLongA(*first, GWL_STYLE) & WS_GROUP))
        --first;
    for (auto it = first; it != siblings.end(); ++it) {
        if (it != first && (GetWindowLongA(*it, GWL_STYLE) & WS_GROUP))
            break;
        // Only automatic radio buttons are unchecked; manual ones keep their state.
        if (*it != button && Type(*it) == BS_AUTORADIOBUTTON)
            SendMessageA(*it, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    // The clicked button is checked last, through BM_SETCHECK, so it repaints.
    SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
}

// The check changes before BN_CLICKED, so a parent that asks BM_GETCHECK sees the new state.
// BS_AUTO3STATE cycles 0, 1, 2, 0 (unchecked, checked, indeterminate). BS_AUTOCHECKBOX goes from
// indeterminate to checked.
void Click(HWND button) {
    DWORD type = Type(button);
    Button& state = ControlData<Button>(button);
    if (type == BS_AUTOCHECKBOX)
        SendMessageA(button, BM_SETCHECK, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                     0);
    if (type == BS_AUTO3STATE)
        SendMessageA(button, BM_SETCHECK, (state.check + 1) % 3, 0);
    if (type == BS_AUTORADIOBUTTON)
        CheckRadioInGroup(button);
    NotifyParent(button, BN_CLICKED);
}

// Where a caption's letters lie within its line: the rows [top, bottom) below the line's
// top. No text metric says it (the internal leading and the descent are only room for
// accents and descenders), so the caption is drawn once into a scratch bitmap and looked at.
struct CaptionBox {
    // lineHeight and width come from DT_CALCRECT; top and bottom are the first inked row and one
    // past the last inked row.
    int lineHeight = 0;
    int width = 0;
    int top = 0;
    int bottom = 0;  // 0 when nothing shows
};

CaptionBox MeasureCaption(HWND button, const std::string& caption) {
    CaptionBox box;
    // A memory DC with the control's font, so the measurement matches what the button draws.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previousFont = SelectObject(dc, ControlFont(button));
    RECT measure{0, 0, 0, 0};
    // DT_CALCRECT grows the zero rect's right and bottom to the text's extent.
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &measure,
              DT_SINGLELINE | DT_CALCRECT);
    box.width = measure.right;
    box.lineHeight = measure.bottom;
    // An empty caption gives width 0, so no bitmap is made and the box stays all zero.
    if (box.width > 0 && box.lineHeight > 0) {
        HBITMAP scratch = CreateCompatibleBitmap(dc, box.width, box.lineHeight);
        HGDIOBJ previousBitmap = SelectObject(dc, scratch);
        // The caption is drawn in black on white with a transparent background, so any non-white
        // pixel counts as ink, including pixels the font smooths.
        PatBlt(dc, 0, 0, box.width, box.lineHeight, WHITENESS);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &measure, DT_SINGLELINE);
        // top starts at lineHeight to mean none found. Each row stops at its first inked pixel.
        // Ink in rows 3 to 10 of 13 gives top 3, bottom 11.
        box.top = box.lineHeight;
        for (int y = 0; y < box.lineHeight; ++y) {
            for (int x = 0; x < box.width; ++x) {
                if (GetPixel(dc, x, y) != RGB(0xFF, 0xFF, 0xFF)) {
                    box.top = std::min(box.top, y);
                    box.bottom = y + 1;
                    break;
                }
            }
        }
        // A caption that leaves no ink, such as one of spaces, gives top 0 and bottom 0.
        if (box.bottom == 0)
            box.top = 0;
        SelectObject(dc, previousBitmap);
        DeleteObject(scratch);
    }
    SelectObject(dc, previousFont);
    DeleteDC(dc);
    return box;
}

// The caption's line in area: centred as its line, unless that leaves no row between the
// letters and the edge of area for the focus rectangle; then the letters themselves are
// centred, which a 12-unit button needs.
RECT CaptionLine(const RECT& area, const CaptionBox& box) {
    // Example: area 0..10, lineHeight 16, ink rows 2..12. Centring the line gives top -3, so the
    // letters start at row -1, above area, and roomy is false. Centring the letters gives 0 + (10
    // - 10) / 2 - 2 = -2, so they fill rows 0 to 10.
    LONG top = area.top + (area.bottom - area.top - box.lineHeight) / 2;
    bool roomy = top + box.top > area.top && top + box.bottom < area.bottom;
    // box.bottom > box.top skips re-centring when nothing inks.
    if (box.bottom > box.top && !roomy)
        top = area.top + (area.bottom - area.top - (box.bottom - box.top)) / 2 - box.top;
    return {area.left, top, area.right, top + box.lineHeight};
}

// The dotted focus rectangle: a pixel inside the bevel (inner), each edge stepping out past
// the caption's letters where it would cross them, but never onto the bevel.
RECT PushButtonFocusRect(const RECT& inner, const RECT& line, const CaptionBox& box) {
    // The rectangle starts one pixel inside inner. A side moves only when it meets or crosses the
    // letters, and then goes one pixel past them, but no further out than inner.
    RECT focus = inner;
    InflateRect(&focus, -1, -1);
    if (box.bottom <= box.top)
        return focus;
    // The letters' horizontal span is taken as their width centred in the line, as the DT_CENTER
    // draw places them.
    LONG left = line.left + (line.right - line.left - box.width) / 2;
    RECT letters{left, line.top + box.top, left + box.width, line.top + box.bottom};
    // focus.top 4 with letters from row 3 becomes max(inner.top, 2).
    if (focus.top >= letters.top)
        focus.top = std::max(inner.top, letters.top - 1);
    if (focus.bottom <= letters.bottom)
        focus.bottom = std::min(inner.bottom, letters.bottom + 1);
    if (focus.left >= letters.left)
        focus.left = std::max(inner.left, letters.left - 1);
    if (focus.right <= letters.right)
        focus.right = std::min(inner.right, letters.right + 1);
    return focus;
}

void DrawPushButton(HDC dc, HWND button, RECT rect, const Button& state, bool isDefault,
                    bool focused) {
    // The caption stays put whether or not the default frame is drawn around the bevel.
    RECT text = rect;
    // The caption's area comes from the full rect, before the frames below shrink rect, so it does
    // not move with the default frame.
    InflateRect(&text, -3, -3);
    // A pressed caption shifts one pixel right and down.
    if (state.pushed)
        OffsetRect(&text, 1, 1);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    // The dark frame for a default or focused button takes one pixel. A pressed button then gets a
    // one-pixel shadow frame instead of the two-pixel raised bevel. Either way rect ends as the
    // area inside the bevel, which the focus rectangle uses.
    if (isDefault || focused) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DDKSHADOW));
        InflateRect(&rect, -1, -1);
    }
    if (state.pushed) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&rect, -1, -1);
    } else {
        DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT | BF_ADJUST);
    }
    std::string caption = GetWindowTextString(button);
    CaptionBox box = MeasureCaption(button, caption);
    // The line may reach into the bevel by its empty leading; the letters stay inside.
    RECT line = CaptionLine(text, box);
    // A copy is drawn so that line stays what the focus rectangle is measured against.
    RECT drawn = line;
    DrawControlText(dc, button, caption, &drawn, DT_CENTER | DT_SINGLELINE,
                    IsWindowEnabled(button));
    if (focused) {
        RECT focus = PushButtonFocusRect(rect, line, box);
        DrawFocusRect(dc, &focus);
    }
}

void DrawCheckMark(HDC dc, const RECT& box, WPARAM check) {
    if (check == BST_UNCHECKED)
        return;
    COLORREF color =
        check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT);
    // The classic tick: seven columns, three pixels tall, falling then rising.
    static const int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
    // The tick covers columns 3 to 9 and rows 3 to 9 of the 13-pixel box, inside its two-pixel
    // sunken edge.
    for (int column = 0; column < 7; ++column)
        for (int row = 0; row < 3; ++row)
            SetPixel(dc, box.left + 3 + column, box.top + 3 + kRise[column] + row, color);
}

void DrawRadioMark(HDC dc, const RECT& box, bool checked, bool enabled) {
    // A 12 x 12 circle drawn from its rows: outer shadow above, light below, white inside.
    static const char* const kRows[12] = {
        "....ssss....", "..ssddddss..", ".sdwwwwwwdh.", ".sdwwwwwwwh.",
        "sdwwwwwwwwwh", "sdwwwwwwwwwh", "sdwwwwwwwwwh", "sdwwwwwwwwwh",
        ".swwwwwwwwh.", ".shwwwwwwhh.", "..hhhhhhhh..", "....hhhh....",
    };
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            char code = kRows[y][x];
            COLORREF color;
            switch (code) {
                case 's':
                    color = GetSysColor(COLOR_BTNSHADOW);
                    break;
                case 'd':
                    color = GetSysColor(COLOR_3DDKSHADOW);
                    break;
                case 'h':
                    color = GetSysColor(COLOR_BTNHIGHLIGHT);
                    break;
                case 'w':
                    color = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
                    break;
                default:
                    // continue goes on to the next pixel, so '.' pixels keep the face colour that
                    // DrawCheckOrRadio filled in.
                    continue;
            }
            SetPixel(dc, box.left + x, box.top + y, color);
        }
    }
    if (!checked)
        return;
    // The dot is a 4 x 4 square at rows and columns 4 to 7 with its four corners left out: 12
    // pixels.
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            if (!((y == 4 || y == 7) && (x == 4 || x == 7)))
                SetPixel(dc, box.left + x, box.top + y, GetSysColor(COLOR_WINDOWTEXT));
}

void DrawCheckOrRadio(HDC dc, HWND button, RECT rect, const Button& state, DWORD type,
                      bool focused) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    // The mark is 12 pixels for a radio button and 13 for a check box, centred vertically at the
    // left edge. The caption starts 4 pixels after it.
    int size = IsRadio(type) ? 12 : 13;
    RECT box{rect.left, rect.top + (rect.bottom - rect.top - size) / 2, 0, 0};
    box.right = box.left + size;
    box.bottom = box.top + size;
    bool enabled = IsWindowEnabled(button);
    if (IsRadio(type)) {
        DrawRadioMark(dc, box, state.check == BST_CHECKED, enabled && !state.pushed);
    } else {
        RECT inner = box;
        // The inside is filled first (face colour when disabled or pressed), then the sunken edge
        // covers the box's outer two pixels.
        FillRect(dc, &inner,
                 GetSysColorBrush(enabled && !state.pushed ? COLOR_WINDOW : COLOR_BTNFACE));
        DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT);
        DrawCheckMark(dc, box, state.check);
    }
    RECT text{box.right + 4, rect.top, rect.right, rect.bottom};
    std::string caption = GetWindowTextString(button);
    DrawControlText(dc, button, caption, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
    if (focused && !caption.empty()) {
        // The caption is measured with the control's font, and the focus rectangle is put one
        // pixel outside the text, centred as DT_VCENTER centres it.
        RECT measure = text;
        HGDIOBJ previous = SelectObject(dc, ControlFont(button));
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &measure,
                  DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        SelectObject(dc, previous);
        int height = measure.bottom - measure.top;
        RECT focus{text.left - 1, text.top + (text.bottom - text.top - height) / 2 - 1,
                   measure.right + 1, 0};
        focus.bottom = focus.top + height + 2;
        DrawFocusRect(dc, &focus);
    }
}

void DrawGroupBox(HDC dc, HWND button, RECT rect) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    std::string caption = GetWindowTextString(button);
    HGDIOBJ previous = SelectObject(dc, ControlFont(button));
    TEXTMETRICA metrics{};
    // The metrics are read with the control's font, and the previous font is put back at once.
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    RECT frame = rect;
    // The etched frame's top moves down half a text height, so its line runs through the caption's
    // middle.
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (caption.empty())
        return;
    RECT text{rect.left + 8, rect.top, rect.right - 8, rect.top + metrics.tmHeight};
    RECT measure = text;
    previous = SelectObject(dc, ControlFont(button));
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &measure,
              DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, previous);
    // Two pixels of face colour on each side of the caption break the frame's line. The gap ends
    // at text.right for a long caption.
    RECT gap{text.left - 2, text.top, std::min(measure.right + 2, text.right), text.bottom};
    FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    DrawControlText(dc, button, caption, &text, DT_LEFT | DT_SINGLELINE, IsWindowEnabled(button));
}

void DrawOwnerDrawn(HDC dc, HWND button, const RECT& rect, const Button& state, bool focused,
                    UINT action) {
    // The structure is sent to the parent with the control id as wParam; the pointer is valid only
    // during the send.
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    item.itemAction = action;
    item.itemState = (state.pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
    item.hwndItem = button;
    item.hDC = dc;
    item.rcItem = rect;
    SendMessageA(GetParent(button), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND button) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(button, &paint);
    if (dc) {
        RECT rect;
        GetClientRect(button, &rect);
        const Button& state = ControlData<Button>(button);
        DWORD type = Type(button);
        bool focused = GetFocus() == button;
        if (type == BS_OWNERDRAW) {
            DrawOwnerDrawn(dc, button, rect, state, focused, ODA_DRAWENTIRE);
        } else if (type == BS_GROUPBOX) {
            DrawGroupBox(dc, button, rect);
        } else if (IsCheckBox(type) || IsRadio(type)) {
            DrawCheckOrRadio(dc, button, rect, state, type, focused);
        } else {
            DrawPushButton(dc, button, rect, state, type == BS_DEFPUSHBUTTON, focused);
        }
    }
    // EndPaint is called even when BeginPaint gave no DC.
    EndPaint(button, &paint);
}

bool Inside(HWND button, LPARAM where) {
    RECT rect;
    GetClientRect(button, &rect);
    // GET_X_LPARAM keeps the sign, so under capture a point left of or above the button is
    // negative and outside.
    POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    return PtInRect(&rect, point);
}

}  // namespace

LRESULT ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    Button& state = ControlData<Button>(button);
    DWORD type = Type(button);
    switch (message) {
        case WM_PAINT:
            Paint(button);
            return 0;
        case WM_ERASEBKGND:
            // Returning 1 skips erasing, since every painter fills its whole rect.
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A double click counts as another press; a group box ignores the mouse.
            if (type == BS_GROUPBOX)
                return 0;
            if (GetFocus() != button)
                SetFocus(button);
            // With capture, the release still comes here when the pointer has left the button.
            SetCapture(button);
            state.mouseDown = true;
            SetPushed(button, true);
            return 0;
        case WM_MOUSEMOVE:
            // Leaving the button while holding un-presses it, and coming back presses it again.
            if (state.mouseDown && GetCapture() == button)
                SetPushed(button, Inside(button, lParam));
            return 0;
        case WM_LBUTTONUP: {
            if (!state.mouseDown)
                return 0;
            // A click needs the release to come while pressed and inside.
            bool click = state.pushed && Inside(button, lParam);
            // mouseDown is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that may follow
            // does nothing. Click runs with the button drawn up.
            state.mouseDown = false;
            SetPushed(button, false);
            if (GetCapture() == button)
                ReleaseCapture();
            if (click)
                Click(button);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Capture taken away elsewhere cancels the press without a click.
            if (state.mouseDown) {
                state.mouseDown = false;
                SetPushed(button, false);
            }
            return 0;
        case WM_KEYDOWN:
            // Key repeat sends more WM_KEYDOWN messages; SetPushed ignores them once pushed.
            if (wParam == VK_SPACE && type != BS_GROUPBOX) {
                state.spaceDown = true;
                SetPushed(button, true);
            }
            return 0;
        case WM_KEYUP:
            // Only a Space that went down here clicks; one pressed elsewhere and released here
            // does nothing.
            if (wParam == VK_SPACE && state.spaceDown) {
                state.spaceDown = false;
                SetPushed(button, false);
                Click(button);
            }
            return 0;
        case WM_CHAR:
            // Characters are consumed here, not passed to DefWindowProcA.
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Losing focus with Space held cancels the press without a click.
            if (message == WM_KILLFOCUS && state.spaceDown) {
                state.spaceDown = false;
                SetPushed(button, false);
            }
            Redraw(button, ODA_FOCUS);
            if (message == WM_SETFOCUS)
                NoteDialogFocus(button);
            return 0;
        case WM_ENABLE:
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            if (type == BS_GROUPBOX)
                return DLGC_STATIC;
            if (IsRadio(type))
                return DLGC_RADIOBUTTON | DLGC_BUTTON;
            if (type == BS_DEFPUSHBUTTON)
                return DLGC_DEFPUSHBUTTON | DLGC_BUTTON;
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW)
                return DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON;
            return DLGC_BUTTON;
        case BM_GETCHECK:
            return static_cast<LRESULT>(state.check);
        case BM_SETCHECK:
            // Any value is stored as it comes; only a change repaints.
            if (state.check != wParam) {
                state.check = wParam;
                InvalidateRect(button, nullptr, FALSE);
            }
            return 0;
        case BM_GETSTATE:
            // BST_PUSHED and BST_FOCUS are added to the check value in the low bits.
            return static_cast<LRESULT>(state.check) | (state.pushed ? BST_PUSHED : 0) |
                   (GetFocus() == button ? BST_FOCUS : 0);
        case BM_SETSTATE:
            SetPushed(button, wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            DWORD style = static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE));
            // Only the BS_TYPEMASK bits are replaced; the other style bits stay. A nonzero LOWORD
            // of lParam asks for a repaint.
            SetWindowLongA(button, GWL_STYLE,
                           static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
            if (LOWORD(static_cast<std::uintptr_t>(lParam)))
                InvalidateRect(button, nullptr, FALSE);
            return 0;
        }
        case BM_CLICK:
            // BM_CLICK does nothing when the button is disabled or a group box. It shows no press
            // and goes straight to Click.
            if (IsWindowEnabled(button) && type != BS_GROUPBOX)
                Click(button);
            return 0;
        default:
            return DefWindowProcA(button, message, wParam, lParam);
    }
}

}  // namespace aqx
