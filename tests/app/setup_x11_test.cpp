// The real setup program on a real X server, driven with xdotool: the billboard and the
// welcome dialog appear, keys and typing work, the close box ends the run; without a window
// manager the dialogs have frames of their own, and under openbox a click on the billboard
// leaves the keyboard with the dialog.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "platform/gfx/sysdraw.h"
#include "tests/support/run_process.h"
#include "tests/support/setup_x11_session.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::Child;
using aqx::test::WaitUntil;
using namespace std::chrono_literals;

class SetupX11Test : public aqx::test::SetupX11Session {
  protected:
    // Waits for a message box (its caption is the program's name) other than the one answered
    // before to have the focus, and answers it with key; returns it, or 0 when none came.
    Window AnswerMessageBox(const std::string& program = "setup", const std::string& key = "Return",
                            Window before = 0) {
        Window box = 0;
        bool shown = WaitUntil([&] {
            box = FocusedWindow();
            return box != before &&
                   Tool("xdotool", {"getwindowname", std::to_string(box)}) == program + "\n";
        });
        Tool("xdotool", {"key", key});
        return shown ? box : 0;
    }
    // Waits for the billboard and the welcome dialog; they count as seen for NextFocus.
    void WaitForWelcome(std::vector<Window>& seen) {
        Window welcome = 0, billboard = 0;
        ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
        seen.insert(seen.end(), {welcome, billboard});
    }

    // The X window's place on the screen and its size.
    static RECT Geometry(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(s_connection, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(s_connection, window, DefaultRootWindow(s_connection), 0, 0, &x, &y,
                              &child);
        return {x, y, x + attributes.width, y + attributes.height};
    }
};

TEST_F(SetupX11Test, KeysAndTypingWalkTheSequence) {
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    // The billboard takes the title once the sequence starts; the welcome dialog has it too.
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    // The gradient: bright blue at the billboard's top, darker lower down (a 1024 x 768
    // screen gives a 768 x 576 billboard at (128, 96), its client area at (132, 118)).
    ASSERT_TRUE(WaitForColor({{140, 119}, {880, 119}}, 0x0000FF));
    aqx::test::Picture shot = Screenshot();
    ASSERT_GT(shot.width, 0);
    EXPECT_LT(shot.At(140, 640) & 0xFF, 0xC0u);
    EXPECT_EQ(shot.At(140, 640) & 0xFFFF00, 0u);

    Tool("xdotool", {"key", "Return"});
    Window destination = 0;
    ASSERT_TRUE(WaitUntil([&] {
        destination = FocusedWindow();
        // Between the two dialogs the billboard has the focus for a moment.
        return destination != 0 && destination != welcome && destination != billboard;
    }));
    // The edit box has the focus with its text selected: typing replaces it.
    Tool("xdotool", {"type", "--delay", "20", "C:\\Acme Dir"});
    Tool("xdotool", {"key", "Return"});
    EXPECT_TRUE(AnswerMessageBox());
    ASSERT_EQ(setup.WaitExit(), 0);
    EXPECT_NE(Log().find("destination: C:\\Acme Dir"), std::string::npos) << Log();
}

TEST_F(SetupX11Test, AWholeInstallationByKeys) {
    std::string dist = Root() + "/dist";
    fs::create_directories(dist + "/Payload/Docs");
    std::ofstream(dist + "/Payload/App.txt") << "application";
    std::ofstream(dist + "/Payload/Docs/Guide.txt") << "guide";
    std::ofstream(dist + "/License.txt") << "Terms of use.";
    std::ofstream(dist + "/Setup.ini")
        << "[General]\nTitle=Acme Setup\nName=Acme\nLicense=1\nCopyMode=1\n"
           "Destination=C:\\Old\n[Copy]\nFrom=Payload\n";
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    std::vector<Window> seen;
    // The billboard may take the focus between two dialogs: it counts as seen.
    WaitForWelcome(seen);
    Tool("xdotool", {"key", "Return"});  // welcome: Continue
    ASSERT_NE(NextFocus(seen), 0u);
    Tool("xdotool", {"key", "Return"});  // license: accept, the default button
    ASSERT_NE(NextFocus(seen), 0u);
    Tool("xdotool", {"type", "--delay", "20", "C:\\Acme"});
    Tool("xdotool", {"key", "Return"});  // destination: Continue
    // No "Run" to show that it worked: a message says where the files went.
    EXPECT_TRUE(AnswerMessageBox());
    ASSERT_EQ(setup.WaitExit(), 0);
    std::ifstream guide(Root() + "/drive_c/Acme/Docs/Guide.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(guide), {}), "guide") << Log();
    EXPECT_TRUE(fs::exists(Root() + "/drive_c/Acme/App.txt"));
    EXPECT_NE(Log().find("installation complete"), std::string::npos) << Log();
}

// The installed remover asks first: Esc keeps everything, Enter (Yes) removes it under the
// progress dialog and says so.
TEST_F(SetupX11Test, TheRemoverAsksThenRemoves) {
    std::string dist = Root() + "/dist";
    fs::create_directories(dist + "/Payload");
    std::ofstream(dist + "/Payload/App.txt") << "application";
    std::ofstream(dist + "/Setup.ini")
        << "[General]\nTitle=Acme "
           "Setup\nName=Acme\nCopyMode=1\nDestination=C:\\Acme\n[Copy]\nFrom=Payload\n";
    Child install(SetupPath(), {"--unattended"}, true);
    ASSERT_EQ(install.WaitExit(), 0) << Log();
    std::string remover = Root() + "/drive_c/Acme/uninstall";
    ASSERT_TRUE(fs::exists(remover));

    Child declined(remover, {}, true);
    EXPECT_TRUE(AnswerMessageBox("uninstall", "Escape"));
    EXPECT_EQ(declined.WaitExit(), 1);
    EXPECT_TRUE(fs::exists(Root() + "/drive_c/Acme/App.txt"));

    Child removal(remover, {}, true);
    Window question = AnswerMessageBox("uninstall", "Return");
    EXPECT_NE(question, 0u);
    // The progress dialog comes and goes; the last box says the removal is done.
    EXPECT_NE(AnswerMessageBox("uninstall", "Return", question), 0u);
    EXPECT_EQ(removal.WaitExit(), 0) << Log();
    EXPECT_FALSE(fs::exists(Root() + "/drive_c/Acme"));
}

// The window's pixels at once, straight from the server: fast enough to sample a dialog
// many times a second. Empty when the window is gone. frame: the frame and caption to leave
// out, on the left, top, right and bottom.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
};

int IgnoreXErrors(::Display*, XErrorEvent*) {
    return 0;
}

WindowPixels Grab(::Display* connection, Window window, RECT frame) {
    WindowPixels grabbed;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection, window, &attributes) ||
        attributes.map_state != IsViewable)
        return grabbed;
    int width = attributes.width - frame.left - frame.right;
    int height = attributes.height - frame.top - frame.bottom;
    if (width <= 0 || height <= 0)
        return grabbed;
    XImage* image =
        XGetImage(connection, window, frame.left, frame.top, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return grabbed;
    grabbed.width = width;
    grabbed.height = height;
    for (int y = 0; y < grabbed.height; ++y)
        for (int x = 0; x < grabbed.width; ++x)
            grabbed.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return grabbed;
}

