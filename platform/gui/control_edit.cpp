// Edit boxes. Single-line: caret, selection, typing and the editing keys, scrolled
// sideways to keep the caret in view. Multi-line: lines at CR LF or LF, wrapped at the
// box's width unless it has a horizontal scroll bar, a vertical scroll bar, scrolled by
// the keys, the wheel and the bar; typing only when not read-only.
#include <algorithm>
#include <vector>

#include "platform/gui/control_common.h"
#include "platform/gui/dialog.h"

namespace aqx {
namespace {

// Rows scrolled for each 120-unit wheel notch; a delta smaller than one notch scrolls nothing,
// because of integer division.
constexpr int kWheelLines = 3;

// A line as shown. start is a byte offset into the text and length is in bytes; the CR LF or LF
// that ends a line is left out. A wrapped piece keeps the spaces at its end.
struct Line {
    std::size_t start;
    std::size_t length;
};

// The lines as shown, kept until the text or the width they were laid out for changes.
struct Layout {
    // A copy of the text these lines came from. VisualLines compares it with the whole current
    // text on each call.
    std::string text;
    // -1 never matches a real width, which is 0 (not wrapped) or at least 1, so the first call
    // always lays the text out.
    int width = -1;
    std::vector<Line> lines;
};

// caret and anchor are byte offsets into the text and may be in either order; the selection lies
// between them, and caret is the end that keys and drags move. WM_SETTEXT replaces the whole state
// with a fresh one.
struct Edit : ControlState {
    std::size_t caret = 0;
    std::size_t anchor = 0;
    int scrollX = 0;         // single-line: pixels scrolled to the left
    int firstLine = 0;       // multi-line: first line shown
    bool selecting = false;  // a mouse drag is selecting
    ThumbDrag thumb;
    Layout layout;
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
// A multi-line box wraps its lines at its width unless it can scroll sideways, which takes
// a horizontal scroll bar: ES_AUTOHSCROLL alone would leave the ends of long lines where
// no key, wheel or bar can reach them.
bool Wraps(HWND edit) {
    return IsMultiLine(edit) && !(Style(edit) & WS_HSCROLL);
}
// The window's own stored text. Editing changes it in place, so there is no second copy to keep in
// step.
std::string& Text(HWND edit) {
    return Data(edit)->text;
}

// Always yields at least one line: empty text gives one empty line, and a trailing newline gives
// an empty last line. For example, "ab\r\ncd\n" gives {0,2}, {4,2}, {7,0}. A CR not followed by LF
// stays in its line.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        // The i > start test keeps a CR that ended the previous line out of this one, and stops
        // end from falling below start. For example, in "\r\n\n" the second line is {2,0}.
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
    // A memory DC compatible with the screen, with the control's font selected, so extents match
    // what Paint draws. The destructor puts the old object back before deleting the DC.
    explicit Measure(HWND edit)
        : m_dc(CreateCompatibleDC(nullptr)), m_previous(SelectObject(m_dc, ControlFont(edit))) {}
    ~Measure() {
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
    }
    int Width(const char* text, std::size_t length) const {
        SIZE size{0, 0};
        // A zero length skips the call and gives width 0.
        if (length)
            GetTextExtentPoint32A(m_dc, text, static_cast<int>(length), &size);
        return size.cx;
    }
    int LineHeight() const {
        TEXTMETRICA metrics{};
        GetTextMetricsA(m_dc, &metrics);
        // At least 1, so the divisions by line height in VisibleLines and IndexAtPoint never
        // divide by zero.
        return std::max<int>(metrics.tmHeight, 1);
    }
    // The index in text[0, length) nearest to x pixels from its start.
    std::size_t IndexAt(const char* text, std::size_t length, int x) const {
        // Each prefix is measured in turn, and the loop stops once x is left of the midpoint
        // between two boundaries. With boundaries at 0, 8 and 16 pixels, x=3 gives 0 and x=5 gives
        // 1. A negative x gives 0; an x past the end gives length.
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
    // Insets of 3 pixels sideways and 2 up and down keep text off the sunken edge.
    InflateRect(&area, -3, -2);
    if (Style(edit) & WS_VSCROLL)
        area.right -= ScrollBarWidth() - 1;
    return area;
}

// The longest piece of text[from, end) that fits width, at least one character (a lead
// byte keeps its continuation bytes).
std::size_t FittingLength(const Measure& measure, const std::string& text, std::size_t from,
                          std::size_t end, int width) {
    auto fits = [&](std::size_t length) {
        return measure.Width(text.c_str() + from, length) <= width;
    };
    // available is never 0 here, because WrapLine only calls this while from < end.
    std::size_t available = end - from;
    // Gallop, then halve: a long paragraph is measured a piece's length at a time, not whole.
    std::size_t good = 0, bad = std::min<std::size_t>(16, available);
    // For example, with 100 bytes available and 40 fitting: 16 fits, 32 fits, 64 fails, so the
    // halving then searches between 32 and 64.
    while (fits(bad)) {
        good = bad;
        if (bad == available)
            return available;
        bad = std::min(bad * 2, available);
    }
    // Keeps good fitting and bad not fitting until they are one apart.
    while (bad - good > 1) {
        std::size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    // text[from + good] is the first byte left out. While it is a continuation byte (10xxxxxx),
    // the piece is shortened, so it does not end inside a multi-byte character.
    while (good > 1 && (static_cast<unsigned char>(text[from + good]) & 0xC0) == 0x80)
        --good;
    // At least one byte, even when nothing fits, so WrapLine always moves forward.
    return std::max<std::size_t>(good, 1);
}

// Breaks one line into pieces no wider than width: after the last space that fits (the
// spaces stay at the end of their piece, where they show as nothing), or, for a word
// longer than the width, after as many characters as fit.
void WrapLine(const Measure& measure, const std::string& text, const Line& line, int width,
              std::vector<Line>& out) {
    std::size_t end = line.start + line.length;
    std::size_t from = line.start;
    // An empty line stays as one empty piece, so blank lines still take a row.
    if (from == end) {
        out.push_back(line);
        return;
    }
    while (from < end) {
        std::size_t fit = FittingLength(measure, text, from, end, width);
        std::size_t next = from + fit;
        if (next < end) {
            // rfind starts at next, the first byte that did not fit, so a space just past the
            // fitting text is still a break point. For example, with "hello world" and 7 bytes
            // fitting, the space at 5 is found and the pieces become "hello " and "world".
            std::size_t space = text.rfind(' ', next);
            // space > from rules out a space before this piece, and one at its very start, which
            // would give an empty piece.
            if (space != std::string::npos && space > from) {
                next = space + 1;
                while (next < end && text[next] == ' ')
                    ++next;
            }
        }
        out.push_back({from, next - from});
        from = next;
    }
}

// The lines as the box shows them, top to bottom.
const std::vector<Line>& VisualLines(HWND edit) {
    // The returned reference points into the cached layout, so a later call that lays out again
    // replaces what it refers to.
    Edit& state = ControlData<Edit>(edit);
    const std::string& text = Text(edit);
    RECT area = TextArea(edit);
    // A width of 0 means no wrapping: the lines are just split at line breaks.
    int width = Wraps(edit) ? std::max<int>(area.right - area.left, 1) : 0;
    Layout& layout = state.layout;
    if (layout.width == width && layout.text == text)
        return layout.lines;
    layout.text = text;
    layout.width = width;
    layout.lines = SplitLines(text);
    if (width > 0) {
        Measure measure(edit);
        std::vector<Line> wrapped;
        for (const Line& line : layout.lines)
            WrapLine(measure, text, line, width, wrapped);
        layout.lines = std::move(wrapped);
    }
    return layout.lines;
}

int VisibleLines(HWND edit) {
    RECT area = TextArea(edit);
    // At least 1, even when the box is shorter than one line.
    return std::max<int>((area.bottom - area.top) / Measure(edit).LineHeight(), 1);
}

int MaxFirstLine(HWND edit) {
    // For example, 10 lines with 4 visible give 6; fewer lines than the view holds give 0.
    return std::max<int>(static_cast<int>(VisualLines(edit).size()) - VisibleLines(edit), 0);
}

void ScrollTo(HWND edit, int firstLine) {
    Edit& state = ControlData<Edit>(edit);
    // Clamping keeps the last page full; the repaint happens only when the first line actually
    // changes.
    int clamped = std::clamp(firstLine, 0, MaxFirstLine(edit));
    if (clamped == state.firstLine)
        return;
    state.firstLine = clamped;
    InvalidateRect(edit, nullptr, FALSE);
}

// Single-line: scrolls sideways so the caret is in view.
void KeepCaretVisible(HWND edit) {
    // Fetched before the multi-line test; only a single-line box scrolls sideways.
    Edit& state = ControlData<Edit>(edit);
    if (IsMultiLine(edit))
        return;
    RECT area = TextArea(edit);
    int width = area.right - area.left;
    int caretX = Measure(edit).Width(Text(edit).c_str(), state.caret);
    // Past the right edge: the view scrolls so the caret sits a quarter of the width in from the
    // right. With width 100, caretX 250 and scrollX 0, scrollX becomes 176 and the caret shows at
    // 74.
    if (caretX - state.scrollX > width - 1)
        state.scrollX = caretX - width + 1 + width / 4;
    // Left of the view: the caret ends a quarter width in from the left. With caretX 50 and
    // scrollX 176, scrollX becomes 25.
    if (caretX < state.scrollX)
        state.scrollX = std::max(caretX - width / 4, 0);
}

void SetSelection(HWND edit, std::size_t anchor, std::size_t caret) {
    Edit& state = ControlData<Edit>(edit);
    std::size_t length = Text(edit).size();
    // Both ends are clamped to the text length, so callers may pass any size_t, such as length +
    // 1.
    state.anchor = std::min(anchor, length);
    state.caret = std::min(caret, length);
    KeepCaretVisible(edit);
    InvalidateRect(edit, nullptr, FALSE);
}

void ReplaceSelection(HWND edit, const std::string& with) {
    Edit& state = ControlData<Edit>(edit);
    std::string& text = Text(edit);
    // The caret and anchor are put in order first, so a backward selection is replaced the same
    // way.
    std::size_t from = std::min(state.caret, state.anchor),
                to = std::max(state.caret, state.anchor);
    text.replace(from, to - from, with);
    // The selection collapses just after the inserted text.
    SetSelection(edit, from + with.size(), from + with.size());
    // Sent on every call, even when nothing was selected and with is empty.
    NotifyParent(edit, EN_CHANGE);
}

ScrollPosition PositionOf(HWND edit) {
    // Feeds the shared scroll-bar helpers in visual lines, counting wrapped pieces.
    return {ControlData<Edit>(edit).firstLine, static_cast<int>(VisualLines(edit).size()),
            VisibleLines(edit)};
}

// One run of text with the selection shown where it overlaps [from, from + length).
void DrawRun(HDC dc, const Measure& measure, const std::string& text, std::size_t from,
             std::size_t length, int x, int y, std::size_t selFrom, std::size_t selTo,
             bool showSelection) {
    // a and b are the selection clipped to this run. For a run [10,20) and selection [15,30): 5
    // bytes plain, 5 highlighted, none after.
    std::size_t a = std::clamp(selFrom, from, from + length),
                b = std::clamp(selTo, from, from + length);
    if (!showSelection || a == b) {
        TextOutA(dc, x, y, text.c_str() + from, static_cast<int>(length));
        return;
    }
    // The plain part before, then the selected part on an opaque highlight, then the rest. Each x
    // comes from measuring what was drawn before it.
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
    // An enabled, editable box gets the window colour; a disabled or read-only one gets the button
    // face.
    FillRect(dc, &client,
             GetSysColorBrush(enabled && !IsReadOnly(edit) ? COLOR_WINDOW : COLOR_BTNFACE));

    Measure measure(edit);
    int lineHeight = measure.LineHeight();
    RECT area = TextArea(edit);
    HGDIOBJ previousFont = SelectObject(dc, ControlFont(edit));
    // Transparent by default, so only DrawRun's highlighted part paints its own background.
    int previousMode = SetBkMode(dc, TRANSPARENT);
    COLORREF previousColor =
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    std::size_t selFrom = std::min(state.caret, state.anchor),
                selTo = std::max(state.caret, state.anchor);
    // Lines are drawn from firstLine, one per line height, until one would start below the text
    // area.
    if (IsMultiLine(edit)) {
        const std::vector<Line>& lines = VisualLines(edit);
        int y = area.top;
        for (std::size_t i = static_cast<std::size_t>(state.firstLine);
             i < lines.size() && y < area.bottom; ++i, y += lineHeight)
            DrawRun(dc, measure, text, lines[i].start, lines[i].length, area.left, y, selFrom,
                    selTo, focused);
    } else {
        // A single line is centred vertically and shifted left by the sideways scroll. It may
        // start left of the area; the margins are painted over afterwards.
        int y = area.top + std::max<int>((area.bottom - area.top - lineHeight) / 2, 0);
        DrawRun(dc, measure, text, 0, text.size(), area.left - state.scrollX, y, selFrom, selTo,
                focused);
        // The caret is a 1-pixel bar in the text colour, drawn only with focus and an empty
        // selection.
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
    // The strips run from top to bottom of the client area. The right strip also covers the scroll
    // bar's place, so the bar must be drawn after it.
    RECT left{client.left, client.top, area.left, client.bottom},
        right{area.right, client.top, client.right, client.bottom};
    FillRect(dc, &left, back);
    FillRect(dc, &right, back);
    if (Style(edit) & WS_VSCROLL)
        DrawScrollBar(dc, ScrollBarOf(edit), PositionOf(edit));
    RECT frame = client;
    // The edge is drawn last so nothing covers it.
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
    const std::vector<Line>& lines = VisualLines(edit);
    // A point above the area gives row 0, that is, the first line shown.
    int row = state.firstLine + std::max<int>((point.y - area.top) / measure.LineHeight(), 0);
    // Rows past the last line map to the last line; VisualLines is never empty, so the index is in
    // range.
    const Line& line =
        lines[static_cast<std::size_t>(std::min<int>(row, static_cast<int>(lines.size()) - 1))];
    return line.start +
           measure.IndexAt(text.c_str() + line.start, line.length, point.x - area.left);
}

// Returns true whenever the press lands on the bar, so the caller does not also start a selection.
// Capture is taken only for a thumb drag, so moves outside the box keep dragging.
bool ScrollBarClick(HWND edit, POINT point) {
    if (!(Style(edit) & WS_VSCROLL))
        return false;
    RECT bar = ScrollBarOf(edit);
    if (!PtInRect(&bar, point))
        return false;
    Edit& state = ControlData<Edit>(edit);
    if (auto first = PressScrollBar(bar, PositionOf(edit), point, state.thumb))
        ScrollTo(edit, *first);
    if (state.thumb.active)
        SetCapture(edit);
    return true;
}

void KeyDown(HWND edit, UINT key) {
    Edit& state = ControlData<Edit>(edit);
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    std::size_t length = Text(edit).size();
    // In a multi-line box the keys only scroll; the caret and selection stay where they are.
    if (IsMultiLine(edit)) {
        // A page is one line less than the view, at least 1, so one line stays in sight.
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
            // Home and End scroll only with Ctrl; alone they do nothing here.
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
    // With Shift the anchor stays and the selection grows; without it the selection collapses to
    // the new caret.
    auto move = [&](std::size_t caret) { SetSelection(edit, shift ? state.anchor : caret, caret); };
    switch (key) {
        case VK_LEFT:
            // Without Shift, Left on a selection goes to its start instead of moving a byte (Right
            // goes to its end below).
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
            // With no selection, the byte after the caret is selected and then removed. At the end
            // of the text nothing is selected, and ReplaceSelection still runs with an empty
            // range.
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
    // Select-all works even when read-only, since it does not change the text.
    if (ch == 1) {  // Ctrl+A
        SetSelection(edit, 0, Text(edit).size());
        return;
    }
    if (IsReadOnly(edit))
        return;
    if (ch == '\b') {
        // Backspace with no selection selects the byte before the caret; at offset 0 the range
        // stays empty.
        if (state.caret == state.anchor && state.caret > 0)
            SetSelection(edit, state.caret - 1, state.caret);
        ReplaceSelection(edit, "");
        return;
    }
    // Enter (13) and the other control characters are dropped; only Tab gets through, and only in
    // a multi-line box. So line breaks cannot be typed.
    if (static_cast<unsigned char>(ch) < 32 && !(ch == '\t' && IsMultiLine(edit)))
        return;
    ReplaceSelection(edit, std::string(1, ch));
}

}  // namespace

LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    // Fetched, and made if need be, before any message is handled, so every case below can use it.
    Edit& state = ControlData<Edit>(edit);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_PAINT:
            Paint(edit);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, because Paint fills the whole client area itself.
            return 1;
        case WM_SETTEXT: {
            LRESULT result = DefWindowProcA(edit, message, wParam, lParam);
            // Clears the caret, selection, scroll, drag and cached layout. The layout width goes
            // back to -1, so the new text is laid out again.
            state = Edit{};
            return result;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(edit, nullptr, FALSE);
            if (message == WM_SETFOCUS)
                NoteDialogFocus(edit);
            return 0;
        case WM_LBUTTONDOWN:
            // Focus comes first, so a press on the scroll bar also focuses the box.
            if (GetFocus() != edit)
                SetFocus(edit);
            if (ScrollBarClick(edit, point))
                return 0;
            state.selecting = true;
            SetCapture(edit);
            {
                std::size_t index = IndexAtPoint(edit, point);
                // Shift+click extends from the existing anchor; a plain click puts anchor and
                // caret at the same point.
                SetSelection(edit, GetKeyState(VK_SHIFT) < 0 ? state.anchor : index, index);
            }
            return 0;
        case WM_MOUSEMOVE:
            // A thumb drag and a selection drag are followed separately; only one starts per
            // press.
            if (state.thumb.active)
                ScrollTo(edit, DraggedFirstLine(ScrollBarOf(edit), PositionOf(edit), state.thumb,
                                                point.y));
            if (state.selecting)
                SetSelection(edit, state.anchor, IndexAtPoint(edit, point));
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            state.selecting = false;
            state.thumb.active = false;
            // Capture is released only on button up; WM_CAPTURECHANGED means it is already gone.
            if (message == WM_LBUTTONUP && GetCapture() == edit)
                ReleaseCapture();
            return 0;
        case WM_MOUSEWHEEL:
            if (!IsMultiLine(edit))
                return DefWindowProcA(edit, message, wParam, lParam);
            // The delta is signed, and a positive one (away from the user) scrolls up. A delta of
            // 240 scrolls 6 lines up.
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
            // Neither DLGC_WANTTAB nor DLGC_WANTALLKEYS is asked for, so the dialog keeps Tab and
            // Enter.
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case EM_SETSEL: {
            std::size_t length = Text(edit).size();
            auto start = static_cast<std::intptr_t>(wParam), end = lParam;
            // A negative start collapses the selection at the caret. A negative end runs to the
            // end of the text, so (0, -1) selects everything. start becomes the anchor and end the
            // caret.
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
            // Each pointer is written only when given.
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = from;
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = to;
            // The return value packs both offsets into 16-bit halves, so offsets above 65535 come
            // out whole only through the pointers.
            return MAKELPARAM(static_cast<int>(from), static_cast<int>(to));
        }
        case EM_GETLINECOUNT:
            // Counts visual lines, so a wrapped paragraph counts as several.
            return static_cast<LRESULT>(IsMultiLine(edit) ? VisualLines(edit).size() : 1);
        case EM_LINEINDEX: {
            // -1 asks for the line of the caret.
            const std::vector<Line>& lines = VisualLines(edit);
            auto line = static_cast<std::intptr_t>(wParam);
            if (line < 0) {
                line = 0;
                while (static_cast<std::size_t>(line + 1) < lines.size() &&
                       lines[static_cast<std::size_t>(line + 1)].start <= state.caret)
                    ++line;
            }
            if (static_cast<std::size_t>(line) >= lines.size())
                return -1;
            return static_cast<LRESULT>(lines[static_cast<std::size_t>(line)].start);
        }
        case EM_GETFIRSTVISIBLELINE:
            return IsMultiLine(edit) ? state.firstLine : 0;
        case EM_LINESCROLL:
            // Only lParam's vertical count is used; wParam's sideways count is ignored.
            ScrollTo(edit, state.firstLine + static_cast<int>(lParam));
            return TRUE;
        case EM_SETREADONLY: {
            DWORD style = Style(edit);
            SetWindowLongA(edit, GWL_STYLE,
                           static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
            // A repaint is needed because the background colour depends on the read-only style.
            InvalidateRect(edit, nullptr, FALSE);
            return TRUE;
        }
        default:
            return DefWindowProcA(edit, message, wParam, lParam);
    }
}

}  // namespace aqx
