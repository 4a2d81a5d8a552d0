// The standard controls, driven through messages and through input.
#include <gtest/gtest.h>

#include "platform/display/headless.h"
#include "platform/gfx/sysdraw.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window_internal.h"
#include "tests/support/headless_fixture.h"

namespace {

using aqx::test::HeadlessTest;
namespace headless = aqx::headless;

// Fixture for the control tests: one captioned popup host that is the parent of every control a
// test makes, and whose procedure records the WM_COMMAND and WM_DRAWITEM messages the children
// send it into g_events.
class ControlsTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        WNDCLASSA host{};
        host.lpfnWndProc = HostProc;
        host.lpszClassName = "ControlsHost";
        // A class brush may be a system colour index plus one, so the host's client area is filled
        // in the button face colour rather than with a brush object.
        host.hbrBackground =
            reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&host);
        m_host = CreateWindowExA(0, "ControlsHost", "Host", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0,
                                 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        // g_events is static and outlives each test, so it is emptied here after the host exists;
        // each test therefore starts with no recorded events.
        g_events.clear();
    }
    void TearDown() override {
        DestroyWindow(m_host);
        HeadlessTest::TearDown();
    }
    // Creates a visible child of the host. For a child window the HMENU argument carries the
    // control ID, which is what later arrives as the ID in WM_COMMAND and as CtlID in WM_DRAWITEM.
    // The default rectangle is 100 by 30 at (10,10) in host client coordinates.
    HWND Make(const char* className, const char* text, DWORD style, int id,
              RECT rect = {10, 10, 110, 40}) {
        return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, m_host,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr,
                               nullptr);
    }

    // WM_COMMAND and WM_DRAWITEM as the host heard them.
    struct Event {
        UINT message;
        int id;
        int code;  // notification, or itemAction for WM_DRAWITEM
        UINT state;
        // The defaulted comparison checks all four fields, so a test can compare a whole recorded
        // vector against an expected one.
        bool operator==(const Event&) const = default;
    };
    // Static because HostProc is a plain function pointer with no instance to reach; shared by
    // every test through the fixture.
    static inline std::vector<Event> g_events;
    static LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The low word of wParam is the control ID and the high word is the notification code;
        // state stays 0 for commands.
        if (message == WM_COMMAND)
            g_events.push_back({message, LOWORD(wParam), HIWORD(wParam), 0});
        if (message == WM_DRAWITEM) {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            g_events.push_back({message, static_cast<int>(item->CtlID),
                                static_cast<int>(item->itemAction), item->itemState});
            // Returns TRUE without drawing anything, so an owner-drawn button shows only what the
            // control draws itself.
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND m_host = nullptr;
};

// Each setter returns the old value. The first PBM_SETRANGE returns the default range 0..100,
// packed as with MAKELPARAM. PBM_SETPOS returns 0 and then 2. The 9 is clamped to the new top of
// 3, so PBM_GETPOS reads 3.
TEST_F(ControlsTest, ProgressBarClampsAndReportsWhatItHad) {
    HWND bar = Make("msctls_progress32", "", 0, 1006);
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 3)), MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 2, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 9, 0), 2);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 3);
    // Shrinking the range pulls the position in.
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1));
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 1);
}

