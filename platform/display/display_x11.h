// The X11 display's own parts: the display class and what it keeps for each window. Only
// the display_x11*.cpp files include this, so that Xlib's macros reach nothing else.
//
// One X window per top-level window that has been shown. Where a window manager runs, it
// draws the frames, so an X window holds only the client area and lies at the client origin
// the window system computes; GetWindowRect keeps the frame of our own model. Where none
// runs (checked as each X window is made), the X window covers the whole window and the
// display draws the classic frame and caption itself, and moves the window by its caption;
// a manager that starts or ends later takes the frames over or hands them back.
// What the user or the window manager does to a window (a resize, a move, the close box,
// the focus) comes back through the Input* functions of the window system.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/display/backends.h"
#include "platform/gui/window_internal.h"

// Xlib last: its macros (None, Bool, Status, ...) must not reach into the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X.h names a QueryBestSize class CursorShape; ours is the enum of display.h.
#undef CursorShape

namespace aqx::x11 {

// Motif decoration hints: the window manager's whole frame, or a border alone.
inline constexpr long kAllDecorations = -1;
inline constexpr long kBorderDecoration = 2;

// What was last asked of the server for one window, so a change sends only what changed.
struct NativeWindow {
    Window id = 0;
    std::u32string title;
    bool titled = false;
    Window transientFor = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool iconSet = false;
    POINT position{0, 0};  // client origin on the screen
    SIZE size{0, 0};       // client size
    bool hinted = false;
    bool resizable = false;
    SIZE hintedSize{0, 0};
    long decorations = kAllDecorations;
    bool mapped = false;    // asked to be shown
    bool viewable = false;  // shown, as the server reported
    bool reparented = false;
    bool maximized = false;
    bool minimized = false;
    // Sizes we asked for whose ConfigureNotify has not come back yet: those are no resize
    // by the user.
    std::deque<SIZE> pendingSizes;
    // Likewise the places we moved the window to (the server's events trail a drag).
    std::deque<POINT> pendingOrigins;

    // No window manager: the X window is the whole window, and its frame is ours to draw.
    bool ownFrame = false;
    std::shared_ptr<Surface> frame;  // the whole window; only the frame around the client shows
    bool frameActive = false;
    std::string frameTitle;
    DWORD frameStyle = 0;
    HICON frameIcon = nullptr;
    // A press in the frame, followed until its release: the caption dragged, the close box.
    enum class Press { none, caption, closeBox } press = Press::none;
    POINT pressRoot{0, 0};    // where the pointer was on the screen
    POINT pressOrigin{0, 0};  // where the window's top-left corner was
};

inline bool SameSize(SIZE a, SIZE b) {
    return a.cx == b.cx && a.cy == b.cy;
}

// The scale the desktop's settings ask for (display_x11_scale.cpp).
double DesktopScale(::Display* display);
// The cursor font's glyph (with its mask, the next glyph) grown factor times, pixel by
// pixel; 0 when factor is 1 or the server has no such glyph.
Cursor CreateGrownFontCursor(::Display* display, Window root, unsigned glyph, int factor);

class X11Display final : public Display {
  public:
    explicit X11Display(::Display* display);
    ~X11Display() override;
    const char* Name() const override { return "x11"; }
    SIZE ScreenSize() const override {
        return {DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
    }
    double Scale() const override { return m_scale; }
    void WindowCreated(HWND window) override { Sync(window); }
    void WindowChanged(HWND window) override { Sync(window); }
    void WindowDestroyed(HWND window) override;
    void Present(HWND window, const RECT& dirty) override;
    void SetCursorShape(CursorShape shape) override;
    DWORD Now() override;
    void Wait(int timeoutMilliseconds) override;

  private:
    // Unscoped on purpose: an index into the array of interned atoms.
    enum AtomIndex {
        wmProtocols,
        wmDeleteWindow,
        netWmName,
        utf8String,
        netWmIcon,
        netWmState,
        netWmStateMaximizedVertical,
        netWmStateMaximizedHorizontal,
        motifWmHints,
        netSupportingWmCheck,
        atomCount
    };

    NativeWindow* Find(HWND window);
    HWND WindowOf(Window id) const;
    NativeWindow& Create(HWND window);
    void Sync(HWND window);
    void SyncProperties(HWND window, NativeWindow& native);
    void SyncGeometry(HWND window, NativeWindow& native);
    void SyncVisibility(HWND window, NativeWindow& native);
    void SetTitle(NativeWindow& native, const std::u32string& title);
    void SetIcons(NativeWindow& native, HICON big, HICON small);
    void SetSizeHints(NativeWindow& native, POINT origin);
    void SetDecorations(NativeWindow& native, long decorations);
    void SetMaximizedState(NativeWindow& native, bool maximized);
    void Focus(HWND window, NativeWindow& native);
    bool WindowManagerRuns();
    // A window manager came or went: each X window becomes the client area or the whole
    // window, as its frame is now drawn by the manager or by us.
    void WindowManagerChanged();
    // Where the X window lies and how large it is: the client area's, or with a frame of our
    // own, the whole window's.
    POINT NativeOrigin(HWND window, const NativeWindow& native);
    SIZE NativeSize(HWND window, const NativeWindow& native);
    // The client area's place inside the X window.
    POINT ClientOffset(HWND window, const NativeWindow& native);
    void SyncFrame(HWND window, NativeWindow& native);
    void PutFrame(HWND window, const NativeWindow& native, RECT area);
    // Puts area of surface (in its own coordinates) into the X window, shifted by offset.
    void Put(const NativeWindow& native, const Surface& surface, RECT area, POINT offset = {0, 0});
    unsigned long VisualPixel(std::uint32_t rgb) const;
    Cursor CursorFor(CursorShape shape);

    bool DrainEvents();
    bool Handle(XEvent& event);
    bool Configured(HWND window, NativeWindow& native, const XConfigureEvent& event);
    bool Key(HWND window, XKeyEvent& event, bool down);
    bool Button(HWND window, NativeWindow& native, const XButtonEvent& event, bool down);
    bool Motion(HWND window, NativeWindow& native, const XMotionEvent& event);
    bool FrameButton(HWND window, NativeWindow& native, const XButtonEvent& event, bool down);
    bool Focused(HWND window, const XFocusChangeEvent& event);

    ::Display* m_display;
    int m_screen;
    Window m_root;
    double m_scale = 1.0;
    XVisualInfo m_visual{};
    Colormap m_colormap = 0;
    bool m_ownColormap = false;
    Atom m_atoms[atomCount] = {};
    std::map<HWND, std::unique_ptr<NativeWindow>> m_windows;
    std::map<Window, HWND> m_byId;
    std::map<CursorShape, Cursor> m_cursors;
    CursorShape m_shape = CursorShape::arrow;
    HWND m_focused = nullptr;
    // The request that last moved the focus: focus events from before it are stale.
    unsigned long m_focusSerial = 0;
};

}  // namespace aqx::x11
