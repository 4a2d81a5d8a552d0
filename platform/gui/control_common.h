// What the standard controls share: their font, their per-window state, and notifying
// the parent.
#pragma once

#include <optional>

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

// The vertical scroll bar the multi-line edit and the list box draw inside their sunken
// edge: where it lies, its thumb for a scroll position, its painting and what a press does.
// Its width (and its arrows' height) is the system's, which grows with the display's scale.
int ScrollBarWidth();
struct ScrollPosition {
    int first = 0;    // first line shown
    int count = 0;    // lines in all
    int visible = 1;  // lines the view holds
    int Max() const { return count > visible ? count - visible : 0; }
};
// Where the bar lies in the control, inside its sunken edge.
RECT ScrollBarOf(HWND control);
// Empty when there is nothing to scroll or no room for a thumb.
RECT ScrollThumb(const RECT& bar, const ScrollPosition& position);
void DrawScrollBar(HDC dc, const RECT& bar, const ScrollPosition& position);
// A drag of the thumb under way, and where on the thumb the mouse took it.
struct ThumbDrag {
    bool active = false;
    int grab = 0;
};
// A press on the bar: the first line an arrow (a line) or the track (a page) scrolls to; a
// press on the thumb starts drag instead. Nothing to scroll to off the bar's parts.
std::optional<int> PressScrollBar(const RECT& bar, const ScrollPosition& position, POINT point,
                                  ThumbDrag& drag);
// The first line that puts the dragged thumb under the mouse at y, rounded to the nearest.
int DraggedFirstLine(const RECT& bar, const ScrollPosition& position, const ThumbDrag& drag, int y);

LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace aqx