// The first radio button carries WS_GROUP and "Other group" carries it again, so "One" and "Two"
// form one group and "Other group" forms another.
TEST_F(ControlsTest, CheckBoxesToggleAndRadioButtonsStayWithinTheirGroup) {
    HWND check = Make("BUTTON", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 1, {10, 10, 110, 30});
    HWND first = Make("BUTTON", "One", BS_AUTORADIOBUTTON | WS_GROUP, 2, {10, 40, 110, 60});
    HWND second = Make("BUTTON", "Two", BS_AUTORADIOBUTTON, 3, {10, 70, 110, 90});
    HWND other =
        Make("BUTTON", "Other group", BS_AUTORADIOBUTTON | WS_GROUP, 4, {10, 100, 110, 120});
    headless::Click(check);
    // Drains pending messages so the auto controls have handled the click before their check state
    // is read.
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The second click unchecks the box. "Other group" and then "One" are each checked in their
    // own groups.
    headless::Click(check);
    headless::Click(other);
    headless::Click(first);
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Checking "Two" unchecks "One" in its group but leaves "Other group" checked.
    headless::Click(second);
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(second, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Five clicks in all, each expected to send exactly one BN_CLICKED to the host.
    EXPECT_EQ(g_events.size(), 5u);
}

// The button is pressed, the mouse is moved far off it, and the button is released there. No
// BN_CLICKED is sent, and the pushed state does not stick.
TEST_F(ControlsTest, APressDraggedOffTheButtonIsNoClick) {
    HWND button = Make("BUTTON", "Push", BS_PUSHBUTTON, 7);
    headless::MouseDown(m_host, {20, 20});
    headless::MouseMove(m_host, {300, 200});
    headless::MouseUp(m_host, {300, 200});
    aqx::PumpPending();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

// Creation ends with a full draw in state 0. A click then sends a focus draw, a select draw with
// the selected bit set, and a release draw that keeps only focus. BN_CLICKED comes after all three
// draws.
TEST_F(ControlsTest, OwnerDrawnButtonsHearPressReleaseAndFocus) {
    HWND button = Make("BUTTON", "", BS_OWNERDRAW, 9);
    aqx::PumpPending();
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), (Event{WM_DRAWITEM, 9, static_cast<int>(ODA_DRAWENTIRE), 0}));
    g_events.clear();
    headless::Click(button);
    aqx::PumpPending();
    std::vector<Event> expected = {
        {WM_DRAWITEM, 9, static_cast<int>(ODA_FOCUS), ODS_FOCUS},
        {WM_DRAWITEM, 9, static_cast<int>(ODA_SELECT), ODS_SELECTED | ODS_FOCUS},
        {WM_DRAWITEM, 9, static_cast<int>(ODA_SELECT), ODS_FOCUS},
        {WM_COMMAND, 9, BN_CLICKED, 0},
    };
    EXPECT_EQ(g_events, expected);
}

