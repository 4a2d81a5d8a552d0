// What the standard controls share: their font, their per-window state, and notifying
// the parent.
#pragma once

#include <string>

#include "platform/gfx/sysdraw.h"
#include "platform/gui/controls.h"
#include "platform/gui/window_internal.h"

namespace aqx {

// The font a control draws with: the one set with WM_SETFONT, else the GUI font.
HFONT ControlFont(HWND control);

// The control's state of type T, made on first use.
template <class T>
T& ControlData(HWND control) {
    WindowData* window = Data(control);
    if (!window->control)
        window->control = std::make_unique<T>();
    return static_cast<T&>(*window->control);
}

// Sends WM_COMMAND with the control's id and a notification code to its parent.
void NotifyParent(HWND control, WORD code);

// Draws text in the control's font and colours; returns DrawTextA's result.
int DrawControlText(HDC dc, HWND control, const std::string& text, RECT* rect, UINT format,
                    bool enabled);

LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace aqx
