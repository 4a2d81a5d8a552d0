// The X11 display: the connection, the X windows that follow the top-level windows, and
// the pixels. Surfaces reach the server with XPutImage; an Expose is answered from the
// surface without a repaint.
#include "platform/display/display_x11.h"

#include <algorithm>
#include <bit>
#include <cerrno>  // program_invocation_short_name
#include <cstdlib>
#include <utility>

#include "platform/core/log.h"
#include "platform/gfx/sysdraw.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#undef CursorShape

namespace aqx::x11 {
namespace {

// ---------------------------------------------------------------------------------------
// The connection

int ReportError(::Display* display, XErrorEvent* error) {
    // A window destroyed by someone else or a focus request that came too early: worth a
    // line in the log, never worth the process (Xlib's own handler exits).
    char text[256] = "";
    // The buffer starts empty, so the log line still gets a terminated string if XGetErrorText
    // writes nothing.
    XGetErrorText(display, error->error_code, text, sizeof text);
    Log(LogLevel::warning, "X11: %s (request %d.%d, resource 0x%lx)", text, error->request_code,
        error->minor_code, error->resourceid);
    return 0;
}

// The visual the surfaces are put through: the default one when it is 24- or 32-bit true
// colour, else a 24-bit true colour one.
bool ChooseVisual(::Display* display, XVisualInfo& chosen) {
    int screen = DefaultScreen(display);
    XVisualInfo wanted{};
    // Only the entry for the default visual is requested, by its id.
    wanted.visualid = XVisualIDFromVisual(DefaultVisual(display, screen));
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    bool usable = found && count > 0 && found->c_class == TrueColor &&
                  (found->depth == 24 || found->depth == 32);
    // chosen is written only when the default visual fits; otherwise XMatchVisualInfo fills it,
    // and false means neither found a 24-bit true colour visual.
    if (usable)
        chosen = *found;
    if (found)
        XFree(found);
    return usable || XMatchVisualInfo(display, screen, 24, TrueColor, &chosen);
}

::Display* OpenConnection() {
    ::Display* display = XOpenDisplay(nullptr);
    // XOpenDisplay fails when DISPLAY is unset or the server cannot be reached.
    if (!display)
        return nullptr;
    XVisualInfo visual;
    if (ChooseVisual(display, visual))
        return display;
    Log(LogLevel::warning, "X11: the display has no 24-bit true colour visual; not using it");
    // A connection without a usable visual is closed, so callers see the same null as when there
    // is no server.
    XCloseDisplay(display);
    return nullptr;
}

// The connection X11Available opened, kept for the display that follows.
struct Probe {
    // done makes the probe run once per process, whatever its result.
    bool done = false;
    bool available = false;
    ::Display* connection = nullptr;
};

Probe& TheProbe() {
    static Probe probe;
    // The first call opens the connection; available keeps that answer even after MakeX11Display
    // has taken the connection.
    if (!probe.done) {
        probe.done = true;
        probe.connection = OpenConnection();
        probe.available = probe.connection != nullptr;
    }
    return probe;
}

// The events each X window asks for: exposures to answer, geometry and mapping changes, keys,
// buttons, motion and focus.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask;

}  // namespace

// ---------------------------------------------------------------------------------------
// Windows

X11Display::X11Display(::Display* display)
    : m_display(display), m_screen(DefaultScreen(display)), m_root(RootWindow(display, m_screen)) {
    // XSetErrorHandler is process-wide, so from here on every protocol error goes to ReportError.
    XSetErrorHandler(ReportError);
    m_scale = DesktopScale(m_display);
    // Repeats the choice OpenConnection made, to fill m_visual.
    ChooseVisual(m_display, m_visual);
    // A window with a non-default visual needs a colormap of that visual, or XCreateWindow fails
    // with BadMatch; such a colormap is created here and freed in the destructor.
    if (m_visual.visual == DefaultVisual(m_display, m_screen)) {
        m_colormap = DefaultColormap(m_display, m_screen);
    } else {
        m_colormap = XCreateColormap(m_display, m_root, m_visual.visual, AllocNone);
        m_ownColormap = true;
    }
    // The names follow the order of the indices used with m_atoms, such as wmDeleteWindow and
    // netSupportingWmCheck, and atomCount sizes both the names and the atoms.
    static const char* kAtomNames[atomCount] = {
        "WM_PROTOCOLS",
        "WM_DELETE_WINDOW",
        "_NET_WM_NAME",
        "UTF8_STRING",
        "_NET_WM_ICON",
        "_NET_WM_STATE",
        "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_MAXIMIZED_HORZ",
        "_MOTIF_WM_HINTS",
        "_NET_SUPPORTING_WM_CHECK",
    };
    // A single request interns all the names; False creates any atom the server does not know yet.
    XInternAtoms(m_display, const_cast<char**>(kAtomNames), atomCount, False, m_atoms);
    // Windows repeats a held key as more key-downs; X would add a release before each.
    XkbSetDetectableAutoRepeat(m_display, True, nullptr);
    // A window manager that starts later announces itself on the root.
    XSelectInput(m_display, m_root, PropertyChangeMask);
}

X11Display::~X11Display() {
    // The X windows still known, the cached cursors and the colormap, if owned, are released
    // before the connection closes.
    for (auto& [window, native] : m_windows)
        XDestroyWindow(m_display, native->id);
    for (auto& [shape, cursor] : m_cursors)
        XFreeCursor(m_display, cursor);
    if (m_ownColormap)
        XFreeColormap(m_display, m_colormap);
    XCloseDisplay(m_display);
}

NativeWindow* X11Display::Find(HWND window) {
    auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : found->second.get();
}

// Maps an X window id back to its HWND for incoming events; null for ids that are not in the map.
HWND X11Display::WindowOf(Window id) const {
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

// A window manager that follows the extended hints names a window of its own on the root,
// which names itself again; a property left behind by one that has gone names none.
bool X11Display::WindowManagerRuns() {
    auto checkWindow = [&](Window on) -> Window {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window found = 0;
        // With format 32 Xlib returns each item as a long, hence the unsigned long read; anything
        // other than a single window value leaves found at 0.
        if (XGetWindowProperty(m_display, on, m_atoms[netSupportingWmCheck], 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return found;
    };
    Window manager = checkWindow(m_root);
    // Both reads must agree: the root names a window, and that window names itself.
    return manager != 0 && checkWindow(manager) == manager;
}

// For each window whose framing mode differs from the one now needed, the X window is moved and
// resized for the new layout, and its frame is redrawn or dropped.
void X11Display::WindowManagerChanged() {
    bool ownFrames = !WindowManagerRuns();
    for (auto& [window, native] : m_windows) {
        // Windows already in the right mode, and handles without window data, are left alone.
        if (native->ownFrame == ownFrames || !Data(window))
            continue;
        native->ownFrame = ownFrames;
        native->frame.reset();
        native->hinted = false;  // the hints name the X window's place and size
        // Origins recorded and a mouse press in progress belong to the old layout and are dropped.
        native->pendingOrigins.clear();
        native->press = NativeWindow::Press::none;
        SyncGeometry(window, *native);
        SyncFrame(window, *native);
        // The client area's pixels now lie elsewhere in the X window.
        if (WindowData* data = Data(window); data->surface && native->mapped)
            Put(*native, *data->surface, {0, 0, data->surface->width, data->surface->height},
                ClientOffset(window, *native));
    }
    XFlush(m_display);
}

POINT X11Display::NativeOrigin(HWND window, const NativeWindow& native) {
    WindowData* data = Data(window);
    // With an own frame the X window covers the whole outer rect and starts at its top-left;
    // otherwise it holds only the client area at ClientOrigin, and the window manager adds its
    // frame around it.
    if (native.ownFrame)
        return {data->rect.left, data->rect.top};
    return ClientOrigin(window);
}

SIZE X11Display::NativeSize(HWND window, const NativeWindow& native) {
    RECT area;
    if (native.ownFrame) {
        GetWindowRect(window, &area);
        OffsetRect(&area, -area.left, -area.top);
    } else {
        GetClientRect(window, &area);
    }
    // X refuses a zero width or height, so an empty area becomes 1 by 1.
    return {std::max<LONG>(area.right, 1), std::max<LONG>(area.bottom, 1)};
}

POINT X11Display::ClientOffset(HWND window, const NativeWindow& native) {
    // Inside an own frame, client pixels sit past the left and top insets: insets of 4 and 23 put
    // the client surface's origin at (4, 23).
    if (!native.ownFrame)
        return {0, 0};
    WindowData* data = Data(window);
    RECT insets = NonClientInsets(data->style, data->exStyle);
    return {insets.left, insets.top};
}

NativeWindow& X11Display::Create(HWND window) {
    auto native = std::make_unique<NativeWindow>();
    // The framing mode is decided at creation from whether a window manager runs at that moment;
    // WindowManagerChanged switches it later.
    native->ownFrame = !WindowManagerRuns();
    POINT origin = NativeOrigin(window, *native);
    native->position = origin;
    native->size = NativeSize(window, *native);

    XSetWindowAttributes attributes{};
    // The button-face colour shows wherever no pixels have been put yet.
    attributes.background_pixel = VisualPixel(PixelFromColor(GetSysColor(COLOR_BTNFACE)));
    attributes.border_pixel = 0;
    attributes.colormap = m_colormap;
    // NorthWest bit gravity keeps the existing pixels anchored top-left on a resize instead of
    // discarding them.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = kEventMask;
    // New X windows take the cursor last set through SetCursorShape.
    attributes.cursor = CursorFor(m_shape);
    native->id = XCreateWindow(
        m_display, m_root, origin.x, origin.y, static_cast<unsigned>(native->size.cx),
        static_cast<unsigned>(native->size.cy), 0, m_visual.depth, InputOutput, m_visual.visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask | CWCursor,
        &attributes);
    // With WM_DELETE_WINDOW registered, a close from the window manager arrives as a client
    // message instead of ending the connection.
    XSetWMProtocols(m_display, native->id, &m_atoms[wmDeleteWindow], 1);
    XClassHint* classHint = XAllocClassHint();
    if (classHint) {
        classHint->res_name = program_invocation_short_name;
        classHint->res_class = const_cast<char*>("Aqx");
        XSetClassHint(m_display, native->id, classHint);
        XFree(classHint);
    }
    // Both maps are filled, so lookups work from an HWND and from an X id.
    m_byId[native->id] = window;
    return *(m_windows[window] = std::move(native));
}

// Does nothing for child windows or for handles without data. SyncGeometry runs before
// SyncVisibility, so size hints and position are set before the first map. SyncFrame runs after
// SyncGeometry, since it compares the frame with the size just taken.
void X11Display::Sync(HWND window) {
    WindowData* data = Data(window);
    if (!data || !IsTopLevel(*data))
        return;
    NativeWindow* native = Find(window);
    // A window gets its X window when it is first shown.
    if (!native) {
        if (!(data->style & WS_VISIBLE))
            return;
        native = &Create(window);
    }
    SyncProperties(window, *native);
    SyncGeometry(window, *native);
    SyncVisibility(window, *native);
    SyncFrame(window, *native);
    // m_focused stops focus from being requested again; viewable is required because X refuses
    // focus on a window that is not viewable.
    if (GetActiveWindow() == window && native->viewable && m_focused != window)
        Focus(window, *native);
    XFlush(m_display);
}

void X11Display::SyncGeometry(HWND window, NativeWindow& native) {
    WindowData* data = Data(window);
    POINT origin = NativeOrigin(window, native);
    SIZE size = NativeSize(window, native);
    bool resizable = (data->style & WS_THICKFRAME) != 0;
    // A fixed size is hinted before the window takes it, so that a window manager allows it.
    if (!native.hinted || resizable != native.resizable ||
        (!resizable && !SameSize(size, native.hintedSize))) {
        // Hints are sent the first time, when resizability changes, and for a fixed-size window
        // whenever its size changes.
        native.resizable = resizable;
        native.hintedSize = size;
        SetSizeHints(native, origin);
    }
    bool moved = origin.x != native.position.x || origin.y != native.position.y;
    bool resized = !SameSize(size, native.size);
    if (!moved && !resized)
        return;
    if (resized)
        native.pendingSizes.push_back(size);
    if (moved && !native.reparented)
        native.pendingOrigins.push_back(origin);
    // position and size record what was last requested, so a later Sync with unchanged values
    // sends nothing.
    native.position = origin;
    native.size = size;
    XMoveResizeWindow(m_display, native.id, origin.x, origin.y, static_cast<unsigned>(size.cx),
                      static_cast<unsigned>(size.cy));
}

void X11Display::SyncVisibility(HWND window, NativeWindow& native) {
    WindowData* data = Data(window);
    bool visible = (data->style & WS_VISIBLE) != 0;
    if (!visible) {
        if (!native.mapped)
            return;
        // XWithdrawWindow unmaps the window and tells the window manager it is withdrawn; a focus
        // held by the window is forgotten.
        XWithdrawWindow(m_display, native.id, m_screen);
        native.mapped = native.viewable = false;
        if (m_focused == window)
            m_focused = nullptr;
        return;
    }
    if (!native.mapped) {
        // The first map carries the initial state in the WM hints: iconic for a minimized window,
        // and input accepted.
        XWMHints* hints = XAllocWMHints();
        if (hints) {
            hints->flags = InputHint | StateHint;
            hints->input = True;
            hints->initial_state = data->minimized ? IconicState : NormalState;
            XSetWMHints(m_display, native.id, hints);
            XFree(hints);
        }
        // Before mapping, the state is a property the window manager reads; after, a request.
        if (data->maximized) {
            Atom states[2] = {m_atoms[netWmStateMaximizedVertical],
                              m_atoms[netWmStateMaximizedHorizontal]};
            XChangeProperty(m_display, native.id, m_atoms[netWmState], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states), 2);
        } else {
            XDeleteProperty(m_display, native.id, m_atoms[netWmState]);
        }
        XMapRaised(m_display, native.id);
        native.mapped = true;
        native.maximized = data->maximized;
        native.minimized = data->minimized;
        return;
    }
    // After the first map, each state is compared with the one last applied and changed only when
    // it differs.
    if (data->maximized != native.maximized)
        SetMaximizedState(native, data->maximized);
    if (data->minimized != native.minimized) {
        native.minimized = data->minimized;
        if (data->minimized) {
            XIconifyWindow(m_display, native.id, m_screen);
        } else {
            XMapRaised(m_display, native.id);  // mapping an iconic window restores it
        }
    }
}

void X11Display::Focus(HWND window, NativeWindow& native) {
    m_focused = window;
    XRaiseWindow(m_display, native.id);
    // NextRequest, read just before XSetInputFocus, is the serial of that request; it is kept in
    // m_focusSerial.
    m_focusSerial = NextRequest(m_display);
    XSetInputFocus(m_display, native.id, RevertToParent, CurrentTime);
}

// The frame and caption, drawn again whenever what they show changed: the size, the title,
// the icon, the style or the activation.
void X11Display::SyncFrame(HWND window, NativeWindow& native) {
    if (!native.ownFrame)
        return;
    WindowData* data = Data(window);
    bool active = GetActiveWindow() == window;
    HICON icon = data->smallIcon ? data->smallIcon : data->bigIcon;
    // sized means the frame surface exists and has the X window's current size.
    bool sized = native.frame && native.frame->width == native.size.cx &&
                 native.frame->height == native.size.cy;
    // Nothing is drawn when the size, activation, title, style and icon all match the last
    // drawing.
    if (sized && active == native.frameActive && data->text == native.frameTitle &&
        data->style == native.frameStyle && icon == native.frameIcon)
        return;
    // The surface is reallocated only when the size changes; otherwise the same surface is drawn
    // over.
    if (!sized)
        native.frame = std::make_shared<Surface>(native.size.cx, native.size.cy, 0);
    native.frameActive = active;
    native.frameTitle = data->text;
    native.frameStyle = data->style;
    native.frameIcon = icon;
    HDC dc = CreateSurfaceDC(native.frame, {0, 0}, {0, 0, native.size.cx, native.size.cy});
    DrawWindowFrame(dc, window, {0, 0});
    DeleteDC(dc);
    // An unmapped window gets its frame drawn but not sent.
    if (native.mapped)
        PutFrame(window, native, {0, 0, native.size.cx, native.size.cy});
}

// The four strips of the frame that lie in area (X window coordinates).
void X11Display::PutFrame(HWND window, const NativeWindow& native, RECT area) {
    if (!native.ownFrame || !native.frame)
        return;
    WindowData* data = Data(window);
    RECT insets = NonClientInsets(data->style, data->exStyle);
    LONG width = native.frame->width, height = native.frame->height;
    // The top and bottom strips span the full width, and the sides fill the space between them.
    // For 300x200 with insets 4, 23, 4, 4 the strips are {0,0,300,23}, {0,196,300,200},
    // {0,23,4,196} and {296,23,300,196}. The client area is never sent from the frame surface.
    const RECT strips[] = {
        {0, 0, width, insets.top},
        {0, height - insets.bottom, width, height},
        {0, insets.top, insets.left, height - insets.bottom},
        {width - insets.right, insets.top, width, height - insets.bottom},
    };
    // Only the part of each strip that lies inside area is put; strips that miss it are skipped.
    for (RECT strip : strips)
        if (IntersectRect(&strip, &strip, &area))
            Put(native, *native.frame, strip);
}

void X11Display::WindowDestroyed(HWND window) {
    auto found = m_windows.find(window);
    if (found == m_windows.end())
        return;
    Window id = found->second->id;
    m_byId.erase(id);
    // Both maps are cleared before the X window goes, so events still arriving for the id find no
    // HWND.
    m_windows.erase(found);
    if (m_focused == window)
        m_focused = nullptr;
    // Other windows that were transient for this one lose that reference.
    for (auto& [other, native] : m_windows)
        if (native->transientFor == id)
            native->transientFor = 0;
    XDestroyWindow(m_display, id);
    XFlush(m_display);
}

// ---------------------------------------------------------------------------------------
// Pixels and the cursor

unsigned long X11Display::VisualPixel(std::uint32_t rgb) const {
    auto channel = [](std::uint32_t value, unsigned long mask) {
        if (!mask)
            return 0UL;
        // The 8-bit value is widened or narrowed to the mask's width and shifted into its place. A
        // 5-bit red mask 0xF800 has shift 11: 0xFF becomes 0x1F, then 0xF800. A 10-bit mask shifts
        // 0xFF left by 2.
        int shift = std::countr_zero(mask), bits = std::popcount(mask);
        unsigned long scaled =
            bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
        return (scaled << shift) & mask;
    };
    // rgb is read as 0x00RRGGBB.
    return channel((rgb >> 16) & 0xFF, m_visual.red_mask) |
           channel((rgb >> 8) & 0xFF, m_visual.green_mask) |
           channel(rgb & 0xFF, m_visual.blue_mask);
}

void X11Display::Put(const NativeWindow& native, const Surface& surface, RECT area, POINT offset) {
    RECT bounds{0, 0, surface.width, surface.height};
    // area is clipped to the surface first; nothing is sent when the two do not overlap.
    if (!IntersectRect(&area, &area, &bounds))
        return;
    int width = area.right - area.left, height = area.bottom - area.top;
    // Most servers take our 0x00RRGGBB pixels as they are: the image then borrows the
    // surface's memory and no pixel is copied.
    XImage* image =
        XCreateImage(m_display, m_visual.visual, static_cast<unsigned>(m_visual.depth), ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<std::uint32_t*>(surface.pixels.data())),
                     static_cast<unsigned>(surface.width), static_cast<unsigned>(surface.height),
                     32, surface.width * 4);
    // This first image spans the whole surface over the surface's memory, with a row stride of
    // width*4 bytes.
    if (!image)
        return;
    bool native32 =
        image->bits_per_pixel == 32 && m_visual.red_mask == 0xFF0000 &&
        m_visual.green_mask == 0xFF00 && m_visual.blue_mask == 0xFF &&
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    if (native32) {
        // The source offset area.left and area.top picks the area out of the whole-surface image,
        // and offset moves it within the X window.
        XPutImage(m_display, native.id, DefaultGC(m_display, m_screen), image, area.left, area.top,
                  area.left + offset.x, area.top + offset.y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        // data is cleared first because XDestroyImage would otherwise free the surface's pixels.
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    image->data = nullptr;
    XDestroyImage(image);
    // Any other true colour layout: convert the area pixel by pixel.
    image =
        XCreateImage(m_display, m_visual.visual, static_cast<unsigned>(m_visual.depth), ZPixmap, 0,
                     nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        return;
    // A bytes_per_line of 0 lets Xlib compute the row size, which sizes this buffer; XDestroyImage
    // frees it later.
    image->data =
        static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    // Each pixel of the area passes through VisualPixel and XPutPixel into the smaller image,
    // which is then put from its origin.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(image, x, y, VisualPixel(surface.At(area.left + x, area.top + y)));
    XPutImage(m_display, native.id, DefaultGC(m_display, m_screen), image, 0, 0,
              area.left + offset.x, area.top + offset.y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(image);
}

void X11Display::Present(HWND window, const RECT& dirty) {
    NativeWindow* native = Find(window);
    WindowData* data = Data(window);
    if (!native || !native->mapped || !data || !data->surface)
        return;
    // dirty is in client coordinates; ClientOffset moves it into the X window when the window
    // draws its own frame.
    Put(*native, *data->surface, dirty, ClientOffset(window, *native));
    // Flushed at once: a long piece of work inside one message would otherwise keep what it
    // drew (a progress bar) in Xlib's buffer.
    XFlush(m_display);
}

Cursor X11Display::CursorFor(CursorShape shape) {
    // One cursor per shape is created on first use and kept until the destructor frees it.
    Cursor& cursor = m_cursors[shape];
    if (!cursor) {
        // Shapes without a glyph of their own get the arrow.
        unsigned glyph = XC_left_ptr;
        if (shape == CursorShape::wait)
            glyph = XC_watch;
        if (shape == CursorShape::hand)
            glyph = XC_hand2;
        if (shape == CursorShape::ibeam)
            glyph = XC_xterm;
        // A cursor grown to the whole-number scale is tried first, and the plain font cursor is
        // used if that fails.
        cursor = CreateGrownFontCursor(m_display, m_root, glyph, WholeScale(m_scale));
        if (!cursor)
            cursor = XCreateFontCursor(m_display, glyph);
    }
    return cursor;
}

void X11Display::SetCursorShape(CursorShape shape) {
    // Kept so that X windows created later start with this cursor.
    m_shape = shape;
    Cursor cursor = CursorFor(shape);
    for (auto& [window, native] : m_windows)
        XDefineCursor(m_display, native->id, cursor);
    XFlush(m_display);
}

}  // namespace aqx::x11

namespace aqx {

bool X11Available() {
    // The first call opens the probe connection.
    return x11::TheProbe().available;
}

std::unique_ptr<Display> MakeX11Display() {
    ::Display* connection = std::exchange(x11::TheProbe().connection, nullptr);
    if (!connection)
        connection = x11::OpenConnection();
    if (!connection)
        return nullptr;
    return std::make_unique<x11::X11Display>(connection);
}

}  // namespace aqx