TEST_F(ControlsTest, ListBoxSelectsByKeysAndTellsOfDoubleClicks) {
    HWND list = Make("LISTBOX", "", LBS_NOTIFY | WS_TABSTOP, 5, {10, 10, 200, 200});
    for (const char* item : {"..", "Alpha", "Beta", "Gamma"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Keyboard input goes to the focused window, so the list must hold focus before the arrow keys
    // and "g" are sent.
    SetFocus(list);
    headless::PressKey(VK_DOWN);
    headless::PressKey(VK_DOWN);
    headless::Type("g");
    aqx::PumpPending();
    // Whatever the arrow keys selected, typing "g" moves to "Gamma", at index 3 in insertion
    // order; the list has no LBS_SORT.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    // The exact search ignores case, so "beta" finds "Beta" at index 2.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("beta")), 2);
    g_events.clear();
    // Two press and release pairs at one point, with no clock advance between them, are expected
    // to count as a double click; LBN_DBLCLK is then the last notification.
    for (int i = 0; i < 2; ++i) {
        headless::MouseDown(m_host, {20, 13});
        headless::MouseUp(m_host, {20, 13});
    }
    aqx::PumpPending();
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().code, LBN_DBLCLK);
}

// The list is unsorted, so matching follows insertion order. For "pub", "Public" comes before
// "pub" and matches case-insensitively. For "ppp", "pp" matches nothing, so each repeated letter
// steps to the next p item: Program Files, then ProgramData, then Projects.
TEST_F(ControlsTest, ListBoxTypeAheadMatchesWhatWasTypedInQuickSuccession) {
    HWND list = Make("LISTBOX", "", LBS_NOTIFY | WS_TABSTOP, 5, {10, 10, 200, 200});
    for (const char* item :
         {"..", "Program Files", "ProgramData", "Projects", "Public", "pub", "Users", "[C:]"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Each case starts on the first item after a pause; "+" is a pause of over a second.
    struct Case {
        const char* typed;
        const char* selected;
    };
    const Case cases[] = {
        {"p", "Program Files"},
        {"PROGRAMD", "ProgramData"},
        {"proj", "Projects"},
        {"pu", "Public"},
        {"pub", "Public"},
        {"u", "Users"},
        {"[", "[C:]"},
        {"pro+j", "Program Files"},  // after the pause "j" matches nothing: no move
        {"p+p", "ProgramData"},      // the same letter after a pause steps on
        {"ppp", "Projects"},         // and so does a quick repetition that matches nothing
        {"prx", "Program Files"},    // a prefix that matches nothing leaves the selection
    };
    SetFocus(list);
    for (const auto& c : cases) {
        // Every case starts from item 0 (".."). The 2000 ms advance that follows ends any earlier
        // type-ahead, so the cases do not leak into one another.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        headless::AdvanceClock(2000);
        for (const char* at = c.typed; *at; ++at) {
            if (*at == '+') {
                // A gap of 1100 ms is more than a second, so the next letter starts a new search
                // instead of extending the prefix.
                headless::AdvanceClock(1100);
                continue;
            }
            headless::Type(std::string(1, *at));
            aqx::PumpPending();
            // 300 ms between letters keeps them within one type-ahead prefix.
            headless::AdvanceClock(300);
        }
        char text[64] = {};
        // Reads the text of whichever item is now selected, so a mismatch shows by name.
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(SendMessageA(list, LB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, c.selected) << c.typed;
    }
}

// Both lists have the same 100-pixel window height; only "loose" sets LBS_NOINTEGRALHEIGHT.
TEST_F(ControlsTest, AnOverflowingListBoxShowsWholeRowsAndAScrollBar) {
    const DWORD style = LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL;
    HWND list = Make("LISTBOX", "", style, 5, {10, 10, 200, 110});
    HWND loose = Make("LISTBOX", "", style | LBS_NOINTEGRALHEIGHT, 6, {210, 10, 390, 110});
    int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(row, 0);
    RECT client;
    GetClientRect(list, &client);
    // After the 4 pixels of inset are taken off, the integral-height list's client height must be
    // a whole number of rows. The next check says it may shrink by less than one row.
    EXPECT_EQ((client.bottom - 4) % row, 0) << "the last row would show cut";
    EXPECT_GT(client.bottom, 100 - 4 - row);
    GetClientRect(loose, &client);
    // Without integral height the client area keeps the full 100 pixels.
    EXPECT_EQ(client.bottom, 100);

    // The track of the bar shows only once the items overflow.
    GetClientRect(list, &client);
    // The number of whole rows that fit in the list. Both fill loops and maxTop are counted in
    // units of it.
    int visible = (client.bottom - 4) / row;
    // Takes a shot of the host and samples a pixel 10 pixels inside the list's right edge, at half
    // its height. That pixel shows the E0E0E0 track colour only when the bar is drawn. Coordinates
    // are made relative to the host's window rectangle, because the shot covers the whole host
    // window.
    auto barShown = [&] {
        aqx::PumpPending();
        aqx::Surface shot = headless::WindowShot(m_host);
        RECT host, rect;
        GetWindowRect(m_host, &host);
        GetWindowRect(list, &rect);
        return shot.At(rect.right - host.left - 10, rect.top - host.top + client.bottom / 2) ==
               aqx::PixelFromColor(RGB(0xE0, 0xE0, 0xE0));
    };
    // Exactly as many items as fit leaves nothing to scroll, so no bar is drawn.
    for (int i = 0; i < visible; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Folder"));
    EXPECT_FALSE(barShown());
    for (int i = 0; i < 2 * visible; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Folder"));
    EXPECT_TRUE(barShown());
    // With 3 × visible items, the last one is at the bottom when the top index is 2 × visible.
    int maxTop = 3 * visible - visible;

    // Arrows, track, wheel and thumb scroll it, within its ends.
    POINT up{200 - 2 - 8, 10 + 2 + 8}, down{200 - 2 - 8, 10 + client.bottom - 2 - 8};
    auto click = [&](POINT at) {
        headless::MouseDown(m_host, at);
        headless::MouseUp(m_host, at);
        aqx::PumpPending();
        return static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    };
    // One click on the down arrow scrolls one row. The up arrow then returns to 0 and stays there
    // at the top.
    EXPECT_EQ(click(down), 1);
    EXPECT_EQ(click(up), 0);
    EXPECT_EQ(click(up), 0);
    // A click 20 pixels above the down arrow lands on the track below the thumb. That pages down
    // by visible − 1 rows.
    EXPECT_EQ(click({down.x, down.y - 20}), visible - 1);
    // One wheel notch down scrolls 3 rows, capped at maxTop.
    aqx::InputMouse(m_host, aqx::MouseAction::wheelDown, {50, 30});
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), std::min(visible - 1 + 3, maxTop));
    // The y value is just below the 16-pixel up arrow, on the track above the thumb, so the click
    // pages back up.
    headless::MouseDown(m_host, {up.x, 10 + 2 + 16 + 2});  // above the thumb: a page up
    headless::MouseUp(m_host, {up.x, 10 + 2 + 16 + 2});
    aqx::PumpPending();
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_LT(top, visible);
    // The thumb, now near the top, dragged to the bottom of the track.
    SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 20), 0);
    headless::MouseDown(m_host, {up.x, 10 + 2 + 16 + 3});
    headless::MouseMove(m_host, {up.x, 10 + client.bottom});
    headless::MouseUp(m_host, {up.x, 10 + client.bottom});
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), maxTop);
}

