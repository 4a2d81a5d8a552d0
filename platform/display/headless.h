// The headless display: a virtual desktop in memory with a clock of its own, and the
// driver through which tests (and unattended runs) watch and work the windows.
//
// The clock only moves when the program would wait: then it jumps to the next timer, so
// a 10-millisecond timer or a one-second auto-repeat costs no real time and always gives
// the same result. Steps queued with the driver run when the program waits for input;
// when it waits with nothing left to do, the stall handler ends the run.
#pragma once

#include <functional>
#include <string>

#include "platform/gfx/gdi.h"
#include "platform/gui/display.h"
#include "platform/gui/window.h"

namespace aqx::headless {

// Makes a headless display of the given size current; returns it.
Display& Install(int width = 1024, int height = 768);
// The scale the installed headless display reports (1 unless set), as a high-density
// screen's settings would give it; windows made afterwards take it up.
void SetScale(double scale);

// The desktop as it would be on screen: every visible window with its frame.
Surface Screenshot();
bool SaveScreenshot(const std::string& hostPath, std::string* error = nullptr);
// One window alone with its frame.
Surface WindowShot(HWND window);

// A step runs when the program waits for input. It returns true when it is done, false to
// be tried again at the next wait (for instance until a window has appeared).
using Step = std::function<bool()>;
void AddStep(Step step);
// Steps not yet done.
std::size_t PendingSteps();
void ClearSteps();

// What happens when the program waits with no step, timer or input left: by default the
// message is written to stderr and the process exits with status 3.
void SetStallHandler(std::function<void(const std::string&)> handler);

// The visible, enabled top-level window with this caption (the one on top when several
// match), or null.
HWND FindWindowByCaption(const std::string& caption);
// The top-level window that has the keyboard now (the innermost modal dialog), or null.
HWND ActiveWindow();

// Acting on a dialog as a user would, through the same input paths as the real displays.
std::string ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::string& text);
// A mouse click in the middle of the control.
void Click(HWND control);
void ClickControl(HWND dialog, int id);
// A key press (down and up) sent to the active window, with modifiers.
void PressKey(UINT virtualKey, bool shift = false, bool control = false, bool alt = false);
// Characters typed one after the other into the focused control.
void Type(const std::string& text);
// The close box of a top-level window.
void CloseBox(HWND window);
// The mouse moved to, pressed or released at a point of a window's client area.
void MouseMove(HWND window, POINT client);
void MouseDown(HWND window, POINT client);
void MouseUp(HWND window, POINT client);

// The clock: milliseconds since the display was made.
DWORD Now();
void AdvanceClock(DWORD milliseconds);

}  // namespace aqx::headless
