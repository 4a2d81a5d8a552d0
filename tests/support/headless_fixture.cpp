/*
 * Connects the headless display to the test framework. InstallHeadlessDisplay resets the display
 * and its step queue and installs a stall handler that reports every top-level window and posts
 * WM_CLOSE to each. EndHeadlessDisplay checks that the queue drained and then removes the handler.
 * OnWindow builds steps that act only once their window is the active one.
 */
#include "tests/support/headless_fixture.h"

#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"

namespace aqx::test {

void InstallHeadlessDisplay(int width, int height) {
    headless::Install(width, height);
    headless::ClearSteps();
    headless::SetStallHandler([](const std::string& why) {
        std::string windows;
        for (HWND window : TopLevelWindows()) {
            windows += " '" + GetWindowTextString(window) + "'" +
                       (IsWindowVisible(window) ? "" : " hidden") +
                       (IsWindowEnabled(window) ? "" : " disabled");
        }
        ADD_FAILURE() << "stalled: " << why << "; active window: '"
                      << GetWindowTextString(GetActiveWindow()) << "'; windows:" << windows;
        // Unblock the loop: close whatever waits, so the test can end.
        for (HWND window : TopLevelWindows())
            PostMessageA(window, WM_CLOSE, 0, 0);
    });
}

void EndHeadlessDisplay() {
    EXPECT_EQ(headless::PendingSteps(), 0u) << "steps left undone";
    headless::ClearSteps();
    headless::SetStallHandler(nullptr);
}

headless::Step OnWindow(const std::string& caption, std::function<void(HWND)> action) {
    return [caption, action] {
        HWND window = headless::FindWindowByCaption(caption);
        // Returning false reports the step as not done; a window with the caption that exists but
        // is not active does not count.
        if (!window || GetActiveWindow() != window)
            return false;
        action(window);
        return true;
    };
}

}  // namespace aqx::test
