#include "tests/support/headless_fixture.h"

#include "platform/gui/window_internal.h"

namespace aqx::test {

std::vector<HWND> HeadlessTest::TopLevelWindowsForTest() { return TopLevelWindows(); }

headless::Step OnWindow(const std::string& caption, std::function<void(HWND)> action) {
    return [caption, action] {
        HWND window = headless::FindWindowByCaption(caption);
        if (!window || GetActiveWindow() != window) return false;
        action(window);
        return true;
    };
}

}  // namespace aqx::test
