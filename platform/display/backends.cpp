/*
 * Makes the chosen backend current; SetDisplay returns the previous display, which is dropped here
 * and so destroyed.
 */
#include "platform/display/backends.h"

#include <cstdlib>
#include <string_view>

namespace aqx {

bool UserDisplayAvailable() {
    const char* wanted = std::getenv("AQX_DISPLAY");
    bool headless = wanted && std::string_view(wanted) == "headless";
    return !headless && X11Available();
}

Display& OpenDisplay() {
    SetDisplay(UserDisplayAvailable() ? MakeX11Display() : MakeHeadlessDisplay());
    return CurrentDisplay();
}

}  // namespace aqx
