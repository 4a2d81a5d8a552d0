// Edit boxes. Single-line: caret, selection, typing and the editing keys, scrolled
// sideways to keep the caret in view. Multi-line: lines at CR LF or LF, a vertical scroll
// bar, scrolled by the keys, the wheel and the bar; typing only when not read-only.
#include <algorithm>
#include <vector>

#include "platform/gui/control_common.h"

namespace aqx {
namespace {

constexpr int kScrollBarWidth = 16;
constexpr int kWheelLines = 3;

struct Edit : ControlState {
    std::size_t caret = 0;
    std::size_t anchor = 0;
    int scrollX = 0;         // single-line: pixels scrolled to the left
    int firstLine = 0;       // multi-line: first line shown
    bool selecting = false;  // a mouse drag is selecting
    bool draggingThumb = false;
    int thumbGrab = 0;  // where on the thumb the mouse took it
};

struct Line {
    std::size_t start;
    std::size_t length;
};

DWORD Style(HWND edit) {
    return static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE));
}
bool IsMultiLine(HWND edit) {
    return Style(edit) & ES_MULTILINE;
}
bool IsReadOnly(HWND edit) {
    return Style(edit) & ES_READONLY;
}
std::string& Text(HWND edit) {
    return Data(edit)->text;
}

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        std::size_t end = (i > start && text[i - 1] == '\r') ? i - 1 : i;
        lines.push_back({start, end - start});
        start = i + 1;
    }
    lines.push_back({start, text.size() - start});
    return lines;
}

// A device context with the control's font selected, for measuring; restores on exit.
class Measure {
  public:
    explicit Measure(HWND edit)
        : m_dc(CreateCompatibleDC(nullptr)), m_previous(SelectObject(m_dc, ControlFont(edit))) {}
    ~Measure() {
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
    }
    int Width(const char* text, std::size_t length) const {
        SIZE size{0, 0};
        if (length)
            GetTextExtentPoint32A(m_dc, text, static_cast<int>(length), &size);
        return size.cx;
    }
    int LineHeight() const {
        TEXTMETRICA metrics{};
        GetTextMetricsA(m_dc, &metrics);
        return std::max<int>(metrics.tmHeight, 1);
    }
    // The index in text[0, length) nearest to x pixels from its start.
    std::size_t IndexAt(const char* text, std::size_t length, int x) const {
        std::size_t index = 0;
        int previous = 0;
        while (index < length) {
            int next = Width(text, index + 1);
            if (x < (previous + next) / 2)
                break;
            previous = next;
            ++index;
        }
        return index;
    }

