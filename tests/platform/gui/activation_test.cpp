// The activation around a modal dialog, as a window manager's display feeds it: whatever
// reaches the disabled owner (its focus, a click, its close box, keys) gives the activation
// back to the dialog and closes nothing. And the frame a display draws without a manager.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/window_internal.h"
#include "tests/support/headless_fixture.h"

namespace {

using aqx::test::HeadlessTest;
namespace headless = aqx::headless;

struct Heard {
    HWND window;
    UINT message;
    WPARAM wParam;
};
std::vector<Heard> g_heard;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_CLOSE || message == WM_SYSCOMMAND)
        g_heard.push_back({window, message, wParam});
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ActivationTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        WNDCLASSA host{};
        host.lpfnWndProc = RecordingProcedure;
        host.lpszClassName = "ActivationHost";
        RegisterClassA(&host);
        g_heard.clear();
    }
    void TearDown() override {
        for (HWND window : std::vector<HWND>(aqx::TopLevelWindows()))
            DestroyWindow(window);
        HeadlessTest::TearDown();
    }
    static HWND Make(const char* text, HWND owner, RECT at = {100, 100, 700, 500}) {
        return CreateWindowExA(
            0, "ActivationHost", text, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, at.left,
            at.top, at.right - at.left, at.bottom - at.top, owner, nullptr, nullptr, nullptr);
    }
    static void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
};

TEST_F(ActivationTest, WhatReachesADisabledOwnerGoesToItsDialog) {
    struct Case {
        const char* what;
        void (*act)(HWND owner);
        bool keyToDialog;
    };
    const Case cases[] = {
        {"the window manager's focus", [](HWND owner) { aqx::InputActivate(owner); }, false},
        {"a click",
         [](HWND owner) {
             headless::MouseDown(owner, {50, 50});
         },
         false},
        {"a right click",
         [](HWND owner) {
             aqx::InputMouse(owner, aqx::MouseAction::rightDown, {50, 50});
         },
         false},
        {"the close box", [](HWND owner) { headless::CloseBox(owner); }, false},
        {"a key", [](HWND owner) { aqx::InputKey(owner, VK_RETURN, true, false, false, false); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_heard.clear();
        HWND owner = Make("Owner", nullptr);
        HWND dialog = Make("Dialog", owner, {300, 250, 500, 350});
        EnableWindow(owner, FALSE);
        // A window manager focused the owner; the window system followed.
        SetActiveWindow(owner);
        c.act(owner);
        Pump();
        ASSERT_TRUE(IsWindow(owner));
        if (!c.keyToDialog) {
            EXPECT_EQ(GetActiveWindow(), dialog);
        }
        for (const Heard& heard : g_heard)
            EXPECT_NE(heard.window, owner) << "message " << heard.message;
        bool keyed = !g_heard.empty() && g_heard.back().window == dialog &&
                     g_heard.back().message == WM_KEYDOWN && g_heard.back().wParam == VK_RETURN;
        EXPECT_EQ(keyed, c.keyToDialog);
        DestroyWindow(owner);
    }
}

TEST_F(ActivationTest, TheFocusOfAnEnabledWindowActivatesIt) {
    HWND first = Make("First", nullptr);
    HWND second = Make("Second", nullptr);
    ASSERT_EQ(GetActiveWindow(), second);
    aqx::InputActivate(first);
    Pump();
    EXPECT_EQ(GetActiveWindow(), first);
}

// A message box over a modal dialog over the billboard: the innermost enabled one is the
// billboard's popup, and the active one is preferred over a later one.
TEST_F(ActivationTest, TheLastActivePopupIsTheEnabledOneAtTheEndOfTheChain) {
    HWND billboard = Make("Billboard", nullptr);
    HWND dialog = Make("Dialog", billboard);
    HWND box = Make("Box", dialog);
    EnableWindow(billboard, FALSE);
    EnableWindow(dialog, FALSE);
    EXPECT_EQ(aqx::LastActivePopup(billboard), box);
    EXPECT_EQ(aqx::LastActivePopup(dialog), box);
    EXPECT_EQ(aqx::LastActivePopup(box), box);  // nothing of its own

    HWND other = Make("Other", billboard);
    EnableWindow(dialog, TRUE);
    SetActiveWindow(dialog);
    EXPECT_EQ(aqx::LastActivePopup(billboard), dialog);
    SetActiveWindow(other);
    ShowWindow(other, SW_HIDE);
    EXPECT_NE(aqx::LastActivePopup(billboard), other);  // hidden
}

TEST_F(ActivationTest, TheFrameTellsWhatLiesWhereItDrawsIt) {
    HWND window = Make("Framed", nullptr, {100, 100, 400, 300});
    RECT insets = aqx::NonClientInsets(GetWindowLongPtrA(window, GWL_STYLE), 0);
    const int width = 300, frame = insets.left;
    struct Case {
        POINT at;
        aqx::FrameArea area;
    };
    // The close box is the rightmost 16 pixels of the caption, 2 in from its end.
    const int closeX = width - frame - 2 - 8, captionY = frame + 9;
    for (Case c :
         {Case{{frame + 40, captionY}, aqx::FrameArea::caption},
          Case{{closeX, captionY}, aqx::FrameArea::closeBox},
          Case{{closeX - 16, captionY}, aqx::FrameArea::caption},
          Case{{0, 100}, aqx::FrameArea::border}, Case{{width - 1, 199}, aqx::FrameArea::border},
          Case{{frame, insets.top}, aqx::FrameArea::client},
          Case{{width, 10}, aqx::FrameArea::outside}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(aqx::FrameAreaAt(window, c.at), c.area);
    }

    // Drawn: the close box's raised edge where the hit test puts it, the caption in the
    // colour of the activation.
    auto shot = [&] { return headless::WindowShot(window); };
    auto color = [](const aqx::Surface& surface, int x, int y) {
        return aqx::ColorFromPixel(surface.At(x, y));
    };
    aqx::Surface active = shot();
    EXPECT_EQ(color(active, 150, captionY), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(color(active, closeX - 7, frame + 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(color(active, closeX + 7, frame + 15), GetSysColor(COLOR_3DDKSHADOW));
    Make("Other", nullptr);
    EXPECT_EQ(color(shot(), 150, captionY), GetSysColor(COLOR_INACTIVECAPTION));
}

}  // namespace
