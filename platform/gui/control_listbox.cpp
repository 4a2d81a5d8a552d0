// List boxes: one selection, keys, clicks and typed prefixes move it, a double click or
// Enter is left to the parent (LBN_DBLCLK); the list scrolls to keep the selection in view,
// and with WS_VSCROLL shows a scroll bar when it overflows. Unless LBS_NOINTEGRALHEIGHT is
// set, the box shrinks to a whole number of rows, so no row is shown cut.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/control_common.h"
#include "platform/gui/dialog.h"

namespace aqx {
namespace {

// Two clicks on the same item within this many GetTickCount milliseconds make a double click.
constexpr DWORD kDoubleClickMilliseconds = 500;
// Characters typed closer together than this make one prefix; a pause starts a new one.
constexpr DWORD kTypeAheadMilliseconds = 1000;

// selection is -1 when nothing is selected; top is the first row shown. lastClickItem goes back to
// -1 after a double click, so a third quick click starts a new pair.
struct ListBox : ControlState {
    std::vector<std::string> items;
    int selection = -1;
    int top = 0;
    DWORD lastClickTime = 0;
    int lastClickItem = -1;
    std::string typed;  // the prefix typed so far, lower case
    // When the last character arrived. The unsigned subtraction in TypeAhead still works across a
    // tick-count wraparound.
    DWORD lastTypeTime = 0;
    ThumbDrag thumb;
};

DWORD Style(HWND list) {
    return static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE));
}

int ItemHeight(HWND list) {
    // Measured in a memory DC with the control's font; at least 1, so divisions by it are safe.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, ControlFont(list));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return std::max<int>(metrics.tmHeight, 1);
}

int VisibleItems(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    // The 4 pixels are the sunken edge, 2 at top and bottom. With a client height of 100 and rows
    // 16 high, 6 rows fit; a box shorter than one row still counts 1.
    return std::max<int>((client.bottom - client.top - 4) / ItemHeight(list), 1);
}

// The bar shows only while there is something to scroll, as the system's list boxes do.
bool ShowsScrollBar(HWND list) {
    return (Style(list) & WS_VSCROLL) &&
           static_cast<int>(ControlData<ListBox>(list).items.size()) > VisibleItems(list);
}

ScrollPosition PositionOf(HWND list) {
    const ListBox& state = ControlData<ListBox>(list);
    return {state.top, static_cast<int>(state.items.size()), VisibleItems(list)};
}

RECT ItemArea(HWND list) {
    RECT area;
    GetClientRect(list, &area);
    // The same 2-pixel inset as the edge; when the bar shows, the rows stop at its left side.
    InflateRect(&area, -2, -2);
    if (ShowsScrollBar(list))
        area.right = ScrollBarOf(list).left;
    return area;
}

void ScrollTo(HWND list, int top) {
    ListBox& state = ControlData<ListBox>(list);
    // Max keeps the last page full; the repaint happens only when the top row actually changes.
    int clamped = std::clamp(top, 0, PositionOf(list).Max());
    if (clamped == state.top)
        return;
    state.top = clamped;
    InvalidateRect(list, nullptr, FALSE);
}

