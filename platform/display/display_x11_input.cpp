// The X11 display's input: events turned into the window system's input, and the wait for
// them.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/core/log.h"
#include "platform/display/display_x11.h"

#include <X11/keysym.h>
#undef CursorShape

namespace aqx::x11 {
namespace {

// The virtual key of an unshifted key symbol; 0 for keys the window system has no use for.
UINT VirtualKeyOf(KeySym symbol) {
    if (symbol >= XK_a && symbol <= XK_z)
        return static_cast<UINT>('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return static_cast<UINT>(symbol);
    if (symbol >= XK_0 && symbol <= XK_9)
        return static_cast<UINT>(symbol);
    if (symbol >= XK_F1 && symbol <= XK_F12)
        return static_cast<UINT>(0x70 + (symbol - XK_F1));
    static const std::map<KeySym, UINT> kKeys = {
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},
        {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB},
        {XK_Escape, VK_ESCAPE},
        {XK_space, VK_SPACE},
        {XK_BackSpace, VK_BACK},
        {XK_Delete, VK_DELETE},
        {XK_KP_Delete, VK_DELETE},
        {XK_Left, VK_LEFT},
        {XK_KP_Left, VK_LEFT},
        {XK_Up, VK_UP},
        {XK_KP_Up, VK_UP},
        {XK_Right, VK_RIGHT},
        {XK_KP_Right, VK_RIGHT},
        {XK_Down, VK_DOWN},
        {XK_KP_Down, VK_DOWN},
        {XK_Home, VK_HOME},
        {XK_KP_Home, VK_HOME},
        {XK_End, VK_END},
        {XK_KP_End, VK_END},
        {XK_Prior, VK_PRIOR},
        {XK_KP_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},
        {XK_KP_Next, VK_NEXT},
        {XK_Shift_L, VK_SHIFT},
        {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CONTROL},
        {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},
        {XK_Alt_R, VK_MENU},
        {XK_Meta_L, VK_MENU},
        {XK_Meta_R, VK_MENU},
        // The punctuation keys of a US keyboard, by their Windows codes.
        {XK_semicolon, 0xBA},
        {XK_equal, 0xBB},
        {XK_comma, 0xBC},
        {XK_minus, 0xBD},
        {XK_period, 0xBE},
        {XK_slash, 0xBF},
        {XK_grave, 0xC0},
        {XK_bracketleft, 0xDB},
        {XK_backslash, 0xDC},
        {XK_bracketright, 0xDD},
        {XK_apostrophe, 0xDE},
    };
    auto found = kKeys.find(symbol);
    return found == kKeys.end() ? 0 : found->second;
}

// The character a key press types. The editing keys give the control characters Windows
// gives them; other keys give what the keyboard map says, when it is one printable byte.
char CharacterOf(UINT key, const char* text, int length) {
    if (char control = EditingKeyCharacter(key))
        return control;
    if (key == VK_DELETE || length != 1)
        return 0;
    auto byte = static_cast<unsigned char>(text[0]);
    return byte >= 0x20 && byte != 0x7F ? static_cast<char>(byte) : 0;
}

}  // namespace

DWORD X11Display::Now() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void X11Display::Wait(int timeout) {
    DWORD start = Now();
    for (;;) {
        if (DrainEvents())
            return;
        int remaining = -1;
        if (timeout >= 0) {
            remaining = timeout - static_cast<int>(Now() - start);
            if (remaining <= 0)
                return;
        }
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        int ready = ::poll(&connection, 1, remaining);
        if (ready == 0)
            return;
        if (ready < 0 && errno != EINTR) {
            Log(LogLevel::error, "X11: cannot wait for the display: %s", std::strerror(errno));
            return;
        }
        // A closed connection shows as readable; XPending then reports it (Xlib ends the
        // process through its I/O error handler, as there is nothing left to show on).
    }
}

// Handles every event that has arrived; true when any of it went to the window system.
bool X11Display::DrainEvents() {
    bool delivered = false;
    XFlush(m_display);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        delivered = Handle(event) || delivered;
    }
    XFlush(m_display);
    return delivered;
}

