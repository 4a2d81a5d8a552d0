// The message queue, timers, painting order and input routing.
#include <array>
#include <deque>

#include "platform/gui/display.h"
#include "platform/gui/window_internal.h"

namespace aqx {
namespace {

struct Timer {
    HWND window;
    std::uintptr_t id;
    UINT period;
    DWORD due;
    TIMERPROC callback;
};

// Input waits in a queue of its own, behind posted messages, and finds its window only
// when it is taken: a click lands on whatever has the capture then, keys on whatever has
// the focus then, so input typed ahead follows the focus changes it causes.
struct RawInput {
    enum class Kind { mouseInput, keyInput, charInput, closeInput, activateInput } kind;
    HWND top;
    MouseAction action = MouseAction::move;
    POINT screen{0, 0};
    UINT key = 0;
    bool down = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    char ch = 0;
};

struct Loop {
    std::deque<MSG> posted;
    std::deque<RawInput> input;
    std::vector<Timer> timers;
    std::array<bool, 256> keysDown{};       // as the input arrived
    std::array<bool, 256> keysAtMessage{};  // as of the last input message taken
    POINT cursor{0, 0};
    HCURSOR cursorHandle = nullptr;
    std::uintptr_t nextTimerId = 0x7F00;
};

Loop& State() {
    static Loop loop;
    return loop;
}

// Signed distance between two tick counts, correct across the 32-bit wrap.
long Until(DWORD due, DWORD now) {
    return static_cast<long>(static_cast<std::int32_t>(due - now));
}

bool TakePaint(MSG* message) {
    for (HWND top : TopLevelWindows()) {
        WindowData* window = Data(top);
        if (window && window->invalid && (window->style & WS_VISIBLE)) {
            *message = MSG{top, WM_PAINT, 0, 0, CurrentDisplay().Now(), State().cursor};
            return true;
        }
    }
    return false;
}

bool TakeTimer(MSG* message, bool remove) {
    Loop& loop = State();
    DWORD now = CurrentDisplay().Now();
    Timer* earliest = nullptr;
    for (Timer& timer : loop.timers)
        if (Until(timer.due, now) <= 0 && (!earliest || Until(timer.due, earliest->due) < 0))
            earliest = &timer;
    if (!earliest)
        return false;
    *message = MSG{
        earliest->window, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->callback), now,
        loop.cursor};
    if (remove)
        earliest->due = now + earliest->period;
    return true;
}

// Milliseconds until the next timer is due, or -1 when there is none.
int NextTimerTimeout() {
    Loop& loop = State();
    if (loop.timers.empty())
        return -1;
    DWORD now = CurrentDisplay().Now();
    long soonest = Until(loop.timers.front().due, now);
    for (const Timer& timer : loop.timers)
        soonest = std::min(soonest, Until(timer.due, now));
    return static_cast<int>(std::max(soonest, 0L));
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State().posted.push_back(
        MSG{window, message, wParam, lParam, CurrentDisplay().Now(), State().cursor});
}

HWND DeepestChildAt(HWND top, POINT client) {
    HWND found = top;
    POINT point = client;
    for (;;) {
        HWND deeper = ChildWindowFromPoint(found, point);
        if (deeper == found)
            return found;
        const RECT& rect = Data(deeper)->rect;
        point.x -= rect.left;
        point.y -= rect.top;
        found = deeper;
    }
}

HWND KeyboardTarget(HWND top) {
    HWND focus = GetFocus();
    return focus && TopLevelOf(focus) == top ? focus : top;
}

// Hands the activation to top, or to the pop-up that disabled it (a modal dialog over its
// owner). The display hears of it even when nothing changed here: a window manager may have
// given its focus to the disabled owner, and it must go back to the dialog.
void Activate(HWND top) {
    HWND target = IsWindowEnabled(top) ? top : LastActivePopup(top);
    if (!target || !IsWindowEnabled(target))
        return;
    SetActiveWindow(target);
    if (Data(target))
        CurrentDisplay().WindowChanged(target);
}

// Input that only moves the activation: a window manager's focus, and on a disabled window
// a click or the close box, which a modal loop turns into the activation of its dialog
// (closing the owner of a modal dialog is no way to leave the dialog).
bool ActivationOnly(const RawInput& input) {
    if (!Data(input.top))
        return false;
    bool press = input.kind == RawInput::Kind::mouseInput &&
                 (input.action == MouseAction::leftDown || input.action == MouseAction::rightDown);
    bool disabled = !IsWindowEnabled(input.top);
    if (input.kind == RawInput::Kind::activateInput ||
        (disabled && (press || input.kind == RawInput::Kind::closeInput))) {
        Activate(input.top);
        return true;
    }
    return false;
}

// The message a piece of input becomes now, or false when it is dropped (its window is
// gone or disabled, as the owner of a modal dialog is). remove: the input is being taken,
// so its side effects (cursor shape, activation) happen.
bool Resolve(const RawInput& input, MSG* message, bool remove) {
    Loop& loop = State();
    HWND top = input.top;
    // Keys that reach a disabled window (a window manager focused the owner of a modal
    // dialog) belong to the active window, or to the dialog that disabled it.
    bool keyboard =
        input.kind == RawInput::Kind::keyInput || input.kind == RawInput::Kind::charInput;
    if (keyboard && Data(top) && !IsWindowEnabled(top)) {
        HWND active = GetActiveWindow();
        top = active && IsWindowEnabled(active) ? active : LastActivePopup(top);
    }
    if (!Data(top) || !IsWindowEnabled(top))
        return false;
    *message = MSG{nullptr, 0, 0, 0, CurrentDisplay().Now(), input.screen};
    switch (input.kind) {
        case RawInput::Kind::closeInput:
            *message = MSG{top, WM_SYSCOMMAND, SC_CLOSE, 0, message->time, input.screen};
            return true;
        case RawInput::Kind::keyInput: {
            if (remove) {
                // The modifiers as they were when this key was pressed, not as they are now.
                loop.keysAtMessage[VK_SHIFT] = input.shift;
                loop.keysAtMessage[VK_CONTROL] = input.control;
                loop.keysAtMessage[VK_MENU] = input.alt;
            }
            bool system = input.alt && input.key != VK_MENU;
            message->hwnd = KeyboardTarget(top);
            message->message = input.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                          : (system ? WM_SYSKEYUP : WM_KEYUP);
            message->wParam = input.key;
            message->lParam = system ? (1 << 29) : 0;
            return true;
        }
        case RawInput::Kind::charInput:
            message->hwnd = KeyboardTarget(top);
            message->message = input.alt ? WM_SYSCHAR : WM_CHAR;
            message->wParam = static_cast<unsigned char>(input.ch);
            message->lParam = input.alt ? (1 << 29) : 0;
            return true;
        case RawInput::Kind::mouseInput:
        case RawInput::Kind::activateInput:
            break;
    }
    HWND target = GetCapture();
    if (!target || TopLevelOf(target) != top) {
        POINT client = input.screen;
        ScreenToClient(top, &client);
        target = DeepestChildAt(top, client);
        if (!IsWindowEnabled(target))
            return false;
    }
    POINT local = input.screen;
    ScreenToClient(target, &local);
    LPARAM where = MAKELPARAM(local.x, local.y);
    WPARAM keys = (loop.keysAtMessage[VK_SHIFT] ? MK_SHIFT : 0) |
                  (loop.keysAtMessage[VK_CONTROL] ? MK_CONTROL : 0) |
                  (loop.keysAtMessage[VK_LBUTTON] ? MK_LBUTTON : 0);
    message->hwnd = target;
    message->lParam = where;
    switch (input.action) {
        case MouseAction::move:
            if (remove && !GetCapture())
                SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                             MAKELPARAM(1, WM_MOUSEMOVE));
            message->message = WM_MOUSEMOVE;
            message->wParam = keys;
            break;
        case MouseAction::leftDown:
            if (remove && GetActiveWindow() != top)
                SetActiveWindow(top);
            message->message = WM_LBUTTONDOWN;
            message->wParam = keys | MK_LBUTTON;
            break;
        case MouseAction::leftUp:
            message->message = WM_LBUTTONUP;
            message->wParam = keys & ~MK_LBUTTON;
            break;
        case MouseAction::rightDown:
            message->message = WM_RBUTTONDOWN;
            message->wParam = keys;
            break;
        case MouseAction::rightUp:
            message->message = WM_RBUTTONUP;
            message->wParam = keys;
            break;
        case MouseAction::wheelUp:
        case MouseAction::wheelDown:
            message->message = WM_MOUSEWHEEL;
            message->wParam = MAKEWPARAM(static_cast<int>(keys),
                                         input.action == MouseAction::wheelUp ? 120 : -120);
            message->lParam = MAKELPARAM(input.screen.x, input.screen.y);
            break;
    }
    return true;
}

