// List boxes: one selection, keys and clicks move it, a double click or Enter is left to
// the parent (LBN_DBLCLK); the list scrolls to keep the selection in view.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/control_common.h"

namespace aqx {
namespace {

constexpr DWORD kDoubleClickMilliseconds = 500;

struct ListBox : ControlState {
    std::vector<std::string> items;
    int selection = -1;
    int top = 0;
    DWORD lastClickTime = 0;
    int lastClickItem = -1;
};

int ItemHeight(HWND list) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, ControlFont(list));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return std::max<int>(metrics.tmHeight, 1);
}

RECT ItemArea(HWND list) {
    RECT area;
    GetClientRect(list, &area);
    InflateRect(&area, -2, -2);
    return area;
}

int VisibleItems(HWND list) {
    RECT area = ItemArea(list);
    return std::max<int>((area.bottom - area.top) / ItemHeight(list), 1);
}

void Select(HWND list, int index, bool notify) {
    ListBox& state = ControlData<ListBox>(list);
    int count = static_cast<int>(state.items.size());
    index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    if (index >= 0) {
        if (index < state.top)
            state.top = index;
        if (index >= state.top + VisibleItems(list))
            state.top = index - VisibleItems(list) + 1;
    }
    bool changed = index != state.selection;
    state.selection = index;
    InvalidateRect(list, nullptr, FALSE);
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
        RECT row{area.left, y, area.right, std::min<LONG>(y + height, area.bottom)};
        bool selected = i == state.selection;
        if (selected)
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = row;
        text.left += 2;
        const std::string& item = state.items[static_cast<std::size_t>(i)];
        DrawTextA(dc, item.c_str(), static_cast<int>(item.size()), &text,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && GetFocus() == list)
            DrawFocusRect(dc, &row);
    }
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
    DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
    EndPaint(list, &paint);
}

// Typing a letter selects the next item that begins with it.
void SelectByLetter(HWND list, char letter) {
    const ListBox& state = ControlData<ListBox>(list);
    int count = static_cast<int>(state.items.size());
    for (int step = 1; step <= count; ++step) {
        int index = (state.selection + step + count) % count;
        const std::string& item = state.items[static_cast<std::size_t>(index)];
        if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) ==
                                 std::tolower(static_cast<unsigned char>(letter))) {
            Select(list, index, true);
            return;
        }
    }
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
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != list)
                SetFocus(list);
            RECT area = ItemArea(list);
            int index = state.top + (GET_Y_LPARAM(lParam) - area.top) / ItemHeight(list);
            if (index < 0 || index >= static_cast<int>(state.items.size()))
                return 0;
            DWORD now = GetTickCount();
            bool doubleClick = index == state.lastClickItem &&
                               now - state.lastClickTime <= kDoubleClickMilliseconds;
            state.lastClickItem = doubleClick ? -1 : index;
            state.lastClickTime = now;
            Select(list, index, true);
            if (doubleClick && (GetWindowLongA(list, GWL_STYLE) & LBS_NOTIFY))
                NotifyParent(list, LBN_DBLCLK);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            int lines = -static_cast<short>(HIWORD(wParam)) / 120 * 3;
            int maxTop =
                std::max<int>(static_cast<int>(state.items.size()) - VisibleItems(list), 0);
            state.top = std::clamp(state.top + lines, 0, maxTop);
            InvalidateRect(list, nullptr, FALSE);
            return 0;
        }
        case WM_KEYDOWN: {
            int page = std::max(VisibleItems(list) - 1, 1);
            switch (wParam) {
                case VK_UP:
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
            if (std::isalnum(static_cast<unsigned char>(wParam)))
                SelectByLetter(list, static_cast<char>(wParam));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_ADDSTRING:
            state.items.emplace_back(reinterpret_cast<LPCSTR>(lParam));
            InvalidateRect(list, nullptr, FALSE);
            return static_cast<LRESULT>(state.items.size()) - 1;
        case LB_RESETCONTENT:
            state = ListBox{};
            InvalidateRect(list, nullptr, FALSE);
            return 0;
        case LB_SETCURSEL:
            Select(list, static_cast<int>(wParam), false);
            return state.selection;
        case LB_GETCURSEL:
            return state.selection;
        case LB_GETCOUNT:
            return static_cast<LRESULT>(state.items.size());
        case LB_GETTEXTLEN:
        case LB_GETTEXT: {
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
