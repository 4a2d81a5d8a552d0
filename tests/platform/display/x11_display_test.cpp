// The X11 display against a real X server (see tests/support/x11_session.h), running
// x11_probe: a coloured main window and a dialog over it.
#include "tests/support/x11_session.h"

namespace {

using aqx::test::Child;
using aqx::test::FindProgram;
using aqx::test::Picture;
using aqx::test::RunProcess;
using aqx::test::WaitUntil;
using namespace std::chrono_literals;

constexpr std::uint32_t kProbeColor = 0x209040;
// Where the probe's main window lies, 500 x 400 at (60, 40), and its client area inside a
// 4-pixel sizing frame and an 18-pixel caption. Without a window manager its X window is the
// whole window, frame and caption drawn by the display.
constexpr int kWindowX = 60, kWindowY = 40, kWindowWidth = 500, kWindowHeight = 400;
constexpr int kClientX = 64, kClientY = 62, kClientWidth = 492, kClientHeight = 374;

class X11DisplayTest : public aqx::test::X11Session {
  protected:
    static std::string Probe() { return X11_PROBE_PATH; }
};

// The headless display stands in when DISPLAY does not open or when it is asked for. (With
// no input to wait for there, the probe's clock runs to its watchdog at once.)
TEST_F(X11DisplayTest, HeadlessWhenTheDisplayDoesNotOpenOrWhenAskedFor) {
    struct Case {
        const char* display;
        const char* forced;
    };
    for (Case test :
         {Case{":65000", nullptr}, Case{nullptr, nullptr}, Case{s_display.c_str(), "headless"}}) {
        SCOPED_TRACE(std::string(test.display ? test.display : "(unset)") +
                     (test.forced ? " forced" : ""));
        std::string saved = s_display;
        test.display ? ::setenv("DISPLAY", test.display, 1) : ::unsetenv("DISPLAY");
        if (test.forced)
            ::setenv("AQX_DISPLAY", test.forced, 1);
        Child probe(Probe(), {}, true);
        ::setenv("DISPLAY", saved.c_str(), 1);
        ::unsetenv("AQX_DISPLAY");
        probe.WaitExit();
        EXPECT_EQ(probe.Value("display"), "headless");
    }
}

TEST_F(X11DisplayTest, TypedTextAndEnterEndTheDialogWithOk) {
    Child probe(Probe(), {});
    ASSERT_TRUE(probe.Started());
    Window dialog = FindWindow("Probe Dialog");
    ASSERT_NE(dialog, 0u) << probe.Output();
    ASSERT_TRUE(WaitForFocus(dialog));
    Tool("xdotool", {"type", "--delay", "5", "Hello x11"});
    Tool("xdotool", {"key", "Return"});
    ASSERT_EQ(probe.WaitExit(), 0) << probe.Output();
    EXPECT_EQ(probe.Value("display"), "x11");
    EXPECT_EQ(probe.Value("result"), "1");
    EXPECT_EQ(probe.Value("text"), "Hello x11");
}

// Each way out of the dialog that a user has besides OK ends it with Cancel. One probe shows
// the dialog once for each, so each one also opens with the keyboard on the edit box.
TEST_F(X11DisplayTest, KeysAndTheMouseCancelTheDialog) {
    struct Case {
        const char* what;
        std::vector<std::string> xdotool;  // empty: click the Cancel button
    };
    const std::vector<Case> cases = {
        {"Escape", {"key", "Escape"}},
        {"Alt and the underlined letter", {"key", "alt+c"}},
        {"Tab twice to Cancel, then Space", {"key", "Tab", "Tab", "space"}},
        {"Shift+Tab back to Cancel, then Enter", {"key", "shift+Tab", "Return"}},
        {"a click on Cancel", {}},
    };
    Child probe(Probe(), {"--dialogs", std::to_string(cases.size())});
    Window dialog = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        dialog = FindWindow("Probe Dialog", dialog);
        ASSERT_NE(dialog, 0u) << probe.Output();
        ASSERT_TRUE(WaitForFocus(dialog));
        if (cases[i].xdotool.empty()) {
            std::string point = probe.Value("cancel").value_or("0,0");
            std::string x = point.substr(0, point.find(',')), y = point.substr(point.find(',') + 1);
            Tool("xdotool", {"mousemove", x, y, "click", "1"});
        } else {
            Tool("xdotool", cases[i].xdotool);
        }
        ASSERT_TRUE(WaitUntil([&] { return probe.Values("result").size() > i; })) << probe.Output();
        EXPECT_EQ(probe.Values("result")[i], "2");
    }
    EXPECT_EQ(probe.WaitExit(), 0) << probe.Output();
}

