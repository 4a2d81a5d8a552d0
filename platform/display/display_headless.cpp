// The headless display: windows composited in memory on demand, a clock that jumps to the
// next timer instead of sleeping, and the driver's steps run whenever the program waits.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/display/backends.h"
#include "platform/display/headless.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/window_internal.h"

namespace aqx::headless {
namespace {

// The pending driver steps, of which Wait runs at most one per call, and the handler called when
// the program waits without a timeout and no step can finish.
struct DriverState {
    std::deque<Step> steps;
    std::function<void(const std::string&)> stall;
};

DriverState& Driver() {
    static DriverState state;
    return state;
}

// Window notifications and Present do nothing: pixels stay in each window's surface and are
// composited only by Screenshot and WindowShot.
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
    // The clock starts at 0 and moves only through Advance and through Wait with a positive
    // timeout.
    DWORD Now() override { return m_clock; }
    void Advance(DWORD milliseconds) { m_clock += milliseconds; }

    // A zero timeout is a poll and returns at once. A finished step counts as new work and leaves
    // the clock alone. Otherwise a positive timeout jumps the clock by all of it, so Wait(50) at
    // time 100 leaves Now() at 150. A negative timeout with nothing to run is a stall.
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
            // If the handler returns, Wait returns to its caller.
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
        // Copied so that the callable survives a step that clears or changes the queue while it
        // runs.
        Step step = steps.front();
        // A step that returns false stays first in the queue and is tried again at the next Wait.
        if (!step())
            return false;
        // The check covers a step that emptied the queue itself, for example through ClearSteps.
        if (!steps.empty())
            steps.pop_front();
        return true;
    }

    SIZE m_size;
    double m_scale = 1.0;
    DWORD m_clock = 0;
    CursorShape m_cursor = CursorShape::arrow;
};

// Null when the current display is another backend; SetScale and AdvanceClock then do nothing.
HeadlessDisplay* Current() {
    return dynamic_cast<HeadlessDisplay*>(&CurrentDisplay());
}

void Compose(Surface& target, HWND window, POINT at) {
    // The target is moved into a shared surface because the frame is drawn through a surface DC;
    // it is moved back afterwards.
    auto surface = std::make_shared<Surface>(std::move(target));
    RECT all{0, 0, surface->width, surface->height};
    HDC dc = CreateSurfaceDC(surface, {0, 0}, all);
    DrawWindowFrame(dc, window, at);
    DeleteDC(dc);
    target = std::move(*surface);
    WindowData* data = Data(window);
    if (!data->surface)
        return;
    POINT origin = ClientOrigin(window);
    RECT outer;
    GetWindowRect(window, &outer);
    // dx and dy place the client area within the image. With the outer rect at left 100, the
    // client origin at x 104 and at.x 100, dx is 104; WindowShot passes at 0, which gives 4.
    int dx = at.x + origin.x - outer.left, dy = at.y + origin.y - outer.top;
    const Surface& source = *data->surface;
    // Client pixels that fall outside the target are skipped, not wrapped.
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
    // Integer division rounds down: a rect from 10 to 31 gives 20. The point is then turned into
    // the top-level window's client coordinates, which InputMouse takes.
    POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(TopLevelOf(control), &center);
    return center;
}

char CharOfKey(UINT key, bool shift) {
    // Letter key codes are upper case; adding 32 gives the lower-case letter, so 'A' without shift
    // types 'a'.
    if (key >= 'A' && key <= 'Z')
        return static_cast<char>(shift ? key : key + 32);
    if (key >= '0' && key <= '9')
        return static_cast<char>(key);
    if (key == VK_SPACE)
        return ' ';
    // PressKey sends no character when this result is zero.
    return EditingKeyCharacter(key);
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
    // Windows are drawn in TopLevelWindows order, so a later one covers an earlier one.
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
    // The shot is black (pixel 0) wherever nothing is composed, and stays all black for a handle
    // with no window data.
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
    // The search runs from the end of TopLevelWindows, and only visible, enabled windows whose
    // caption matches exactly count.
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
    // The move, the press and the release all go to the top-level window, at the control's centre
    // in its client coordinates.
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
    // The character goes between the key-down and the key-up, and is not sent at all while control
    // is held.
    if (char ch = CharOfKey(key, shift); ch && !control)
        InputChar(top, ch);
    InputKey(top, key, false, shift, control, alt);
}

void Type(const std::string& text) {
    HWND top = GetActiveWindow();
    // Each character becomes a key-down, the character and a key-up sent to the active window,
    // with control and alt never held.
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
