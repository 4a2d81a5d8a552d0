#include "platform/gui/display.h"

#include <cstdio>
#include <cstdlib>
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
        std::fputs(
            "no display is current: the program must choose one (aqx::OpenDisplay) "
            "before its first window\n",
            stderr);
        std::abort();
    }
    return *display;
}

std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display) {
    return std::exchange(Current(), std::move(display));
}

}  // namespace aqx
