// Dialogs on the headless display: the keyboard interface, modality and data flow.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window_internal.h"
#include "tests/support/headless_fixture.h"

namespace {

using aqx::test::HeadlessTest;
using aqx::test::OnWindow;
namespace headless = aqx::headless;

// Control IDs shared by the template and the tests.
constexpr int kEdit = 1008;
constexpr int kBrowse = 1010;

// Builds the dialog template used by most tests. The label has no WS_TABSTOP, so the tab order is
// edit, Continue, Exit, Browse; Continue carries BS_DEFPUSHBUTTON. The item fields run class,
// text, ID, style, extended style, then x, y, cx and cy in dialog units.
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
    bool picker = false;  // Browse opens a picker
};
// Global because a dialog procedure has no capture; Run points it at the fixture's m_heard before
// each dialog.
Heard* g_heard = nullptr;

// A modal dialog over the first, as Browse opens its folder chooser.
void RunPicker(HWND owner) {
    DialogTemplate picker;
    picker.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    picker.cx = 100;
    picker.cy = 40;
    picker.caption = "Picker";
    picker.items = {{"BUTTON", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 25, 20, 50, 14}};
    DialogBoxIndirectParamA(
        nullptr, &picker, owner,
        [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> std::intptr_t {
            if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
                EndDialog(dialog, IDCANCEL);
            return FALSE;
        },
        0);
}

// Records only commands whose high word is BN_CLICKED. That is zero, so the IDOK and IDCANCEL
// commands sent for Enter and Esc are recorded too. Browse runs the picker inside this call, which
// returns only after the picker ends. The edit text is read before EndDialog.
std::intptr_t RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    int id = LOWORD(wParam);
    g_heard->commands.push_back(id);
    if (id == kBrowse && g_heard->picker)
        RunPicker(dialog);
    if (id == IDOK || id == IDCANCEL) {
        g_heard->text = GetWindowTextString(GetDlgItem(dialog, kEdit));
        EndDialog(dialog, id);
    }
    return TRUE;
}

// DialogBoxIndirectParamA does not return until the dialog ends, so each test queues its keys and
// checks with headless::AddStep before calling Run.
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
        // Seeded with a value the selection cannot have, so the checks prove EM_GETSEL wrote both
        // ends.
        DWORD from = 9, to = 9;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        // "C:\Old" is 6 characters, so the whole text is selected.
        EXPECT_EQ(to, 6u);
        headless::Type("D:\\New Dir");
        // The typed text replaces the selection. Backspace removes the final "r", Left moves
        // before "i", and "x" is inserted there, giving "D:\New Dxi". Enter then presses the
        // default Continue.
        headless::PressKey(VK_BACK);
        headless::PressKey(VK_LEFT);
        headless::Type("x");
        headless::PressKey(VK_RETURN);
    }));
    EXPECT_EQ(Run(DestinationLike()), IDOK);
    EXPECT_EQ(m_heard.text, "D:\\New Dxi");
}

// Shift+Tab from the edit wraps to Browse, the last tab stop, and Enter presses the focused button
// rather than the default. With a button focused, a letter alone acts as the mnemonic of "&Exit".
// Alt+F on the "&Folder:" label focuses the edit after it, so Enter presses Continue.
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
        // c is captured by reference; that is only valid because Run finishes within this
        // iteration.
        headless::AddStep(OnWindow("Pick", [&](HWND) { c.keys(); }));
        Run(DestinationLike());
        EXPECT_EQ(m_heard.commands, c.commands) << c.name;
    }
}

// The top left pixel of a button: the dark frame of the default border, or the bevel's light.
std::uint32_t ButtonCorner(HWND button) {
    // Drains pending painting before the shot, so the pixel reflects the current default state.
    aqx::PumpPending();
    HWND dialog = GetParent(button);
    aqx::Surface shot = headless::WindowShot(dialog);
    RECT outer, rect;
    GetWindowRect(dialog, &outer);
    GetWindowRect(button, &rect);
    return shot.At(rect.left - outer.left, rect.top - outer.top);
}

