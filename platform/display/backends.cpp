#include "platform/display/backends.h"

#include <cstdlib>
#include <string_view>

namespace aqx {

Display& OpenDisplay() {
    const char* wanted = std::getenv("AQX_DISPLAY");
    bool headless = wanted && std::string_view(wanted) == "headless";
    SetDisplay(!headless && X11Available() ? MakeX11Display() : MakeHeadlessDisplay());
    return CurrentDisplay();
}

}  // namespace aqx
