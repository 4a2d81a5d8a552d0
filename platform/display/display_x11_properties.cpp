// What the X11 display tells the window manager about a window: its title, owner, icon,
// size hints, decorations and maximised state.
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/text_encoding.h"
#include "platform/display/display_x11.h"
#include "platform/gfx/resource.h"

#include <X11/Xatom.h>
#undef CursorShape

namespace aqx::x11 {
namespace {

// An icon as the window manager takes it: width, height, then ARGB pixels, each in a long
// (Xlib's form of 32-bit property data). The icon is drawn on black and on white: pixels
// that come out the same are its own, the others are transparent.
void AppendIcon(std::vector<long>& out, HICON icon) {
    IconInfo info;
    if (!icon || !GetIconDetails(icon, info))
        return;
    int width = info.width, height = info.height;
    if (width <= 0 || height <= 0 || width > 256 || height > 256)
        return;
    auto onBlack = std::make_shared<Surface>(width, height, 0x000000);
    auto onWhite = std::make_shared<Surface>(width, height, 0xFFFFFF);
    for (const auto& surface : {onBlack, onWhite}) {
        HDC dc = CreateSurfaceDC(surface, {0, 0}, {0, 0, width, height});
        DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
        DeleteDC(dc);
    }
    out.push_back(width);
    out.push_back(height);
    for (std::size_t i = 0; i < onBlack->pixels.size(); ++i) {
        std::uint32_t pixel = onBlack->pixels[i];
        out.push_back(pixel == onWhite->pixels[i] ? static_cast<long>(0xFF000000u | pixel) : 0L);
    }
}

}  // namespace

void X11Display::SyncProperties(HWND window, NativeWindow& native) {
    WindowData* data = Data(window);
    std::u32string title = DecodeText(data->text);
    if (!native.titled || title != native.title)
        SetTitle(native, title);

    Window owner = 0;
    const auto& topLevels = TopLevelWindows();
    if (Data(data->owner) &&
        std::find(topLevels.begin(), topLevels.end(), data->owner) != topLevels.end()) {
        NativeWindow* ownerNative = Find(data->owner);
        // A transient window needs its owner's X window, even while the owner is hidden.
        owner = (ownerNative ? *ownerNative : Create(data->owner)).id;
    }
    if (owner != native.transientFor) {
        native.transientFor = owner;
        if (owner) {
            XSetTransientForHint(m_display, native.id, owner);
        } else {
            XDeleteProperty(m_display, native.id, XA_WM_TRANSIENT_FOR);
        }
    }
    if (!native.iconSet || data->bigIcon != native.bigIcon || data->smallIcon != native.smallIcon)
        SetIcons(native, data->bigIcon, data->smallIcon);
    // A caption gets the window manager's whole frame; a frame alone, a border; else none.
    long decorations = kAllDecorations;
    if ((data->style & WS_CAPTION) != WS_CAPTION) {
        RECT insets = NonClientInsets(data->style, data->exStyle);
        decorations = insets.left > 0 ? kBorderDecoration : 0;
    }
    if (decorations != native.decorations)
        SetDecorations(native, decorations);
}

void X11Display::SetTitle(NativeWindow& native, const std::u32string& title) {
    native.title = title;
    native.titled = true;
    std::string latin1, utf8;
    for (char32_t code : title) {
        latin1 += code < 0x100 ? static_cast<char>(code) : '?';
        AppendUtf8(utf8, code);
    }
    XChangeProperty(m_display, native.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XChangeProperty(m_display, native.id, m_atoms[netWmName], m_atoms[utf8String], 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

void X11Display::SetIcons(NativeWindow& native, HICON big, HICON small) {
    native.bigIcon = big;
    native.smallIcon = small;
    native.iconSet = true;
    std::vector<long> data;
    AppendIcon(data, big);
    if (small != big)
        AppendIcon(data, small);
    if (data.empty()) {
        XDeleteProperty(m_display, native.id, m_atoms[netWmIcon]);
        return;
    }
    XChangeProperty(m_display, native.id, m_atoms[netWmIcon], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

void X11Display::SetSizeHints(NativeWindow& native, POINT origin) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    // Our placement stands (a dialog is centred on its owner), and it is the client area's.
    hints->flags = USPosition | PPosition | PSize | PWinGravity;
    hints->x = origin.x;
    hints->y = origin.y;
    hints->width = native.hintedSize.cx;
    hints->height = native.hintedSize.cy;
    hints->win_gravity = StaticGravity;
    if (!native.resizable) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = native.hintedSize.cx;
        hints->min_height = hints->max_height = native.hintedSize.cy;
    }
    XSetWMNormalHints(m_display, native.id, hints);
    XFree(hints);
    native.hinted = true;
}

void X11Display::SetDecorations(NativeWindow& native, long decorations) {
    native.decorations = decorations;
    if (decorations == kAllDecorations) {
        XDeleteProperty(m_display, native.id, m_atoms[motifWmHints]);
        return;
    }
    // The Motif hints, which nearly every window manager reads: flags (decorations given),
    // functions, decorations, input mode, status.
    long hints[5] = {2, 0, decorations, 0, 0};
    XChangeProperty(m_display, native.id, m_atoms[motifWmHints], m_atoms[motifWmHints], 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
}

void X11Display::SetMaximizedState(NativeWindow& native, bool maximized) {
    native.maximized = maximized;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = native.id;
    event.xclient.message_type = m_atoms[netWmState];
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximized ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = static_cast<long>(m_atoms[netWmStateMaximizedVertical]);
    event.xclient.data.l[2] = static_cast<long>(m_atoms[netWmStateMaximizedHorizontal]);
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace aqx::x11
