// The headless display: windows composited in memory on demand, a clock that jumps to the
// next timer instead of sleeping, and the driver's steps run whenever the program waits.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/display/backends.h"
#include "platform/display/headless.h"
#include "platform/gfx/resource.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/window_internal.h"

namespace aqx::headless {
namespace {

struct DriverState {
    std::deque<Step> steps;
    std::function<void(const std::string&)> stall;
};

DriverState& Driver() {
    static DriverState state;
    return state;
}

class HeadlessDisplay final : public Display {
  public:
    HeadlessDisplay(int width, int height) : m_size{width, height} {}
    const char* Name() const override { return "headless"; }
    SIZE ScreenSize() const override { return m_size; }
    double Scale() const override { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    void WindowCreated(HWND) override {}
    void WindowChanged(HWND) override {}
    void WindowDestroyed(HWND) override {}
    void Present(HWND, const RECT&) override {}
    void SetCursorShape(CursorShape shape) override { m_cursor = shape; }
    DWORD Now() override { return m_clock; }
    void Advance(DWORD milliseconds) { m_clock += milliseconds; }

    void Wait(int timeout) override {
        if (timeout == 0)
            return;
        if (RunStep())
            return;
        if (timeout > 0) {
            m_clock += static_cast<DWORD>(timeout);
            return;
        }
        std::string message = "the program waits for input and nothing is left to give it";
        if (!Driver().steps.empty())
            message += " (a driver step is still waiting for its window)";
        if (Driver().stall) {
            Driver().stall(message);
        } else {
            std::fprintf(stderr, "headless: %s\n", message.c_str());
            std::exit(3);
        }
    }

  private:
    // Runs the first pending step; true when it finished (the program may have new work).
    static bool RunStep() {
        auto& steps = Driver().steps;
        if (steps.empty())
            return false;
        Step step = steps.front();
        if (!step())
            return false;
        if (!steps.empty())
            steps.pop_front();
        return true;
    }

    SIZE m_size;
    double m_scale = 1.0;
    DWORD m_clock = 0;
    CursorShape m_cursor = CursorShape::arrow;
};

HeadlessDisplay* Current() {
    return dynamic_cast<HeadlessDisplay*>(&CurrentDisplay());
}

// The caption's parts are laid out for 96 dpi and grown with the display's scale; a glyph's
// pixels become blocks of the whole factor, so they stay crisp.
int Scaled(int pixels) {
    return static_cast<int>(std::lround(pixels * CurrentDisplay().Scale()));
}

void DrawCaptionButton(HDC dc, RECT box, char glyph) {
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    int unit = WholeScale(CurrentDisplay().Scale());
    int cx = (box.left + box.right) / 2 - unit, cy = (box.top + box.bottom) / 2;
    HBRUSH black = GetSysColorBrush(COLOR_BTNTEXT);
    // A block of the glyph, in 96-dpi pixels from the centre.
    auto fill = [&](int left, int top, int right, int bottom) {
        RECT block{cx + left * unit, cy + top * unit, cx + right * unit, cy + bottom * unit};
        FillRect(dc, &block, black);
    };
    if (glyph == 'x') {
        for (int i = -3; i <= 3; ++i) {
            fill(i, i, i + 2, i + 1);
            fill(-i, i, -i + 2, i + 1);
        }
    } else if (glyph == '_') {
        fill(-3, 2, 3, 4);
    } else {
        RECT frame{cx - 4 * unit, cy - 4 * unit, cx + 5 * unit, cy + 4 * unit};
        for (int i = 0; i < unit; ++i) {
            FrameRect(dc, &frame, black);
            InflateRect(&frame, -1, -1);
        }
        fill(-4, -3, 5, -2);
    }
}

// The frame and caption of a top-level window, drawn where the window lies on target.
void DrawNonClient(HDC dc, HWND window, POINT at) {
    WindowData* data = Data(window);
    RECT outer;
    GetWindowRect(window, &outer);
    OffsetRect(&outer, at.x - outer.left, at.y - outer.top);
    RECT insets = NonClientInsets(data->style, data->exStyle);
    if (insets.left == 0 && insets.top == 0)
        return;
    FillRect(dc, &outer, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = outer;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    if ((data->style & WS_CAPTION) != WS_CAPTION)
        return;
    int frame = insets.left;
    RECT caption{outer.left + frame, outer.top + frame, outer.right - frame,
                 outer.top + insets.top - 1};
    bool active = GetActiveWindow() == window;
    FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    int icon = Scaled(16), gap = Scaled(2);
    int left = caption.left + gap;
    if (HICON picture = data->smallIcon ? data->smallIcon : data->bigIcon) {
        DrawIconEx(dc, left, caption.top + Scaled(1), picture, icon, icon, 0, nullptr, DI_NORMAL);
        left += icon + gap;
    }
    int right = caption.right - gap;
    int top = caption.top + gap, bottom = caption.top + icon;
    if (data->style & WS_SYSMENU) {
        DrawCaptionButton(dc, {right - icon, top, right, bottom}, 'x');
        right -= icon + gap;
        if (data->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
            DrawCaptionButton(dc, {right - icon, top, right, bottom}, 'o');
            DrawCaptionButton(dc, {right - 2 * icon, top, right - icon, bottom}, '_');
            right -= 2 * icon + gap;
        }
    }
    HFONT font = CreateFontA(-Scaled(11), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0,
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

void Compose(Surface& target, HWND window, POINT at) {
    auto surface = std::make_shared<Surface>(std::move(target));
    RECT all{0, 0, surface->width, surface->height};
    HDC dc = CreateSurfaceDC(surface, {0, 0}, all);
    DrawNonClient(dc, window, at);
    DeleteDC(dc);
    target = std::move(*surface);
    WindowData* data = Data(window);
    if (!data->surface)
        return;
    POINT origin = ClientOrigin(window);
    RECT outer;
    GetWindowRect(window, &outer);
    int dx = at.x + origin.x - outer.left, dy = at.y + origin.y - outer.top;
    const Surface& source = *data->surface;
    for (int y = 0; y < source.height; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int x = 0; x < source.width; ++x) {
            int tx = dx + x;
            if (tx >= 0 && tx < target.width)
                target.At(tx, ty) = source.At(x, y);
        }
    }
}

POINT CenterOf(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(TopLevelOf(control), &center);
    return center;
}

char CharOfKey(UINT key, bool shift) {
    if (key >= 'A' && key <= 'Z')
        return static_cast<char>(shift ? key : key + 32);
    if (key >= '0' && key <= '9')
        return static_cast<char>(key);
    switch (key) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_TAB:
            return '\t';
        case VK_ESCAPE:
            return 27;
        case VK_BACK:
            return '\b';
        default:
            return 0;
    }
}

UINT KeyOfChar(char ch, bool* shift) {
    *shift = std::isupper(static_cast<unsigned char>(ch)) != 0;
    if (std::isalpha(static_cast<unsigned char>(ch)))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(ch)));
    if (std::isdigit(static_cast<unsigned char>(ch)))
        return static_cast<UINT>(ch);
    if (ch == ' ')
        return VK_SPACE;
    return 0xBA;  // a printable key of its own; the character carries the meaning
}

}  // namespace

Display& Install(int width, int height) {
    SetDisplay(std::make_unique<HeadlessDisplay>(width, height));
    return CurrentDisplay();
}

void SetScale(double scale) {
    if (HeadlessDisplay* display = Current())
        display->SetScale(scale);
}

Surface Screenshot() {
    SIZE size = CurrentDisplay().ScreenSize();
    Surface desktop(size.cx, size.cy, PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
    for (HWND window : TopLevelWindows()) {
        if (!IsWindowVisible(window) || IsIconic(window))
            continue;
        RECT outer;
        GetWindowRect(window, &outer);
        Compose(desktop, window, {outer.left, outer.top});
    }
    return desktop;
}

bool SaveScreenshot(const std::string& hostPath, std::string* error) {
    return WritePng(Screenshot(), hostPath.c_str(), error);
}

Surface WindowShot(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    Surface shot(outer.right - outer.left, outer.bottom - outer.top, 0);
    if (Data(window))
        Compose(shot, window, {0, 0});
    return shot;
}

void AddStep(Step step) {
    Driver().steps.push_back(std::move(step));
}
std::size_t PendingSteps() {
    return Driver().steps.size();
}
void ClearSteps() {
    Driver().steps.clear();
}
void SetStallHandler(std::function<void(const std::string&)> handler) {
    Driver().stall = std::move(handler);
}

HWND FindWindowByCaption(const std::string& caption) {
    const auto& windows = TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IsWindowVisible(*it) && IsWindowEnabled(*it) && Data(*it)->text == caption)
            return *it;
    return nullptr;
}

HWND ActiveWindow() {
    return GetActiveWindow();
}

std::string ControlText(HWND dialog, int id) {
    return GetWindowTextString(GetDlgItem(dialog, id));
}

void SetControlText(HWND dialog, int id, const std::string& text) {
    SetWindowTextA(GetDlgItem(dialog, id), text.c_str());
}

void Click(HWND control) {
    HWND top = TopLevelOf(control);
    POINT center = CenterOf(control);
    InputMouse(top, MouseAction::move, center);
    InputMouse(top, MouseAction::leftDown, center);
    InputMouse(top, MouseAction::leftUp, center);
}

void ClickControl(HWND dialog, int id) {
    Click(GetDlgItem(dialog, id));
}

void PressKey(UINT key, bool shift, bool control, bool alt) {
    HWND top = GetActiveWindow();
    InputKey(top, key, true, shift, control, alt);
    if (char ch = CharOfKey(key, shift); ch && !control)
        InputChar(top, ch);
    InputKey(top, key, false, shift, control, alt);
}

void Type(const std::string& text) {
    HWND top = GetActiveWindow();
    for (char ch : text) {
        bool shift = false;
        UINT key = KeyOfChar(ch, &shift);
        InputKey(top, key, true, shift, false, false);
        InputChar(top, ch);
        InputKey(top, key, false, shift, false, false);
    }
}

void CloseBox(HWND window) {
    InputClose(window);
}
void MouseMove(HWND window, POINT client) {
    InputMouse(window, MouseAction::move, client);
}
void MouseDown(HWND window, POINT client) {
    InputMouse(window, MouseAction::leftDown, client);
}
void MouseUp(HWND window, POINT client) {
    InputMouse(window, MouseAction::leftUp, client);
}

DWORD Now() {
    return CurrentDisplay().Now();
}

void AdvanceClock(DWORD milliseconds) {
    if (HeadlessDisplay* display = Current())
        display->Advance(milliseconds);
}

}  // namespace aqx::headless

namespace aqx {

std::unique_ptr<Display> MakeHeadlessDisplay(int width, int height) {
    return std::make_unique<headless::HeadlessDisplay>(width, height);
}

}  // namespace aqx