// While the files are installed the dialog moves: sampled as the installation runs, its bar
// fills step by step and its file name changes again and again, so it does not freeze until
// the end.
TEST_F(SetupX11Test, TheProgressDialogShowsEachFileAsItGoes) {
    std::string dist = Root() + "/dist";
    std::string payload = Root() + "/payload";
    std::uint32_t state = 1;
    for (int folder = 0; folder < 30; ++folder) {
        fs::create_directories(payload + "/part" + std::to_string(folder));
        for (int file = 0; file < 50; ++file) {
            std::string text(16000, ' ');
            for (char& ch : text) {
                state = state * 1103515245u + 12345u;
                ch = static_cast<char>(' ' + (state >> 16) % 90);
            }
            std::ofstream(payload + "/part" + std::to_string(folder) + "/file" +
                          std::to_string(file) + ".txt")
                << text;
        }
    }
    ASSERT_EQ(
        aqx::test::RunProcess(std::string(AQX_BIN_DIR) + "/aqx",
                              {"create", "-m", "huff", "-C", payload, dist + "/Setup.aqx", "."})
            .exitCode,
        0);
    std::ofstream(dist + "/Setup.ini")
        << "[General]\nTitle=Acme Setup\nName=Acme\nCopyMode=0\nDestination=C:\\Acme\n";
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    std::vector<Window> seen;
    ASSERT_NO_FATAL_FAILURE(WaitForWelcome(seen));
    Tool("xdotool", {"key", "Return"});  // welcome: Continue
    ASSERT_NE(NextFocus(seen), 0u);
    Tool("xdotool", {"key", "Return"});  // destination: Continue
    Window progress = FindWindow("Installing...");
    ASSERT_NE(progress, 0u);

    auto previous = XSetErrorHandler(IgnoreXErrors);
    std::set<int> bars;           // navy pixels of the bar
    std::set<std::size_t> names;  // the top third, where the file name is
    int shrinks = 0, last = -1;
    while (!setup.Exited()) {
        // Without a window manager the X window holds the dialog's frame (3 pixels) and
        // caption (18) too: only the client area counts.
        WindowPixels shot = Grab(s_connection, progress, {3, 21, 3, 3});
        if (shot.pixels.empty())
            break;
        int bar = static_cast<int>(std::count(shot.pixels.begin(), shot.pixels.end(), 0x000080ul));
        bars.insert(bar);
        shrinks += bar < last;
        last = bar;
        std::size_t hash = 0;
        for (int i = 0; i < shot.width * shot.height / 3; ++i)
            hash = hash * 1000003u ^ shot.pixels[static_cast<std::size_t>(i)];
        names.insert(hash);
        std::this_thread::sleep_for(10ms);
    }
    XSetErrorHandler(previous);
    EXPECT_TRUE(AnswerMessageBox());
    EXPECT_EQ(setup.WaitExit(), 0) << Log();
    EXPECT_GE(bars.size(), 4u) << "the bar barely moved";
    EXPECT_GE(names.size(), 4u) << "the file name barely changed";
    EXPECT_EQ(shrinks, 0);
    EXPECT_TRUE(fs::exists(Root() + "/drive_c/Acme/part29/file49.txt"));
}

