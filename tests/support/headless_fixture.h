// A fresh headless desktop for each test, with a stall handler that fails the test
// instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/display/headless.h"

namespace aqx::test {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install(1024, 768);
        headless::ClearSteps();
        headless::SetStallHandler([this](const std::string& why) {
            m_stalled = true;
            ADD_FAILURE() << "stalled: " << why;
            // Unblock the loop: close whatever waits, so the test can end.
            for (HWND window : TopLevelWindowsForTest()) PostMessageA(window, WM_CLOSE, 0, 0);
        });
    }
    void TearDown() override {
        EXPECT_EQ(headless::PendingSteps(), 0u) << "steps left undone";
        headless::ClearSteps();
        headless::SetStallHandler(nullptr);
    }
    static std::vector<HWND> TopLevelWindowsForTest();

    bool m_stalled = false;
};

// A step that waits for a window with the caption and then acts on it once.
headless::Step OnWindow(const std::string& caption, std::function<void(HWND)> action);

}  // namespace aqx::test
