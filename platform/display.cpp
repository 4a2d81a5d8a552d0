/*
 * Keeps the process's one current display and builds it on first use: X11 when a display opens and
 * AQX_DISPLAY is not "headless", the headless one otherwise. SetDisplay swaps in a new display and
 * hands back the old one.
 */
#include "platform/display.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace aqx {
namespace {

std::unique_ptr<Display>& Current() {
    static std::unique_ptr<Display> display;
    return display;
}

}  // namespace

Display& CurrentDisplay() {
    auto& display = Current();
    if (!display) {
        const char* wanted = std::getenv("AQX_DISPLAY");
        bool headless = wanted && std::string_view(wanted) == "headless";
        display = !headless && X11Available() ? MakeX11Display() : MakeHeadlessDisplay();
    }
    return *display;
}

std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display) {
    return std::exchange(Current(), std::move(display));
}

}  // namespace aqx