// The first input that still has somewhere to go, taken off the queue when remove is set.
bool TakeInput(MSG* message, bool remove) {
    auto& input = State().input;
    while (!input.empty()) {
        RawInput next = input.front();
        if (ActivationOnly(next)) {
            input.pop_front();
            continue;
        }
        bool resolved = Resolve(next, message, false);
        if (!resolved || remove)
            input.pop_front();
        if (!resolved)
            continue;
        if (remove)
            Resolve(next, message, true);
        return true;
    }
    return false;
}

}  // namespace

void ForgetTimers(HWND window) {
    auto& timers = State().timers;
    std::erase_if(timers, [&](const Timer& timer) { return timer.window == window; });
    std::erase_if(State().posted, [&](const MSG& message) {
        return message.hwnd == window && message.message == WM_TIMER;
    });
}

void InputMouse(HWND top, MouseAction action, POINT client) {
    if (!Data(top))
        return;
    POINT origin = ClientOrigin(top);
    State().cursor = {origin.x + client.x, origin.y + client.y};
    if (action == MouseAction::leftDown)
        State().keysDown[VK_LBUTTON] = true;
    if (action == MouseAction::leftUp)
        State().keysDown[VK_LBUTTON] = false;
    State().input.push_back({RawInput::Kind::mouseInput, top, action, State().cursor});
}

