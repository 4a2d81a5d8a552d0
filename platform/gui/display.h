// Display backends: where top-level windows appear and where input comes from.
//
// One backend is current for the process. Each fills the same small set of operations; the
// window system calls them and feeds their input back through the Input* functions of
// window_internal.h.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/gui/window.h"

namespace aqx {

enum class CursorShape { arrow, wait, hand, ibeam };

class Display {
  public:
    virtual ~Display() = default;
    virtual const char* Name() const = 0;
    // The desktop's size in pixels.
    virtual SIZE ScreenSize() const = 0;
    // How many device pixels stand for one pixel of a 96-dpi screen: 1 on a classic
    // screen, 2 on a high-density one. Fonts, dialog units and pictures grow by it.
    virtual double Scale() const { return 1.0; }

    // A top-level window was made, changed (moved, resized, shown, hidden, retitled,
    // enabled or disabled), or is going away.
    virtual void WindowCreated(HWND window) = 0;
    virtual void WindowChanged(HWND window) = 0;
    virtual void WindowDestroyed(HWND window) = 0;
    // The window's surface changed inside dirty (client coordinates).
    virtual void Present(HWND window, const RECT& dirty) = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;

    // Milliseconds on the display's clock.
    virtual DWORD Now() = 0;
    // Waits up to timeout milliseconds (negative: no limit) for input and delivers it.
    // Returns early when anything was delivered.
    virtual void Wait(int timeoutMilliseconds) = 0;
};

// The scale the user's desktop settings ask for. An environment variable wins over the X
// resources: gdkScale (GDK_SCALE, a whole number), then qtScaleFactor (QT_SCALE_FACTOR,
// fractional), then the resource database's "Xft.dpi" over 96. Null or empty arguments are
// not set; a value that is no positive number is passed over with a warning in the log. The
// scale is held between 1 and 4 (above 4 with a warning too); 1 when nothing usable is set.
double ScaleFromSettings(const char* gdkScale, const char* qtScaleFactor,
                         std::string_view resources);
// The "Xft.dpi" value of a resource database in its text form (the root window's
// RESOURCE_MANAGER property), if it names one.
std::optional<std::string> FindXftDpi(std::string_view resources);
// The scale as a whole factor, for what can only grow by whole pixels (pictures, cursors):
// the nearest whole number, 1.5 giving 2, and never less than 1.
int WholeScale(double scale);

// The current backend. The window system knows none of the backends: a program makes one
// current (platform/display/backends.h) before its first window.
Display& CurrentDisplay();
// Makes display current; returns the previous one.
std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display);
// Pixels of a 96-dpi screen on the current display: grown by its scale, rounded.
int ScaledPixels(int pixels);

}  // namespace aqx