  private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// The area the text lies in: inside the sunken edge, left of the scroll bar.
RECT TextArea(HWND edit) {
    RECT area;
    GetClientRect(edit, &area);
    InflateRect(&area, -3, -2);
    if (Style(edit) & WS_VSCROLL)
        area.right -= kScrollBarWidth - 1;
    return area;
}

RECT ScrollBarArea(HWND edit) {
    RECT client;
    GetClientRect(edit, &client);
    return {client.right - 2 - kScrollBarWidth, client.top + 2, client.right - 2,
            client.bottom - 2};
}

int VisibleLines(HWND edit) {
    RECT area = TextArea(edit);
    return std::max<int>((area.bottom - area.top) / Measure(edit).LineHeight(), 1);
}

int MaxFirstLine(HWND edit) {
    return std::max<int>(static_cast<int>(SplitLines(Text(edit)).size()) - VisibleLines(edit), 0);
}

void ScrollTo(HWND edit, int firstLine) {
    Edit& state = ControlData<Edit>(edit);
    int clamped = std::clamp(firstLine, 0, MaxFirstLine(edit));
    if (clamped == state.firstLine)
        return;
    state.firstLine = clamped;
    InvalidateRect(edit, nullptr, FALSE);
}

// Single-line: scrolls sideways so the caret is in view.
void KeepCaretVisible(HWND edit) {
    Edit& state = ControlData<Edit>(edit);
    if (IsMultiLine(edit))
        return;
    RECT area = TextArea(edit);
    int width = area.right - area.left;
    int caretX = Measure(edit).Width(Text(edit).c_str(), state.caret);
    if (caretX - state.scrollX > width - 1)
        state.scrollX = caretX - width + 1 + width / 4;
    if (caretX < state.scrollX)
        state.scrollX = std::max(caretX - width / 4, 0);
}

void SetSelection(HWND edit, std::size_t anchor, std::size_t caret) {
    Edit& state = ControlData<Edit>(edit);
    std::size_t length = Text(edit).size();
    state.anchor = std::min(anchor, length);
    state.caret = std::min(caret, length);
    KeepCaretVisible(edit);
    InvalidateRect(edit, nullptr, FALSE);
}

void ReplaceSelection(HWND edit, const std::string& with) {
    Edit& state = ControlData<Edit>(edit);
    std::string& text = Text(edit);
    std::size_t from = std::min(state.caret, state.anchor),
                to = std::max(state.caret, state.anchor);
    text.replace(from, to - from, with);
    SetSelection(edit, from + with.size(), from + with.size());
    NotifyParent(edit, EN_CHANGE);
}

void DrawScrollArrow(HDC dc, RECT box, bool up) {
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (int row = 0; row < 4; ++row) {
        int y = up ? cy - 2 + row : cy + 1 - row;
        RECT line{cx - row, y, cx + row + 1, y + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

// The thumb's place in the track, for the current scroll position.
RECT ThumbRect(HWND edit) {
    RECT bar = ScrollBarArea(edit);
    int track = bar.bottom - bar.top - 2 * kScrollBarWidth;
    int lines = static_cast<int>(SplitLines(Text(edit)).size());
    int visible = VisibleLines(edit);
    int maxFirst = MaxFirstLine(edit);
    if (maxFirst == 0 || track <= 8)
        return {0, 0, 0, 0};
    int thumb = std::max(track * visible / std::max(lines, 1), 8);
    int top =
        bar.top + kScrollBarWidth + (track - thumb) * ControlData<Edit>(edit).firstLine / maxFirst;
    return {bar.left, top, bar.right, top + thumb};
}

void DrawScrollBar(HDC dc, HWND edit) {
    RECT bar = ScrollBarArea(edit);
    HBRUSH track = CreateSolidBrush(RGB(0xE0, 0xE0, 0xE0));
    FillRect(dc, &bar, track);
    DeleteObject(track);
    DrawScrollArrow(dc, {bar.left, bar.top, bar.right, bar.top + kScrollBarWidth}, true);
    DrawScrollArrow(dc, {bar.left, bar.bottom - kScrollBarWidth, bar.right, bar.bottom}, false);
    RECT thumb = ThumbRect(edit);
    if (thumb.bottom > thumb.top) {
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

// One run of text with the selection shown where it overlaps [from, from + length).
void DrawRun(HDC dc, const Measure& measure, const std::string& text, std::size_t from,
             std::size_t length, int x, int y, std::size_t selFrom, std::size_t selTo,
             bool showSelection) {
    std::size_t a = std::clamp(selFrom, from, from + length),
                b = std::clamp(selTo, from, from + length);
    if (!showSelection || a == b) {
        TextOutA(dc, x, y, text.c_str() + from, static_cast<int>(length));
        return;
    }
    TextOutA(dc, x, y, text.c_str() + from, static_cast<int>(a - from));
    int selX = x + measure.Width(text.c_str() + from, a - from);
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    int oldMode = SetBkMode(dc, OPAQUE);
    TextOutA(dc, selX, y, text.c_str() + a, static_cast<int>(b - a));
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    TextOutA(dc, selX + measure.Width(text.c_str() + a, b - a), y, text.c_str() + b,
             static_cast<int>(from + length - b));
}

void Paint(HWND edit) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(edit, &paint);
    if (!dc)
        return;
    const Edit& state = ControlData<Edit>(edit);
    const std::string& text = Text(edit);
    bool enabled = IsWindowEnabled(edit);
    bool focused = GetFocus() == edit;
    RECT client;
    GetClientRect(edit, &client);
    FillRect(dc, &client,
             GetSysColorBrush(enabled && !IsReadOnly(edit) ? COLOR_WINDOW : COLOR_BTNFACE));

    Measure measure(edit);
    int lineHeight = measure.LineHeight();
    RECT area = TextArea(edit);
    HGDIOBJ previousFont = SelectObject(dc, ControlFont(edit));
    int previousMode = SetBkMode(dc, TRANSPARENT);
    COLORREF previousColor =
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    std::size_t selFrom = std::min(state.caret, state.anchor),
                selTo = std::max(state.caret, state.anchor);
    if (IsMultiLine(edit)) {
        std::vector<Line> lines = SplitLines(text);
        int y = area.top;
        for (std::size_t i = static_cast<std::size_t>(state.firstLine);
             i < lines.size() && y < area.bottom; ++i, y += lineHeight)
            DrawRun(dc, measure, text, lines[i].start, lines[i].length, area.left, y, selFrom,
                    selTo, focused);
    } else {
        int y = area.top + std::max<int>((area.bottom - area.top - lineHeight) / 2, 0);
        DrawRun(dc, measure, text, 0, text.size(), area.left - state.scrollX, y, selFrom, selTo,
                focused);
        if (focused && selFrom == selTo) {
            int x = area.left - state.scrollX + measure.Width(text.c_str(), state.caret);
            RECT caret{x, y, x + 1, y + lineHeight};
            FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);

    // Text that ran past the area is covered again by the frame around it.
    HBRUSH back = GetSysColorBrush(enabled && !IsReadOnly(edit) ? COLOR_WINDOW : COLOR_BTNFACE);
    RECT left{client.left, client.top, area.left, client.bottom},
        right{area.right, client.top, client.right, client.bottom};
    FillRect(dc, &left, back);
    FillRect(dc, &right, back);
    if (Style(edit) & WS_VSCROLL)
        DrawScrollBar(dc, edit);
    RECT frame = client;
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    EndPaint(edit, &paint);
}

std::size_t IndexAtPoint(HWND edit, POINT point) {
    const Edit& state = ControlData<Edit>(edit);
    const std::string& text = Text(edit);
    Measure measure(edit);
    RECT area = TextArea(edit);
    if (!IsMultiLine(edit))
        return measure.IndexAt(text.c_str(), text.size(), point.x - area.left + state.scrollX);
    std::vector<Line> lines = SplitLines(text);
    int row = state.firstLine + std::max<int>((point.y - area.top) / measure.LineHeight(), 0);
    const Line& line =
        lines[static_cast<std::size_t>(std::min<int>(row, static_cast<int>(lines.size()) - 1))];
    return line.start +
           measure.IndexAt(text.c_str() + line.start, line.length, point.x - area.left);
}

bool ScrollBarClick(HWND edit, POINT point) {
    if (!(Style(edit) & WS_VSCROLL))
        return false;
    RECT bar = ScrollBarArea(edit);
    if (!PtInRect(&bar, point))
        return false;
    Edit& state = ControlData<Edit>(edit);
    RECT thumb = ThumbRect(edit);
    if (point.y < bar.top + kScrollBarWidth) {
        ScrollTo(edit, state.firstLine - 1);
    } else if (point.y >= bar.bottom - kScrollBarWidth) {
        ScrollTo(edit, state.firstLine + 1);
    } else if (thumb.bottom > thumb.top && point.y >= thumb.top && point.y < thumb.bottom) {
        state.draggingThumb = true;
        state.thumbGrab = point.y - thumb.top;
        SetCapture(edit);
    } else {
        ScrollTo(edit, state.firstLine +
                           (point.y < thumb.top ? -1 : 1) * std::max(VisibleLines(edit) - 1, 1));
    }
    return true;
}

void DragThumb(HWND edit, int y) {
    Edit& state = ControlData<Edit>(edit);
    RECT bar = ScrollBarArea(edit);
    RECT thumb = ThumbRect(edit);
    int track = bar.bottom - bar.top - 2 * kScrollBarWidth - (thumb.bottom - thumb.top);
    if (track <= 0)
        return;
    int offset = y - state.thumbGrab - (bar.top + kScrollBarWidth);
    ScrollTo(edit, (offset * MaxFirstLine(edit) + track / 2) / track);
}

void KeyDown(HWND edit, UINT key) {
    Edit& state = ControlData<Edit>(edit);
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    std::size_t length = Text(edit).size();
    if (IsMultiLine(edit)) {
        int page = std::max(VisibleLines(edit) - 1, 1);
        switch (key) {
            case VK_UP:
                ScrollTo(edit, state.firstLine - 1);
                break;
            case VK_DOWN:
                ScrollTo(edit, state.firstLine + 1);
                break;
            case VK_PRIOR:
                ScrollTo(edit, state.firstLine - page);
                break;
            case VK_NEXT:
                ScrollTo(edit, state.firstLine + page);
                break;
            case VK_HOME:
                if (control)
                    ScrollTo(edit, 0);
                break;
            case VK_END:
                if (control)
                    ScrollTo(edit, MaxFirstLine(edit));
                break;
            default:
                break;
        }
        return;
    }
    auto move = [&](std::size_t caret) { SetSelection(edit, shift ? state.anchor : caret, caret); };
    switch (key) {
        case VK_LEFT:
            if (!shift && state.caret != state.anchor) {
                move(std::min(state.caret, state.anchor));
            } else {
                move(state.caret > 0 ? state.caret - 1 : 0);
            }
            break;
        case VK_RIGHT:
            if (!shift && state.caret != state.anchor) {
                move(std::max(state.caret, state.anchor));
            } else {
                move(std::min(state.caret + 1, length));
            }
            break;
        case VK_HOME:
            move(0);
            break;
        case VK_END:
            move(length);
            break;
        case VK_DELETE:
            if (IsReadOnly(edit))
                break;
            if (state.caret == state.anchor && state.caret < length)
                SetSelection(edit, state.caret + 1, state.caret);
            ReplaceSelection(edit, "");
            break;
        default:
            break;
    }
}

void Char(HWND edit, char ch) {
    Edit& state = ControlData<Edit>(edit);
    if (ch == 1) {  // Ctrl+A
        SetSelection(edit, 0, Text(edit).size());
        return;
    }
    if (IsReadOnly(edit))
        return;
    if (ch == '\b') {
        if (state.caret == state.anchor && state.caret > 0)
            SetSelection(edit, state.caret - 1, state.caret);
        ReplaceSelection(edit, "");
        return;
    }
    if (static_cast<unsigned char>(ch) < 32 && !(ch == '\t' && IsMultiLine(edit)))
        return;
    ReplaceSelection(edit, std::string(1, ch));
}

}  // namespace

LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    Edit& state = ControlData<Edit>(edit);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_PAINT:
            Paint(edit);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT: {
            LRESULT result = DefWindowProcA(edit, message, wParam, lParam);
            state = Edit{};
            return result;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(edit, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
            if (GetFocus() != edit)
                SetFocus(edit);
            if (ScrollBarClick(edit, point))
                return 0;
            state.selecting = true;
            SetCapture(edit);
            {
                std::size_t index = IndexAtPoint(edit, point);
                SetSelection(edit, GetKeyState(VK_SHIFT) < 0 ? state.anchor : index, index);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (state.draggingThumb)
                DragThumb(edit, point.y);
            if (state.selecting)
                SetSelection(edit, state.anchor, IndexAtPoint(edit, point));
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            state.selecting = false;
            state.draggingThumb = false;
            if (message == WM_LBUTTONUP && GetCapture() == edit)
                ReleaseCapture();
            return 0;
        case WM_MOUSEWHEEL:
            if (!IsMultiLine(edit))
                return DefWindowProcA(edit, message, wParam, lParam);
            ScrollTo(edit,
                     state.firstLine - static_cast<short>(HIWORD(wParam)) / 120 * kWheelLines);
            return 0;
        case WM_KEYDOWN:
            KeyDown(edit, static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            Char(edit, static_cast<char>(wParam));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case EM_SETSEL: {
            std::size_t length = Text(edit).size();
            auto start = static_cast<std::intptr_t>(wParam), end = lParam;
            if (start < 0) {
                SetSelection(edit, state.caret, state.caret);
            } else {
                SetSelection(edit, static_cast<std::size_t>(start),
                             end < 0 ? length : static_cast<std::size_t>(end));
            }
            return 0;
        }
        case EM_GETSEL: {
            auto from = static_cast<DWORD>(std::min(state.caret, state.anchor));
            auto to = static_cast<DWORD>(std::max(state.caret, state.anchor));
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = from;
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = to;
            return MAKELPARAM(static_cast<int>(from), static_cast<int>(to));
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(SplitLines(Text(edit)).size());
        case EM_GETFIRSTVISIBLELINE:
            return IsMultiLine(edit) ? state.firstLine : 0;
        case EM_LINESCROLL:
            ScrollTo(edit, state.firstLine + static_cast<int>(lParam));
            return TRUE;
        case EM_SETREADONLY: {
            DWORD style = Style(edit);
            SetWindowLongA(edit, GWL_STYLE,
                           static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
            InvalidateRect(edit, nullptr, FALSE);
            return TRUE;
        }
        default:
            return DefWindowProcA(edit, message, wParam, lParam);
    }
}

}  // namespace aqx