bool X11Display::Handle(XEvent& event) {
    if (event.type == MappingNotify) {
        // xdotool types characters missing from the keymap by remapping a spare key.
        XRefreshKeyboardMapping(&event.xmapping);
        return false;
    }
    if (event.type == PropertyNotify) {
        if (event.xproperty.window == m_root &&
            event.xproperty.atom == m_atoms[netSupportingWmCheck])
            WindowManagerChanged();
        return false;
    }
    HWND window = WindowOf(event.xany.window);
    NativeWindow* native = Find(window);
    if (!native || !Data(window))
        return false;
    switch (event.type) {
        case Expose: {
            const XExposeEvent& expose = event.xexpose;
            RECT area{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
            PutFrame(window, *native, area);
            if (WindowData* data = Data(window); data->surface) {
                POINT offset = ClientOffset(window, *native);
                OffsetRect(&area, -offset.x, -offset.y);
                Put(*native, *data->surface, area, offset);
            }
            return false;
        }
        case ConfigureNotify:
            return Configured(window, *native, event.xconfigure);
        case MapNotify:
            native->viewable = true;
            if (GetActiveWindow() == window)
                Focus(window, *native);
            return false;
        case UnmapNotify:
            native->viewable = false;
            if (m_focused == window)
                m_focused = nullptr;
            return false;
        case ReparentNotify:
            native->reparented = event.xreparent.parent != m_root;
            return false;
        case DestroyNotify:
            // Destroyed by another client: the window is gone from the screen, which a user
            // can only take as closing it. If it stays, its next change makes a new X window.
            m_byId.erase(native->id);
            m_windows.erase(window);
            if (m_focused == window)
                m_focused = nullptr;
            InputClose(window);
            return true;
        case ClientMessage:
            if (event.xclient.message_type != m_atoms[wmProtocols] ||
                static_cast<Atom>(event.xclient.data.l[0]) != m_atoms[wmDeleteWindow])
                return false;
            InputClose(window);
            return true;
        case KeyPress:
            return Key(window, event.xkey, true);
        case KeyRelease:
            return Key(window, event.xkey, false);
        case ButtonPress:
            return Button(window, *native, event.xbutton, true);
        case ButtonRelease:
            return Button(window, *native, event.xbutton, false);
        case MotionNotify:
            return Motion(window, *native, event.xmotion);
        case FocusIn:
            return Focused(window, event.xfocus);
        default:
            return false;
    }
}

bool X11Display::Configured(HWND window, NativeWindow& native, const XConfigureEvent& event) {
    // Where the window lies: the server's word when it is still a child of the root, the
    // window manager's (a synthetic event, in root coordinates) once it sits in a frame.
    if (event.send_event || !native.reparented) {
        POINT origin{event.x, event.y};
        auto& asked = native.pendingOrigins;
        auto ours = std::find_if(asked.begin(), asked.end(), [&](POINT point) {
            return point.x == origin.x && point.y == origin.y;
        });
        if (ours != asked.end() && !event.send_event) {
            // One of our own moves coming back, behind the ones that followed it.
            asked.erase(asked.begin(), ours + 1);
        } else if (origin.x != native.position.x || origin.y != native.position.y) {
            asked.clear();
            native.position = origin;
            WindowData* data = Data(window);
            POINT offset = ClientOffset(window, native);
            OffsetRect(&data->rect, origin.x - offset.x - data->rect.left,
                       origin.y - offset.y - data->rect.top);
        }
    }
    SIZE size{event.width, event.height};
    auto& pending = native.pendingSizes;
    auto ours = std::find_if(pending.begin(), pending.end(),
                             [&](SIZE asked) { return SameSize(asked, size); });
    if (ours != pending.end()) {
        pending.erase(pending.begin(), ours + 1);
        return false;
    }
    pending.clear();
    if (SameSize(size, native.size))
        return false;
    native.size = size;
    POINT offset = ClientOffset(window, native);
    SIZE client{size.cx, size.cy};
    if (native.ownFrame) {
        WindowData* data = Data(window);
        RECT insets = NonClientInsets(data->style, data->exStyle);
        client = {std::max<LONG>(size.cx - offset.x - insets.right, 0),
                  std::max<LONG>(size.cy - offset.y - insets.bottom, 0)};
    }
    InputResized(window, client.cx, client.cy);
    SyncFrame(window, native);
    return true;
}

// The X focus moved to one of our windows: by a window manager, or by a click on a window
// that takes the focus. The window system activates the window, or the modal dialog that
// disabled it, which then takes the focus back.
bool X11Display::Focused(HWND window, const XFocusChangeEvent& event) {
    // A keyboard grab (a window manager's key binding) lends the focus for a moment only.
    if (event.mode == NotifyGrab || event.mode == NotifyUngrab)
        return false;
    if (event.detail == NotifyPointer || event.detail == NotifyInferior)
        return false;
    // Made before our last focus request reached the server: that request has its own event.
    if (event.serial < m_focusSerial)
        return false;
    if (window == m_focused)
        return false;
    m_focused = window;
    InputActivate(window);
    return true;
}

bool X11Display::Key(HWND window, XKeyEvent& event, bool down) {
    char text[8] = "";
    KeySym typed = 0;
    int length = XLookupString(&event, text, sizeof text, &typed, nullptr);
    UINT key = VirtualKeyOf(XLookupKeysym(&event, 0));
    // The state holds the modifiers as they were before this event.
    bool shift = key == VK_SHIFT ? down : (event.state & ShiftMask) != 0;
    bool control = key == VK_CONTROL ? down : (event.state & ControlMask) != 0;
    bool alt = key == VK_MENU ? down : (event.state & Mod1Mask) != 0;
    char character = down && !control ? CharacterOf(key, text, length) : 0;
    if (!key && !character)
        return false;
    if (key)
        InputKey(window, key, down, shift, control, alt);
    // With Alt held the window system makes it WM_SYSCHAR, for the dialog's mnemonics.
    if (character)
        InputChar(window, character);
    return true;
}

// A press in the frame we draw: it activates the window (or its modal dialog); held on the
// caption it moves the window, released on the close box it closes it. Returns false for
// what belongs to the client area, a release too when the press was the client area's.
bool X11Display::FrameButton(HWND window, NativeWindow& native, const XButtonEvent& event,
                             bool down) {
    using Press = NativeWindow::Press;
    if (!down) {
        if (native.press == Press::none || event.button != Button1)
            return false;
        if (native.press == Press::closeBox &&
            FrameAreaAt(window, {event.x, event.y}) == FrameArea::closeBox)
            InputClose(window);
        native.press = Press::none;
        return true;
    }
    FrameArea area = FrameAreaAt(window, {event.x, event.y});
    if (area == FrameArea::client || area == FrameArea::outside)
        return false;
    if (event.button != Button1 && event.button != Button3)
        return true;
    InputActivate(window);
    // A disabled window (the owner of a modal dialog) stays where it is.
    if (event.button != Button1 || !IsWindowEnabled(window))
        return true;
    if (area == FrameArea::caption) {
        WindowData* data = Data(window);
        native.press = Press::caption;
        native.pressRoot = {event.x_root, event.y_root};
        native.pressOrigin = {data->rect.left, data->rect.top};
    } else if (area == FrameArea::closeBox) {
        native.press = Press::closeBox;
    }
    return true;
}

bool X11Display::Motion(HWND window, NativeWindow& native, const XMotionEvent& event) {
    if (native.press == NativeWindow::Press::caption) {
        // The window follows the pointer; the window system's rectangle with it, so that
        // GetWindowRect and the client origin stay true.
        POINT origin{native.pressOrigin.x + event.x_root - native.pressRoot.x,
                     native.pressOrigin.y + event.y_root - native.pressRoot.y};
        if (origin.x == native.position.x && origin.y == native.position.y)
            return false;
        WindowData* data = Data(window);
        OffsetRect(&data->rect, origin.x - data->rect.left, origin.y - data->rect.top);
        native.position = origin;
        native.pendingOrigins.push_back(origin);
        XMoveWindow(m_display, native.id, origin.x, origin.y);
        return false;
    }
    if (native.press != NativeWindow::Press::none)
        return false;
    POINT offset = ClientOffset(window, native);
    POINT client{event.x - offset.x, event.y - offset.y};
    // Over the frame the client area hears nothing, unless a press in it is still held.
    bool held = (event.state & (Button1Mask | Button3Mask)) != 0;
    if (native.ownFrame && !held && FrameAreaAt(window, {event.x, event.y}) != FrameArea::client)
        return false;
    InputMouse(window, MouseAction::move, client);
    return true;
}

bool X11Display::Button(HWND window, NativeWindow& native, const XButtonEvent& event, bool down) {
    if (native.ownFrame && FrameButton(window, native, event, down))
        return true;
    MouseAction action;
    switch (event.button) {
        case Button1:
            action = down ? MouseAction::leftDown : MouseAction::leftUp;
            break;
        case Button3:
            action = down ? MouseAction::rightDown : MouseAction::rightUp;
            break;
        case Button4:
            if (!down)
                return false;
            action = MouseAction::wheelUp;
            break;
        case Button5:
            if (!down)
                return false;
            action = MouseAction::wheelDown;
            break;
        default:
            return false;
    }
    POINT offset = ClientOffset(window, native);
    InputMouse(window, action, {event.x - offset.x, event.y - offset.y});
    return true;
}

}  // namespace aqx::x11