// Line breaks alternate between "\r\n" and a bare "\n"; both count as breaks. The text ends with a
// break, so there are 101 lines, the last one empty.
TEST_F(ControlsTest, MultiLineEditScrollsByWheelKeysAndBar) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    HWND edit = Make("EDIT", text.c_str(), ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP,
                     1009, {0, 0, 300, 200});
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 101);
    SetFocus(edit);
    // Page Down moves the first visible line by more than 5.
    headless::PressKey(VK_NEXT);
    aqx::PumpPending();
    int afterPage = static_cast<int>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(afterPage, 5);
    aqx::InputMouse(m_host, aqx::MouseAction::wheelUp, {50, 50});
    aqx::PumpPending();
    // One wheel notch up moves back exactly 3 lines.
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), afterPage - 3);
    // The third argument is Ctrl: Ctrl+End goes to the end of the text, which gives the largest
    // first visible line.
    headless::PressKey(VK_END, false, true);
    aqx::PumpPending();
    int last = static_cast<int>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    // The down arrow of the scroll bar at the bottom right cannot go past the end.
    headless::MouseDown(m_host, {290, 195});
    headless::MouseUp(m_host, {290, 195});
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), last);
    EXPECT_GT(last, afterPage);
    // Read-only text does not change by typing.
    headless::Type("zz");
    aqx::PumpPending();
    // Typing into a read-only edit leaves its text unchanged.
    EXPECT_EQ(GetWindowTextString(edit), text);
}

// Whether a row of the control's pixels holds text: a pixel much darker than the face.
bool RowHasText(const aqx::Surface& shot, const RECT& control, int y) {
    // Skips 4 pixels at the left and 20 at the right, leaving out the edge and the scroll bar. A
    // pixel is read as 0xRRGGBB and counts as text when its three channels sum to less than 3 ×
    // 0x60.
    for (int x = control.left + 4; x < control.right - 20; ++x) {
        std::uint32_t pixel = shot.At(x, y);
        if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x60)
            return true;
    }
    return false;
}