// Shrinks the box to whole rows (the border and the sunken edge stay as they are).
void FitWholeRows(HWND list) {
    if (Style(list) & LBS_NOINTEGRALHEIGHT)
        return;
    RECT client, window;
    GetClientRect(list, &client);
    GetWindowRect(list, &window);
    int height = client.bottom - client.top;
    // With rows 16 high: a client height of 110 holds 6 rows, so it wants 100, and the window
    // shrinks by 10. A client height of 10 still counts one row, so it wants 20, and the box
    // grows.
    int wanted = VisibleItems(list) * ItemHeight(list) + 4;
    if (wanted == height)
        return;
    // The window height changes by the client-area difference, so the border is kept as it is. The
    // resize comes back as WM_SIZE, where the now-equal height ends the loop.
    SetWindowPos(list, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + wanted - height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Select(HWND list, int index, bool notify) {
    ListBox& state = ControlData<ListBox>(list);
    int count = static_cast<int>(state.items.size());
    // An empty list gives -1. Any other index is clamped into range, so -1 and too-large values
    // select the first and last items.
    index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    if (index >= 0) {
        // An item above the view becomes the top row; one below it becomes the bottom row.
        if (index < state.top)
            state.top = index;
        if (index >= state.top + VisibleItems(list))
            state.top = index - VisibleItems(list) + 1;
    }
    bool changed = index != state.selection;
    state.selection = index;
    InvalidateRect(list, nullptr, FALSE);
    // LBN_SELCHANGE is sent only when the selection actually changed, the caller asked for it, and
    // LBS_NOTIFY is set.
    if (changed && notify && (GetWindowLongA(list, GWL_STYLE) & LBS_NOTIFY))
        NotifyParent(list, LBN_SELCHANGE);
}

void Paint(HWND list) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(list, &paint);
    if (!dc)
        return;
    const ListBox& state = ControlData<ListBox>(list);
    RECT client;
    GetClientRect(list, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    RECT area = ItemArea(list);
    int height = ItemHeight(list);
    HGDIOBJ previousFont = SelectObject(dc, ControlFont(list));
    int previousMode = SetBkMode(dc, TRANSPARENT);
    COLORREF previousColor = GetTextColor(dc);
    for (int i = state.top, y = area.top;
         i < static_cast<int>(state.items.size()) && y < area.bottom; ++i, y += height) {
        // The last row is cut off at the item area's bottom, so it cannot run over the edge.
        RECT row{area.left, y, area.right, std::min<LONG>(y + height, area.bottom)};
        bool selected = i == state.selection;
        if (selected)
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = row;
        text.left += 2;
        const std::string& item = state.items[static_cast<std::size_t>(i)];
        // DT_NOPREFIX shows & as it stands rather than as an underline mark.
        DrawTextA(dc, item.c_str(), static_cast<int>(item.size()), &text,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        // The focus rectangle marks the selected row only while the box has focus.
        if (selected && GetFocus() == list)
            DrawFocusRect(dc, &row);
    }
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
    if (ShowsScrollBar(list))
        DrawScrollBar(dc, ScrollBarOf(list), PositionOf(list));
    // The edge is drawn last, over the client area's border.
    DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
    EndPaint(list, &paint);
}

bool StartsWith(std::string_view item, std::string_view prefix) {
    // The match ignores case through EqualsNoCase.
    return item.size() >= prefix.size() && EqualsNoCase(item.substr(0, prefix.size()), prefix);
}

// The first item from start on (going round) that begins with prefix, or -1.
int FindPrefix(const ListBox& state, const std::string& prefix, int start) {
    int count = static_cast<int>(state.items.size());
    for (int step = 0; step < count; ++step) {
        // The double modulo keeps the index in range for any start: with 5 items, start 6 gives 1,
        // and start -1 gives 4.
        int index = ((start + step) % count + count) % count;
        if (StartsWith(state.items[static_cast<std::size_t>(index)], prefix))
            return index;
    }
    return -1;
}

// Typed characters add up to a prefix while they come quickly, and the selection moves to
// the first item that begins with it. A new prefix looks past the selected item, so the
// same letter typed after a pause steps through the items that begin with it; so does a
// letter repeated quickly when no item begins with the repetition.
void TypeAhead(HWND list, char typed) {
    ListBox& state = ControlData<ListBox>(list);
    if (state.items.empty())
        return;
    DWORD now = GetTickCount();
    // A pause longer than kTypeAheadMilliseconds starts a new prefix.
    if (now - state.lastTypeTime > kTypeAheadMilliseconds)
        state.typed.clear();
    state.lastTypeTime = now;
    state.typed += static_cast<char>(std::tolower(static_cast<unsigned char>(typed)));
    bool fresh = state.typed.size() == 1;
    // Take items "apple", "apricot" and "banana" with "apple" selected. A fresh "a" searches from
    // item 1 and finds "apricot". A quick "p" then searches "ap" from the selection itself, so
    // "apricot" stays.
    int found = FindPrefix(state, state.typed, fresh ? state.selection + 1 : state.selection);
    // A run of one repeated letter with no match falls back to that single letter, searched past
    // the selection. With "apple" selected, a quick "aa" moves on to "apricot".
    if (found < 0 && state.typed.find_first_not_of(state.typed[0]) == std::string::npos)
        found = FindPrefix(state, state.typed.substr(0, 1), state.selection + 1);
    if (found >= 0)
        Select(list, found, true);
}

// A press on the scroll bar: an arrow scrolls a row, the track a page, the thumb is taken.
bool ScrollBarClick(HWND list, POINT point) {
    // Returns false when the bar is hidden, so the press is treated as a click on a row.
    if (!ShowsScrollBar(list))
        return false;
    RECT bar = ScrollBarOf(list);
    if (!PtInRect(&bar, point))
        return false;
    ListBox& state = ControlData<ListBox>(list);
    if (auto first = PressScrollBar(bar, PositionOf(list), point, state.thumb))
        ScrollTo(list, *first);
    if (state.thumb.active)
        SetCapture(list);
    return true;
}

}  // namespace

LRESULT ListBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    ListBox& state = ControlData<ListBox>(list);
    switch (message) {
        case WM_PAINT:
            Paint(list);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(list, nullptr, FALSE);
            if (message == WM_SETFOCUS)
                NoteDialogFocus(list);
            return 0;
        case WM_CREATE:
            // The box fits whole rows as soon as it is created, and again after each font change
            // and resize.
            FitWholeRows(list);
            return DefWindowProcA(list, message, wParam, lParam);
        case WM_SETFONT: {
            // The default handler runs first, so ItemHeight then measures with the new font.
            LRESULT result = DefWindowProcA(list, message, wParam, lParam);
            FitWholeRows(list);
            return result;
        }
        case WM_SIZE:
            FitWholeRows(list);
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != list)
                SetFocus(list);
            if (ScrollBarClick(list, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
                return 0;
            RECT area = ItemArea(list);
            // Integer division turns the y offset into a row below top. Presses past the last item
            // are ignored below.
            int index = state.top + (GET_Y_LPARAM(lParam) - area.top) / ItemHeight(list);
            if (index < 0 || index >= static_cast<int>(state.items.size()))
                return 0;
            DWORD now = GetTickCount();
            bool doubleClick = index == state.lastClickItem &&
                               now - state.lastClickTime <= kDoubleClickMilliseconds;
            // After a double click the record is cleared, so a third click starts a new pair.
            state.lastClickItem = doubleClick ? -1 : index;
            state.lastClickTime = now;
            // The item is selected before LBN_DBLCLK is sent, so the parent reads the item that
            // was double-clicked.
            Select(list, index, true);
            if (doubleClick && (GetWindowLongA(list, GWL_STYLE) & LBS_NOTIFY))
                NotifyParent(list, LBN_DBLCLK);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (state.thumb.active)
                ScrollTo(list, DraggedFirstLine(ScrollBarOf(list), PositionOf(list), state.thumb,
                                                GET_Y_LPARAM(lParam)));
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // Button up and capture loss matter only during a thumb drag; capture is released only
            // on button up, since WM_CAPTURECHANGED means it is already gone.
            if (state.thumb.active) {
                state.thumb.active = false;
                if (message == WM_LBUTTONUP && GetCapture() == list)
                    ReleaseCapture();
            }
            return 0;
        case WM_MOUSEWHEEL:
            // Three rows per 120-unit notch; a positive delta scrolls up.
            ScrollTo(list, state.top - static_cast<short>(HIWORD(wParam)) / 120 * 3);
            return 0;
        case WM_KEYDOWN: {
            int page = std::max(VisibleItems(list) - 1, 1);
            switch (wParam) {
                case VK_UP:
                    // With nothing selected (-1), Down gives 0 and Up gives -2, which Select
                    // clamps to 0, so either key selects the first item.
                    Select(list, state.selection - 1, true);
                    break;
                case VK_DOWN:
                    Select(list, state.selection + 1, true);
                    break;
                case VK_PRIOR:
                    Select(list, state.selection - page, true);
                    break;
                case VK_NEXT:
                    Select(list, state.selection + page, true);
                    break;
                case VK_HOME:
                    Select(list, 0, true);
                    break;
                case VK_END:
                    Select(list, static_cast<int>(state.items.size()) - 1, true);
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_CHAR:
            // Characters below space, such as Enter, Tab, Backspace and Escape, do not join the
            // prefix.
            if (static_cast<unsigned char>(wParam) >= ' ')
                TypeAhead(list, static_cast<char>(wParam));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_ADDSTRING:
            // The text is copied into the list and added at the end, unsorted; the return value is
            // its index.
            state.items.emplace_back(reinterpret_cast<LPCSTR>(lParam));
            InvalidateRect(list, nullptr, FALSE);
            return static_cast<LRESULT>(state.items.size()) - 1;
        case LB_RESETCONTENT:
            // Also clears the selection, scroll position, click history and typed prefix.
            state = ListBox{};
            InvalidateRect(list, nullptr, FALSE);
            return 0;
        case LB_SETCURSEL:
            // No notification is sent. The return value is the selection after clamping, so a
            // negative index selects item 0 when there are items.
            Select(list, static_cast<int>(wParam), false);
            return state.selection;
        case LB_GETCURSEL:
            return state.selection;
        case LB_GETTOPINDEX:
            return state.top;
        case LB_GETITEMHEIGHT:
            return ItemHeight(list);
        case LB_GETCOUNT:
            return static_cast<LRESULT>(state.items.size());
        case LB_GETTEXTLEN:
        case LB_GETTEXT: {
            // wParam is unsigned, so a negative index also fails this check.
            if (wParam >= state.items.size())
                return LB_ERR;
            const std::string& item = state.items[wParam];
            if (message == LB_GETTEXT && lParam)
                std::copy(item.c_str(), item.c_str() + item.size() + 1,
                          reinterpret_cast<char*>(lParam));
            return static_cast<LRESULT>(item.size());
        }
        case LB_FINDSTRINGEXACT: {
            std::string wanted = reinterpret_cast<LPCSTR>(lParam);
            // A whole, case-insensitive match; the search always starts at item 0 and returns the
            // first match.
            for (std::size_t i = 0; i < state.items.size(); ++i)
                if (EqualsNoCase(state.items[i], wanted))
                    return static_cast<LRESULT>(i);
            return LB_ERR;
        }
        default:
            return DefWindowProcA(list, message, wParam, lParam);
    }
}

}  // namespace aqx
