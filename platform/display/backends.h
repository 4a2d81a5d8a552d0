// The display backends, and the choice a program starts with.
#pragma once

#include <memory>

#include "platform/gui/display.h"

namespace aqx {

// True if an X display can be opened (DISPLAY set and reachable).
bool X11Available();
// True if windows reach a user: an X display opens and AQX_DISPLAY does not ask for the
// headless display, which shows nothing and has no one to answer its dialogs.
bool UserDisplayAvailable();
std::unique_ptr<Display> MakeX11Display();
std::unique_ptr<Display> MakeHeadlessDisplay(int width = 1024, int height = 768);

// Makes the usual backend current and returns it: X11 if DISPLAY opens, headless otherwise
// or when AQX_DISPLAY is "headless".
Display& OpenDisplay();

}  // namespace aqx