TEST_F(SetupX11Test, TheCloseBoxEndsTheRun) {
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    SendDeleteWindow(welcome);
    ASSERT_EQ(setup.WaitExit(), 1);  // cancelled: nothing installed
    EXPECT_EQ(Log().find("destination:"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Root() + "/drive_c"));
}

// A run that cannot install says why in a message box, and ends with a status that says so.
TEST_F(SetupX11Test, AFailureIsShownAndEndsWithItsStatus) {
    std::string dist = Root() + "/dist";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool dialogs;  // the sequence's dialogs come before the failure
        int status;
        const char* logged;
    };
    for (const Case& c :
         {Case{"no script", [&] { fs::remove(dist + "/Setup.ini"); }, false, 2,
               "is missing or cannot be read"},
          Case{"a damaged archive", [&] { std::ofstream(dist + "/Setup.aqx") << "not an archive"; },
               true, 1, "Setup.aqx"}}) {
        c.make();
        Child setup(SetupPath(), {}, true);
        ASSERT_TRUE(setup.Started());
        if (c.dialogs) {
            std::vector<Window> seen;
            WaitForWelcome(seen);
            Tool("xdotool", {"key", "Return"});
            ASSERT_NE(NextFocus(seen), 0u) << c.what;  // destination
            Tool("xdotool", {"key", "Return"});
        }
        EXPECT_TRUE(AnswerMessageBox()) << c.what;
        EXPECT_EQ(setup.WaitExit(), c.status) << c.what;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.what << Log();
        std::ofstream(dist + "/Setup.ini")
            << "[General]\nTitle=Acme Setup\nName=Acme\nDestination=C:\\Old\n";
        fs::remove(dist + "/Setup.aqx");
    }
}

std::uint32_t Rgb(COLORREF color) {
    return static_cast<std::uint32_t>(GetRValue(color)) << 16 | GetGValue(color) << 8 |
           GetBValue(color);
}

std::string Text(int value) {
    return std::to_string(value);
}