TEST_F(X11DisplayTest, CloseBoxCancelsTheDialogThenClosesTheMainWindow) {
    Child probe(Probe(), {"--stay"});
    Window dialog = FindWindow("Probe Dialog");
    ASSERT_NE(dialog, 0u) << probe.Output();
    Window main = FindWindow("Probe Main");
    // The owner of a modal dialog is disabled: its close box does nothing yet.
    SendDeleteWindow(main);
    SendDeleteWindow(dialog);
    ASSERT_TRUE(WaitUntil([&] { return probe.Value("result").has_value(); })) << probe.Output();
    EXPECT_EQ(probe.Value("result"), "2");
    EXPECT_FALSE(probe.Exited().has_value());
    SendDeleteWindow(main);
    ASSERT_EQ(probe.WaitExit(), 0) << probe.Output();
    EXPECT_NE(probe.Output().find("closed"), std::string::npos);
}

// xdotool's windowclose destroys the X window: gone from the screen, it counts as closed.
TEST_F(X11DisplayTest, ADialogDestroyedByAnotherClientEndsAsClosed) {
    Child probe(Probe(), {});
    Window dialog = FindWindow("Probe Dialog");
    ASSERT_NE(dialog, 0u) << probe.Output();
    Tool("xdotool", {"windowclose", std::to_string(dialog)});
    ASSERT_EQ(probe.WaitExit(), 0) << probe.Output();
    EXPECT_EQ(probe.Value("result"), "2");
}

TEST_F(X11DisplayTest, WindowsLieWhereTheModelPutsThemAndShowTheirPixels) {
    Child probe(Probe(), {});
    // The main window is moved and resized before the dialog opens.
    ASSERT_NE(FindWindow("Probe Dialog"), 0u) << probe.Output();
    Window main = FindWindow("Probe Main");
    ASSERT_NE(main, 0u) << probe.Output();
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(s_connection, main, DefaultRootWindow(s_connection), 0, 0, &x, &y,
                          &child);
    XWindowAttributes attributes;
    XGetWindowAttributes(s_connection, main, &attributes);
    EXPECT_EQ(x, kWindowX);
    EXPECT_EQ(y, kWindowY);
    EXPECT_EQ(attributes.width, kWindowWidth);
    EXPECT_EQ(attributes.height, kWindowHeight);

    // The dialog sits in the middle; the corners of the main window show its colour.
    std::vector<std::pair<int, int>> corners = {
        {kClientX + 2, kClientY + 2}, {kClientX + kClientWidth - 3, kClientY + kClientHeight - 3}};
    EXPECT_TRUE(WaitForColor(corners, kProbeColor));

    // Shown again after being hidden by someone else, it is drawn from what it last painted.
    Tool("xdotool", {"windowunmap", "--sync", std::to_string(main)});
    Picture hidden = Screenshot();
    ASSERT_GT(hidden.width, 0);
    EXPECT_NE(hidden.At(corners[0].first, corners[0].second), kProbeColor);
    Tool("xdotool", {"windowmap", "--sync", std::to_string(main)});
    EXPECT_TRUE(WaitForColor(corners, kProbeColor));
}

TEST_F(X11DisplayTest, ResizingRepaintsTheNewArea) {
    Child probe(Probe(), {});
    ASSERT_NE(FindWindow("Probe Dialog"), 0u) << probe.Output();
    Window main = FindWindow("Probe Main");
    ASSERT_NE(main, 0u) << probe.Output();
    ASSERT_TRUE(WaitForColor({{kClientX + 2, kClientY + 2}}, kProbeColor));
    // The whole window is 700 x 600 then: its client area 692 x 574.
    Tool("xdotool", {"windowsize", std::to_string(main), "700", "600"});
    EXPECT_TRUE(WaitForColor({{kClientX + 690, kClientY + 572}, {kClientX + 600, kClientY + 2}},
                             kProbeColor));
    // The frame is drawn again around it: the bottom-right corner is the raised edge's.
    EXPECT_TRUE(WaitForColor({{kWindowX + 699, kWindowY + 599}}, 0x000000));
}