// A focused push button takes the default border, and Enter presses it. Returning to the edit
// gives the border back to Continue. After the picker is cancelled, the dialog regains the focus
// it had, which is Browse.
TEST_F(DialogTest, TheDefaultBorderShowsTheButtonThatEnterPresses) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        bool picker;  // the act opens the picker, which is cancelled
        int focus;
        int bordered;                               // also what Enter presses
        std::function<void(HWND)> after = nullptr;  // once the picker is gone
    };
    const Case cases[] = {
        {"initially", [](HWND) {}, false, kEdit, IDOK},
        {"Tab to Continue", [](HWND) { headless::PressKey(VK_TAB); }, false, IDOK, IDOK},
        {"Tab to Exit",
         [](HWND) {
             headless::PressKey(VK_TAB);
             headless::PressKey(VK_TAB);
         },
         false, IDCANCEL, IDCANCEL},
        {"Tab to Browse",
         [](HWND) {
             for (int i = 0; i < 3; ++i)
                 headless::PressKey(VK_TAB);
         },
         false, kBrowse, kBrowse},
        {"Tab to Exit and back to the edit box",
         [](HWND) {
             headless::PressKey(VK_TAB);
             headless::PressKey(VK_TAB);
             headless::PressKey(VK_TAB, true);
             headless::PressKey(VK_TAB, true);
         },
         false, kEdit, IDOK},
        // The dialog gets back the focus it had when the picker took it.
        {"Browse by keys, picker cancelled",
         [](HWND) {
             for (int i = 0; i < 3; ++i)
                 headless::PressKey(VK_TAB);
             headless::PressKey(VK_SPACE);
         },
         true, kBrowse, kBrowse},
        {"Browse clicked, picker cancelled",
         [](HWND dialog) { headless::ClickControl(dialog, kBrowse); }, true, kBrowse, kBrowse},
        {"Browse clicked, picker cancelled, back to the edit box",
         [](HWND dialog) { headless::ClickControl(dialog, kBrowse); }, true, kEdit, IDOK,
         [](HWND) {
             headless::PressKey(VK_TAB, true);
             headless::PressKey(VK_TAB, true);
             headless::PressKey(VK_TAB, true);
         }},
        {"the program focuses Exit", [](HWND dialog) { SetFocus(GetDlgItem(dialog, IDCANCEL)); },
         false, IDCANCEL, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_heard = {};
        m_heard.picker = c.picker;
        headless::AddStep(OnWindow("Pick", c.act));
        // Queued after the act, so Esc reaches the picker that the act opened.
        if (c.picker)
            headless::AddStep(OnWindow("Picker", [](HWND) { headless::PressKey(VK_ESCAPE); }));
        if (c.after)
            headless::AddStep(OnWindow("Pick", c.after));
        headless::AddStep(OnWindow("Pick", [&](HWND dialog) {
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
            const std::uint32_t frame = aqx::PixelFromColor(GetSysColor(COLOR_3DDKSHADOW));
            for (int id : {IDOK, IDCANCEL, kBrowse}) {
                HWND button = GetDlgItem(dialog, id);
                bool bordered = id == c.bordered;
                // A button is checked both by its style type and by its drawn top-left pixel,
                // which is the dark default frame only on the bordered button.
                EXPECT_EQ(GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK,
                          bordered ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)
                    << id;
                EXPECT_EQ(ButtonCorner(button) == frame, bordered) << id;
            }
            // Clears the picker flag so Enter on Browse does not open the picker a second time.
            m_heard.picker = false;
            m_heard.commands.clear();
            headless::PressKey(VK_RETURN);
            // Browse does not end the dialog, so Esc follows to end Run.
            if (c.bordered == kBrowse)
                headless::PressKey(VK_ESCAPE);
        }));
        Run(DestinationLike());
        ASSERT_FALSE(m_heard.commands.empty());
        // The first recorded command is the button that Enter pressed, and it must be the bordered
        // one.
        EXPECT_EQ(m_heard.commands.front(), c.bordered);
    }
}

// The pixels of a control as they are on screen.
aqx::Surface ControlShot(HWND control) {
    aqx::PumpPending();
    HWND dialog = GetParent(control);
    aqx::Surface shot = headless::WindowShot(dialog);
    RECT outer, rect;
    GetWindowRect(dialog, &outer);
    GetWindowRect(control, &rect);
    // Copies the control's rectangle, offset into the dialog shot, into a surface of the control's
    // own size.
    aqx::Surface part(rect.right - rect.left, rect.bottom - rect.top);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            part.At(x, y) = shot.At(rect.left - outer.left + x, rect.top - outer.top + y);
    return part;
}

TEST_F(DialogTest, TheFocusRectangleOfAShortButtonStaysInsideItsBevelAndOffItsCaption) {
    for (int id : {kBrowse, IDCANCEL}) {
        SCOPED_TRACE(id);
        headless::AddStep(OnWindow("Pick", [id](HWND dialog) {
            HWND button = GetDlgItem(dialog, id);
            aqx::Surface plain = ControlShot(button);
            SetFocus(button);
            aqx::Surface focused = ControlShot(button);
            // Inside the default frame (1) and the bevel (2): the caption's dark pixels, and
            // the dots where the two pictures differ.
            auto dark = [](std::uint32_t pixel) {
                // A pixel counts as dark when its channels sum to less than 3 × 0x80.
                return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x80;
            };
            int textTop = plain.height, textBottom = -1, dotsTop = plain.height, dotsBottom = -1;
            int dots = 0;
            // A 3-pixel margin leaves out the 1-pixel default frame and the 2-pixel bevel.
            for (int y = 3; y < plain.height - 3; ++y) {
                for (int x = 3; x < plain.width - 3; ++x) {
                    if (dark(plain.At(x, y))) {
                        textTop = std::min(textTop, y);
                        textBottom = std::max(textBottom, y);
                    }
                    if (plain.At(x, y) == focused.At(x, y))
                        continue;
                    ++dots;
                    dotsTop = std::min(dotsTop, y);
                    dotsBottom = std::max(dotsBottom, y);
                    EXPECT_FALSE(dark(plain.At(x, y)))
                        << "a dot on the caption at " << x << "," << y;
                }
            }
            // More than 20 pixels change when focus is set, so a focus rectangle was drawn. Its
            // dots must lie above and below the caption's dark pixels and never on them.
            EXPECT_GT(dots, 20);
            ASSERT_LE(textTop, textBottom);
            EXPECT_LT(dotsTop, textTop) << "of " << plain.height;
            EXPECT_GT(dotsBottom, textBottom) << "of " << plain.height;
            headless::PressKey(VK_ESCAPE);
        }));
        Run(DestinationLike());
    }
}

// The close box ends the dialog with IDCANCEL. A click on Browse is recorded without ending the
// dialog, since no picker is set, and the click on Continue then ends it with IDOK.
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

// While the dialog runs, its owner is disabled and centred to within a pixel, allowing for integer
// halving. After Run, the owner is enabled and active again.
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

// Sizes scale by units.cx / 4 horizontally and units.cy / 8 vertically. The 227 by 60 dialog and
// the edit at (3,18) follow those ratios exactly.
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

// A dialog that is painted, captured and refocused must leave the GDI object counts as they were.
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
