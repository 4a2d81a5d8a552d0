/*
 * Throttles message pumping through the last pump time, a function-local static shared by every
 * call.
 */
#include "install/display_pump.h"

#include <chrono>

#include "platform/gui/window.h"

void LetDisplayCatchUp(bool now) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    Clock::time_point time = Clock::now();
    if (!now && time - last < std::chrono::milliseconds(20))
        return;
    last = time;
    aqx::PumpPending();
}