// No window manager draws a frame: setup draws the classic one itself, in the X window that
// covers the whole dialog. Its caption shows the activation, drags the dialog and closes it.
TEST_F(SetupX11Test, WithoutAWindowManagerTheDialogsFramesAreDrawnMovedAndClosed) {
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    RECT dialog = Geometry(welcome);
    int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
    // A dialog frame is 3 pixels, its caption 18 under it; the billboard's sizing frame is 4.
    ASSERT_TRUE(WaitForColor({{dialog.left + width - 30, dialog.top + 10}},
                             Rgb(GetSysColor(COLOR_ACTIVECAPTION))));
    ASSERT_TRUE(WaitForColor({{128 + 400, 96 + 10}}, Rgb(GetSysColor(COLOR_INACTIVECAPTION))));
    aqx::test::Picture shot = Screenshot();
    ASSERT_GT(shot.width, 0);
    // Raised: light at the top left, dark at the bottom right, both edges two pixels deep.
    EXPECT_EQ(shot.At(dialog.left, dialog.top + 40), Rgb(GetSysColor(COLOR_3DLIGHT)));
    EXPECT_EQ(shot.At(dialog.left + 1, dialog.top + 40), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(shot.At(dialog.right - 1, dialog.top + 40), Rgb(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(shot.At(dialog.right - 2, dialog.top + 40), Rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(shot.At(dialog.left + width / 2, dialog.bottom - 1),
              Rgb(GetSysColor(COLOR_3DDKSHADOW)));

    // Dragged by its caption, the dialog follows the pointer.
    int grabX = dialog.left + width - 30, grabY = dialog.top + 10;
    Tool("xdotool", {"mousemove", Text(grabX), Text(grabY), "mousedown", "1"});
    Tool("xdotool", {"mousemove", Text(grabX + 50), Text(grabY + 30)});
    Tool("xdotool", {"mousemove", Text(grabX + 100), Text(grabY + 60), "mouseup", "1"});
    RECT moved{};
    EXPECT_TRUE(WaitUntil([&] {
        moved = Geometry(welcome);
        return moved.left == dialog.left + 100 && moved.top == dialog.top + 60;
    })) << moved.left
        << "," << moved.top;
    EXPECT_EQ(moved.right - moved.left, width);
    EXPECT_EQ(moved.bottom - moved.top, height);
    EXPECT_TRUE(WaitForColor({{moved.left + width - 30, moved.top + 10}},
                             Rgb(GetSysColor(COLOR_ACTIVECAPTION))));

    // The close box: 16 pixels wide, 2 in from the caption's right end; the same as Exit.
    Tool("xdotool",
         {"mousemove", Text(moved.right - 3 - 2 - 8), Text(moved.top + 3 + 9), "click", "1"});
    ASSERT_EQ(setup.WaitExit(), 1);
    EXPECT_EQ(Log().find("destination:"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(Root() + "/drive_c/Old"));
}

// A window manager that starts while the dialogs are up takes their frames over: each X
// window becomes the client area, which stays where it was, and the keys still work.
TEST_F(SetupX11Test, AWindowManagerThatStartsLaterTakesTheFramesOver) {
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    RECT dialog = Geometry(welcome);
    ASSERT_TRUE(WaitForColor({{dialog.right - 30, dialog.top + 10}},
                             Rgb(GetSysColor(COLOR_ACTIVECAPTION))));
    StartOpenbox();
    // The suite's other tests run without it, whatever happens here.
    struct Stop {
        ~Stop() { StopOpenbox(); }
    } stop;
    ASSERT_TRUE(s_startFailure.empty()) << s_startFailure;
    // Inside a 3-pixel dialog frame and an 18-pixel caption.
    RECT client{dialog.left + 3, dialog.top + 21, dialog.right - 3, dialog.bottom - 3};
    RECT now{};
    EXPECT_TRUE(WaitUntil([&] {
        now = Geometry(welcome);
        return now.left == client.left && now.top == client.top && now.right == client.right &&
               now.bottom == client.bottom;
    })) << now.left
        << "," << now.top << " " << now.right << "," << now.bottom;
    // The manager decides where its focus starts; a click on the dialog's text gives it.
    Tool("xdotool", {"mousemove", std::to_string(client.left + 20), std::to_string(client.top + 15),
                     "click", "1"});
    EXPECT_TRUE(WaitForFocus(welcome));
    Tool("xdotool", {"key", "Return"});
    std::vector<Window> seen{welcome, billboard};
    ASSERT_NE(NextFocus(seen), 0u);
    Tool("xdotool", {"key", "Escape"});
    EXPECT_EQ(setup.WaitExit(), 1);
}

// Under a window manager, which focuses whatever is clicked.
class SetupOpenboxTest : public SetupX11Test {
  protected:
    static void SetUpTestSuite() { StartServer(WindowManager::openbox); }

    // Returns once openbox has handled everything sent to it before: it answers a change of
    // the number of desktops, which it takes in turn with the input it got first.
    static void SyncWithWindowManager() {
        auto desktops = [] {
            std::vector<unsigned char> value =
                Property(DefaultRootWindow(s_connection), "_NET_NUMBER_OF_DESKTOPS");
            return value.size() == sizeof(long) ? *reinterpret_cast<const long*>(value.data()) : 0L;
        };
        long wanted = desktops() == 2 ? 1 : 2;
        Tool("xdotool", {"set_num_desktops", Text(static_cast<int>(wanted))});
        EXPECT_TRUE(WaitUntil([&] { return desktops() == wanted; }));
    }

    // A click on the billboard, below and left of the dialog centred on it.
    void ClickBillboard() {
        Tool("xdotool", {"mousemove", "200", "600", "click", "1"});
        SyncWithWindowManager();
    }
};

TEST_F(SetupOpenboxTest, TheDialogKeepsTheKeyboardWhenTheBillboardIsFocusedOrClicked) {
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    // The focus given to the billboard comes back to the dialog.
    Tool("xdotool", {"windowfocus", std::to_string(billboard)});
    EXPECT_TRUE(WaitForFocus(welcome));
    // After a click on the billboard, Return is the dialog's Continue.
    ClickBillboard();
    Tool("xdotool", {"key", "Return"});
    std::vector<Window> seen{welcome, billboard};
    Window destination = NextFocus(seen);
    ASSERT_NE(destination, 0u);
    EXPECT_EQ(Tool("xdotool", {"getwindowname", std::to_string(destination)}), "Acme Setup\n");
    EXPECT_TRUE(WaitForFocus(destination));
    Tool("xdotool", {"key", "Escape"});
    EXPECT_EQ(setup.WaitExit(), 1);
}

TEST_F(SetupOpenboxTest, AltF4AfterAClickOnTheBillboardIsTheDialogsExit) {
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    ClickBillboard();
    ASSERT_TRUE(WaitForFocus(welcome));
    Tool("xdotool", {"key", "alt+F4"});
    ASSERT_EQ(setup.WaitExit(), 1);  // cancelled as by Exit: nothing installed
    EXPECT_EQ(Log().find("destination:"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(Root() + "/drive_c/Old"));
}

// Resized by the window manager, the billboard draws the maker's picture at its new
// bottom-right corner.
TEST_F(SetupOpenboxTest, TheMakersPictureFollowsTheBillboardsCorner) {
    // 100 x 50 yellow; its magenta corner pixel is the transparent colour.
    ASSERT_EQ(aqx::test::RunProcess(
                  aqx::test::FindProgram("convert"),
                  {"-size", "100x50", "xc:yellow", "-fill", "magenta", "-draw", "point 0,0",
                   "-type", "TrueColor", "BMP3:" + Root() + "/dist/Company.bmp"})
                  .exitCode,
              0);
    Child setup(SetupPath(), {});
    ASSERT_TRUE(setup.Started());
    Window welcome = 0, billboard = 0;
    ASSERT_NO_FATAL_FAILURE(FindWelcome(welcome, billboard));
    // The client area of a 768 x 576 billboard, whose frame is 4 pixels and caption 18: the
    // picture at (648, 486) of it.
    RECT client = Geometry(billboard);
    ASSERT_TRUE(WaitForColor({{client.left + 648 + 50, client.top + 486 + 25}}, 0xFFFF00));
    Tool("xdotool", {"windowsize", std::to_string(billboard), "660", "500"});
    // Outside 668 x 526 now: the picture at (548, 436).
    ASSERT_TRUE(WaitUntil([&] {
        RECT now = Geometry(billboard);
        return now.right - now.left == 660 && now.bottom - now.top == 500;
    }));
    client = Geometry(billboard);
    EXPECT_TRUE(WaitForColor({{client.left + 548 + 50, client.top + 436 + 25},
                              {client.left + 548 + 99, client.top + 436 + 49}},
                             0xFFFF00));
    Tool("xdotool", {"key", "Escape"});
    EXPECT_EQ(setup.WaitExit(), 1);
}

// The headless display shows nothing and has no one to answer its dialogs: asked for without
// --unattended, it is no display, never a declined license.
TEST_F(SetupX11Test, AHeadlessDisplayIsRefusedWithoutUnattended) {
    aqx::test::BackgroundProcess setup(SetupPath(), {}, {"AQX_DISPLAY=headless"});
    aqx::test::ProcessResult run = setup.Wait(60);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("setup --unattended"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(Root() + "/drive_c"));
}

}  // namespace