// Without a window manager the caption is ours: dragged, the window follows the pointer, and
// the window system's rectangle with it, so the buttons are where they are seen.
TEST_F(X11DisplayTest, TheCaptionMovesTheDialogAndItsControlsWithIt) {
    Child probe(Probe(), {});
    Window dialog = FindWindow("Probe Dialog");
    ASSERT_NE(dialog, 0u) << probe.Output();
    ASSERT_TRUE(WaitForFocus(dialog));
    auto place = [&] {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(s_connection, dialog, DefaultRootWindow(s_connection), 0, 0, &x, &y,
                              &child);
        return std::pair{x, y};
    };
    std::pair start = place();
    int left = start.first, top = start.second;
    XWindowAttributes attributes;
    XGetWindowAttributes(s_connection, dialog, &attributes);
    auto text = [](int value) { return std::to_string(value); };
    int grabX = left + attributes.width - 40, grabY = top + 10;
    Tool("xdotool", {"mousemove", text(grabX), text(grabY), "mousedown", "1"});
    Tool("xdotool", {"mousemove", text(grabX + 30), text(grabY + 10)});
    Tool("xdotool", {"mousemove", text(grabX + 70), text(grabY + 40), "mouseup", "1"});
    EXPECT_TRUE(WaitUntil([&] { return place() == std::pair{left + 70, top + 40}; }));

    std::string cancel = probe.Value("cancel").value_or("0,0");
    int x = std::stoi(cancel.substr(0, cancel.find(','))) + 70;
    int y = std::stoi(cancel.substr(cancel.find(',') + 1)) + 40;
    Tool("xdotool", {"mousemove", text(x), text(y), "click", "1"});
    ASSERT_EQ(probe.WaitExit(), 0) << probe.Output();
    EXPECT_EQ(probe.Value("result"), "2");
    EXPECT_EQ(probe.Value("rect"), text(left + 70) + "," + text(top + 40));
}

TEST_F(X11DisplayTest, PropertiesTellTheWindowManagerAboutEachWindow) {
    Child probe(Probe(), {});
    Window dialog = FindWindow("Probe Dialog");
    Window main = FindWindow("Probe Main");
    ASSERT_NE(dialog, 0u);
    ASSERT_NE(main, 0u);

    std::vector<unsigned char> name = Property(dialog, "_NET_WM_NAME");
    EXPECT_EQ(std::string(name.begin(), name.end()), "Probe Dialog");
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(s_connection, dialog, &owner));
    EXPECT_EQ(owner, main);
    EXPECT_FALSE(XGetTransientForHint(s_connection, main, &owner));

    // A dialog frame is fixed; a sizing frame is not.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(s_connection, dialog, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize && hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);
    ASSERT_TRUE(XGetWMNormalHints(s_connection, main, &hints, &supplied));
    EXPECT_FALSE(hints.flags & PMaxSize);

    Atom protocol = XInternAtom(s_connection, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(s_connection, main, &protocols, &count));
    EXPECT_TRUE(count == 1 && protocols[0] == protocol);
    XFree(protocols);

    // The icon given with WM_SETICON, as width, height and ARGB pixels.
    unsigned long items = 0;
    std::vector<unsigned char> icon = Property(main, "_NET_WM_ICON", nullptr, nullptr, &items);
    ASSERT_GE(items, 2u + 32 * 32);
    const long* values = reinterpret_cast<const long*>(icon.data());
    EXPECT_EQ(values[0], 32);
    EXPECT_EQ(values[1], 32);
    // A disc in the icon's colour; the corners are transparent.
    EXPECT_EQ(static_cast<unsigned long>(values[2]), 0u);
    EXPECT_EQ(static_cast<unsigned long>(values[2 + 16 * 32 + 16]) & 0xFFFFFFFF, 0xFFC02020u);
    EXPECT_TRUE(Property(dialog, "_NET_WM_ICON").empty());
}

}  // namespace