TEST_F(ControlsTest, AMultiLineEditWithoutAHorizontalBarWrapsItsLines) {
    std::string paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += "word" + std::to_string(i) + " ";
    // One word of 200 characters, wider than the 300-pixel box, so it can only be broken inside
    // the word.
    const std::string longWord(200, 'W');
    const std::string text = paragraph + "\r\n" + longWord + "\r\nend";
    // ES_AUTOHSCROLL without WS_HSCROLL; the test expects the lines to wrap anyway.
    const DWORD license = ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    HWND edit = Make("EDIT", text.c_str(), license, 1009, {0, 0, 300, 120});
    int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    ASSERT_GT(lines, 6);
    // Index of the first W: the paragraph is followed by "\r\n" before the long word.
    std::size_t longWordAt = paragraph.size() + 2;
    for (int line = 1; line < lines; ++line) {
        auto start = static_cast<std::size_t>(SendMessageA(edit, EM_LINEINDEX, line, 0));
        ASSERT_GT(start, 0u);
        // Inside the paragraph each wrapped line must begin right after a space, so no word is
        // split.
        if (start < paragraph.size()) {
            EXPECT_EQ(text[start - 1], ' ') << "a word split at " << start;
        }
        // Inside the long word a line may begin only after another W, which means the word is cut
        // at the box edge.
        if (start > longWordAt && start < longWordAt + longWord.size()) {
            EXPECT_EQ(text[start - 1], 'W') << "the long word is cut where the box ends";
        }
    }
    // The last line starts at "end", the final three characters.
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, lines - 1, 0),
              static_cast<LRESULT>(text.size() - 3));

    // A lone paragraph goes on in the second row, where unwrapped it leaves the row empty.
    HWND shown = Make("EDIT", paragraph.c_str(), license, 1011, {0, 125, 300, 195});
    HWND sideways = Make("EDIT", paragraph.c_str(), license | WS_HSCROLL, 1012, {0, 200, 300, 270});
    EXPECT_EQ(SendMessageA(sideways, EM_GETLINECOUNT, 0, 0), 1);
    aqx::PumpPending();
    aqx::Surface shot = headless::WindowShot(m_host);
    // The line height comes from DEFAULT_GUI_FONT, the font the test assumes the edits draw in.
    // The previous object is selected back before the DC is released.
    HDC dc = GetDC(edit);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    auto textOnSecondRow = [&](HWND control) {
        RECT host, rect;
        GetWindowRect(m_host, &host);
        GetWindowRect(control, &rect);
        OffsetRect(&rect, -host.left, -host.top);
        // The second row starts at the 2-pixel inset plus one line height below the control's top.
        int second = rect.top + 2 + metrics.tmHeight;
        for (int y = second; y < second + metrics.tmHeight; ++y)
            if (RowHasText(shot, rect, y))
                return true;
        return false;
    };
    EXPECT_TRUE(textOnSecondRow(shown));
    EXPECT_FALSE(textOnSecondRow(sideways));

    // The bar's range is the wrapped lines: the end shows the last one, and a click on the
    // second row lands in the second wrapped line.
    SetFocus(edit);
    headless::PressKey(VK_END, false, true);
    aqx::PumpPending();
    // Rows that fit in the 120-pixel box after the 4-pixel inset. Ctrl+End must put the first
    // visible line at lines − visible, so the scroll range counts wrapped lines, not text lines.
    int visible = (120 - 4) / metrics.tmHeight;
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lines - visible);
    headless::PressKey(VK_HOME, false, true);
    // After Ctrl+Home, the click at y = inset + one line + 2 falls inside the second row.
    headless::MouseDown(m_host, {4, 2 + metrics.tmHeight + 2});
    headless::MouseUp(m_host, {4, 2 + metrics.tmHeight + 2});
    aqx::PumpPending();
    EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0) & 0xFFFF, SendMessageA(edit, EM_LINEINDEX, 1, 0));
}

TEST_F(ControlsTest, TimersFireAfterPaintingAndOnlyUntilKilled) {
    // Static, because the lambda below has no captures; it must convert to a window procedure
    // pointer and can still reach a static local.
    static std::vector<UINT> order;
    order.clear();
    WNDCLASSA recorder{};
    recorder.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_PAINT || message == WM_TIMER)
            order.push_back(message);
        // The first entry is WM_PAINT, so a size of 4 is reached at the third WM_TIMER. Killing
        // the timer there means no fourth tick is recorded.
        if (message == WM_TIMER && order.size() >= 4)
            KillTimer(window, 987);
        return DefWindowProcA(window, message, wParam, lParam);
    };
    recorder.lpszClassName = "Recorder";
    RegisterClassA(&recorder);
    HWND window = CreateWindowExA(0, "Recorder", "R", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                  nullptr, nullptr, nullptr);
    SetTimer(window, 987, 10, nullptr);
    DWORD start = headless::Now();
    for (int i = 0; i < 10; ++i) {
        MSG message;
        // When the queue is empty, the clock moves by one 10 ms timer period, so a tick is due on
        // the next pass. Ten passes are enough for the paint and three ticks.
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            headless::AdvanceClock(10);
            continue;
        }
        DispatchMessageA(&message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, WM_TIMER, WM_TIMER, WM_TIMER}));
    // The three ticks need at least three 10 ms periods of headless clock time.
    EXPECT_GE(headless::Now() - start, 30u);
    DestroyWindow(window);
}

}  // namespace
