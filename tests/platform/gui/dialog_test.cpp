// Dialogs on the headless display: the keyboard interface, modality and data flow.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window_internal.h"
#include "tests/support/headless_fixture.h"

namespace {

using aqx::test::HeadlessTest;
using aqx::test::OnWindow;
namespace headless = aqx::headless;

constexpr int kEdit = 1008;
constexpr int kBrowse = 1010;

DialogTemplate DestinationLike() {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = 227;
    dialog.cy = 60;
    dialog.caption = "Pick";
    dialog.fontName = "MS Sans Serif";
    dialog.items = {
        {"STATIC", "&Folder:", -1, WS_VISIBLE, 0, 17, 5, 160, 8},
        {"EDIT", "C:\\Old", kEdit, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 3,
         18, 169, 12},
        {"BUTTON", "&Continue", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 61, 38, 50,
         14},
        {"BUTTON", "&Exit", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 117, 38, 50, 14},
        {"BUTTON", "&Browse....", kBrowse, WS_VISIBLE | WS_TABSTOP, 0, 175, 18, 50, 12},
    };
    return dialog;
}

// What a test dialog heard: the commands in order, and the edit text when it ended.
struct Heard {
    std::vector<int> commands;
    std::string text;
};
Heard* g_heard = nullptr;

std::intptr_t RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    int id = LOWORD(wParam);
    g_heard->commands.push_back(id);
    if (id == IDOK || id == IDCANCEL) {
        g_heard->text = GetWindowTextString(GetDlgItem(dialog, kEdit));
        EndDialog(dialog, id);
    }
    return TRUE;
}

class DialogTest : public HeadlessTest {
  protected:
    std::intptr_t Run(const DialogTemplate& dialog, HWND owner = nullptr) {
        g_heard = &m_heard;
        return DialogBoxIndirectParamA(nullptr, &dialog, owner, RecordingProc, 0);
    }
    Heard m_heard;
};

TEST_F(DialogTest, OpensOnTheFirstTabStopWithItsTextSelectedAndTypingReplacesIt) {
    headless::AddStep(OnWindow("Pick", [](HWND dialog) {
        HWND edit = GetDlgItem(dialog, kEdit);
        EXPECT_EQ(GetFocus(), edit);
        DWORD from = 9, to = 9;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, 6u);
        headless::Type("D:\\New Dir");
        headless::PressKey(VK_BACK);
        headless::PressKey(VK_LEFT);
        headless::Type("x");
        headless::PressKey(VK_RETURN);
    }));
    EXPECT_EQ(Run(DestinationLike()), IDOK);
    EXPECT_EQ(m_heard.text, "D:\\New Dxi");
}

TEST_F(DialogTest, KeysReachTheRightControls) {
    struct Case {
        const char* name;
        std::function<void()> keys;
        std::vector<int> commands;
    };
    const Case cases[] = {
        {"Esc cancels", [] { headless::PressKey(VK_ESCAPE); }, {IDCANCEL}},
        {"Alt+letter presses",
         [] {
             headless::PressKey('B', false, false, true);
             headless::PressKey(VK_ESCAPE);
         },
         {kBrowse, IDCANCEL}},
        {"Tab then Space presses the next button",
         [] {
             headless::PressKey(VK_TAB);
             headless::PressKey(VK_SPACE);
         },
         {IDOK}},
        {"Shift+Tab wraps to the last button and Enter presses it",
         [] {
             headless::PressKey(VK_TAB, true);
             headless::PressKey(VK_RETURN);
             headless::PressKey(VK_ESCAPE);
         },
         {kBrowse, IDCANCEL}},
        {"a letter alone acts on a focused button",
         [] {
             headless::PressKey(VK_TAB);
             headless::PressKey('E');
         },
         {IDCANCEL}},
        {"Alt on a label focuses the control after it",
         [] {
             headless::PressKey(VK_TAB);
             headless::PressKey('F', false, false, true);
             headless::PressKey(VK_RETURN);
         },
         {IDOK}},
    };
    for (const auto& c : cases) {
        m_heard = {};
        headless::AddStep(OnWindow("Pick", [&](HWND) { c.keys(); }));
        Run(DestinationLike());
        EXPECT_EQ(m_heard.commands, c.commands) << c.name;
    }
}

TEST_F(DialogTest, TheCloseBoxAndAClickCountLikeTheirButtons) {
    headless::AddStep(OnWindow("Pick", [](HWND dialog) { headless::CloseBox(dialog); }));
    EXPECT_EQ(Run(DestinationLike()), IDCANCEL);
    m_heard = {};
    headless::AddStep(OnWindow("Pick", [](HWND dialog) {
        headless::ClickControl(dialog, kBrowse);
        headless::ClickControl(dialog, IDOK);
    }));
    EXPECT_EQ(Run(DestinationLike()), IDOK);
    EXPECT_EQ(m_heard.commands, (std::vector<int>{kBrowse, IDOK}));
}

TEST_F(DialogTest, AModalDialogDisablesItsOwnerAndIsCentredOnIt) {
    WNDCLASSA owner{};
    owner.lpfnWndProc = DefWindowProcA;
    owner.lpszClassName = "TestOwner";
    RegisterClassA(&owner);
    HWND billboard = CreateWindowExA(0, "TestOwner", "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                     100, 100, 600, 400, nullptr, nullptr, nullptr, nullptr);
    headless::AddStep(OnWindow("Pick", [&](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(billboard));
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), billboard);
        RECT outer, inner;
        GetWindowRect(billboard, &outer);
        GetWindowRect(dialog, &inner);
        EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 1);
        EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 1);
        // Input to the disabled owner is dropped: the dialog stays.
        headless::CloseBox(billboard);
        headless::PressKey(VK_ESCAPE);
    }));
    EXPECT_EQ(Run(DestinationLike(), billboard), IDCANCEL);
    EXPECT_TRUE(IsWindow(billboard));
    EXPECT_TRUE(IsWindowEnabled(billboard));
    EXPECT_EQ(GetActiveWindow(), billboard);
    DestroyWindow(billboard);
}

TEST_F(DialogTest, DialogUnitsFollowTheDialogFont) {
    headless::AddStep(OnWindow("Pick", [](HWND dialog) {
        SIZE units = aqx::DialogBaseUnits(dialog);
        EXPECT_GE(units.cx, 5);
        EXPECT_LE(units.cx, 8);
        EXPECT_GE(units.cy, 11);
        EXPECT_LE(units.cy, 16);
        RECT client, edit;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, 227 * units.cx / 4);
        EXPECT_EQ(client.bottom, 60 * units.cy / 8);
        GetWindowRect(GetDlgItem(dialog, kEdit), &edit);
        POINT corner{edit.left, edit.top};
        ScreenToClient(dialog, &corner);
        EXPECT_EQ(corner.x, 3 * units.cx / 4);
        EXPECT_EQ(corner.y, 18 * units.cy / 8);
        headless::PressKey(VK_ESCAPE);
    }));
    Run(DestinationLike());
}

TEST_F(DialogTest, PaintingLeavesNoGdiObjectsBehind) {
    auto before = aqx::GetGdiObjectCounts();
    headless::AddStep(OnWindow("Pick", [](HWND) {
        aqx::headless::Screenshot();
        headless::PressKey(VK_TAB);
        headless::PressKey(VK_ESCAPE);
    }));
    Run(DestinationLike());
    EXPECT_EQ(aqx::GetGdiObjectCounts(), before)
        << aqx::DescribeGdiObjectCounts(aqx::GetGdiObjectCounts());
}

}  // namespace