char EditingKeyCharacter(UINT key) {
    switch (key) {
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

void InputKey(HWND top, UINT key, bool down, bool shift, bool control, bool alt) {
    Loop& loop = State();
    loop.keysDown[VK_SHIFT] = shift;
    loop.keysDown[VK_CONTROL] = control;
    loop.keysDown[VK_MENU] = alt;
    loop.keysDown[key & 0xFF] = down;
    RawInput input{RawInput::Kind::keyInput, top};
    input.key = key;
    input.down = down;
    input.shift = shift;
    input.control = control;
    input.alt = alt;
    loop.input.push_back(input);
}

void InputChar(HWND top, char ch) {
    RawInput input{RawInput::Kind::charInput, top};
    input.ch = ch;
    input.alt = State().keysDown[VK_MENU];
    State().input.push_back(input);
}

void InputClose(HWND top) {
    State().input.push_back({RawInput::Kind::closeInput, top});
}

void InputActivate(HWND top) {
    State().input.push_back({RawInput::Kind::activateInput, top});
}

void InputResized(HWND top, int clientWidth, int clientHeight) {
    WindowData* window = Data(top);
    if (!window)
        return;
    RECT insets = NonClientInsets(window->style, window->exStyle);
    RECT client;
    GetClientRect(top, &client);
    if (client.right == clientWidth && client.bottom == clientHeight)
        return;
    window->rect.right = window->rect.left + clientWidth + insets.left + insets.right;
    window->rect.bottom = window->rect.top + clientHeight + insets.top + insets.bottom;
    ResizeSurface(*window);
    InvalidateRect(top, nullptr, TRUE);
    SendMessageA(top, WM_SIZE, 0, MAKELPARAM(clientWidth, clientHeight));
}

bool PumpMessage() {
    MSG message;
    if (!GetMessageA(&message, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

void PumpPending() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    PresentPending();
}

}  // namespace aqx

using aqx::Data;

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    aqx::WindowData* data = Data(window);
    return data && data->proc ? data->proc(window, message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !Data(window))
        return FALSE;
    aqx::Post(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    aqx::Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

namespace aqx {
namespace {

// GetKeyState answers for the moment of the message being handled, as on Windows, so a
// handler sees the button down while a release is still waiting in the queue.
void TrackKeyState(const MSG& message) {
    auto& keys = State().keysAtMessage;
    switch (message.message) {
        case WM_LBUTTONDOWN:
            keys[0x01] = true;
            break;
        case WM_LBUTTONUP:
            keys[0x01] = false;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            keys[message.wParam & 0xFF] = true;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            keys[message.wParam & 0xFF] = false;
            break;
        default:
            return;
    }
}

}  // namespace
}  // namespace aqx

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT remove) {
    auto& loop = aqx::State();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!loop.posted.empty()) {
            *message = loop.posted.front();
            if (remove & PM_REMOVE)
                loop.posted.pop_front();
            return TRUE;
        }
        if (aqx::TakeInput(message, remove & PM_REMOVE)) {
            if (remove & PM_REMOVE)
                aqx::TrackKeyState(*message);
            return TRUE;
        }
        if (aqx::TakePaint(message) || aqx::TakeTimer(message, remove & PM_REMOVE))
            return TRUE;
        // Take what input the display has waiting, without blocking, and look again.
        if (attempt == 0)
            aqx::CurrentDisplay().Wait(0);
    }
    return FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
    while (!PeekMessageA(message, window, first, last, PM_REMOVE)) {
        aqx::PresentPending();
        aqx::CurrentDisplay().Wait(aqx::NextTimerTimeout());
    }
    return message->message != WM_QUIT;
}

DWORD MsgWaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
        return WAIT_OBJECT_0;
    aqx::PresentPending();
    // A due timer is a message too, so the wait ends at the next one at the latest.
    int timeout =
        milliseconds == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, 0x7FFFFFFF));
    int timer = aqx::NextTimerTimeout();
    if (timer >= 0 && (timeout < 0 || timer < timeout))
        timeout = timer;
    aqx::CurrentDisplay().Wait(timeout);
    return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL TranslateMessage(const MSG*) {
    // The displays deliver characters themselves (WM_CHAR follows WM_KEYDOWN in the queue).
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message->message == WM_PAINT && message->hwnd && aqx::IsTopLevel(*Data(message->hwnd))) {
        aqx::PaintTopLevel(message->hwnd);
        return 0;
    }
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                     message->time);
        return 0;
    }
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT milliseconds, TIMERPROC callback) {
    auto& loop = aqx::State();
    if (window && !Data(window))
        return 0;
    if (!window)
        id = loop.nextTimerId++;
    DWORD due = aqx::CurrentDisplay().Now() + milliseconds;
    for (aqx::Timer& timer : loop.timers) {
        if (timer.window == window && timer.id == id) {
            timer = aqx::Timer{window, id, milliseconds, due, callback};
            return id ? id : 1;
        }
    }
    loop.timers.push_back(aqx::Timer{window, id, milliseconds, due, callback});
    return id ? id : 1;
}

BOOL KillTimer(HWND window, std::uintptr_t id) {
    auto& loop = aqx::State();
    auto before = loop.timers.size();
    std::erase_if(loop.timers, [&](const aqx::Timer& timer) {
        return timer.window == window && timer.id == id;
    });
    // A WM_TIMER already taken from the queue is not undone, as on Windows; queued ones are.
    std::erase_if(loop.posted, [&](const MSG& message) {
        return message.hwnd == window && message.message == WM_TIMER && message.wParam == id;
    });
    return loop.timers.size() != before;
}

DWORD GetTickCount() {
    return aqx::CurrentDisplay().Now();
}

SHORT GetKeyState(int key) {
    return aqx::State().keysAtMessage[key & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int key) {
    return aqx::State().keysDown[key & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    *point = aqx::State().cursor;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = aqx::State().cursorHandle;
    aqx::State().cursorHandle = cursor;
    if (cursor != previous)
        aqx::CurrentDisplay().SetCursorShape(aqx::ShapeOfCursor(cursor));
    return previous;
}

HCURSOR GetCursor() {
    return aqx::State().cursorHandle;
}
