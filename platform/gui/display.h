// Display backends: where top-level windows appear and where input comes from.
//
// One backend is current for the process. Each fills the same small set of operations; the
// window system calls them and feeds their input back through the Input* functions of
// window_internal.h.
#pragma once

#include <memory>

#include "platform/gui/window.h"

namespace aqx {

enum class CursorShape { arrow, wait, hand, ibeam };

class Display {
  public:
    virtual ~Display() = default;
    virtual const char* Name() const = 0;
    // The desktop's size in pixels.
    virtual SIZE ScreenSize() const = 0;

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

// The current backend. The window system knows none of the backends: a program makes one
// current (platform/display/backends.h) before its first window.
Display& CurrentDisplay();
// Makes display current; returns the previous one.
std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display);

}  // namespace aqx
