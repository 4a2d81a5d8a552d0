// The controls of the real setup program on a real X server, as a desktop user meets them:
// the default border after browsing, the focus rectangle of the short Browse button, the
// license's long lines wrapped, and the folder chooser's scroll bar. Pixels are read straight
// from the server; where a control lies is found from what changes between two pictures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/setup_x11_session.h"

namespace {

namespace fs = std::filesystem;
using aqx::test::Child;
using aqx::test::WaitUntil;
using namespace std::chrono_literals;

struct Grabbed {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(const Grabbed&) const = default;
};

bool Dark(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x60;
}

class SetupX11ControlsTest : public aqx::test::SetupX11Session {
  protected:
    // The dialog after the welcome one (the billboard may hold the focus in between).
    static Window PastWelcome() {
        Window welcome = 0, billboard = 0;
        FindWelcome(welcome, billboard);
        std::vector<Window> seen{welcome, billboard};
        Tool("xdotool", {"key", "Return"});
        return NextFocus(seen);
    }
    static Grabbed Grab(Window window) {
        Grabbed grabbed;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(s_connection, window, &attributes) ||
            attributes.map_state != IsViewable)
            return grabbed;
        XImage* image =
            XGetImage(s_connection, window, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            return grabbed;
        grabbed.width = attributes.width;
        grabbed.height = attributes.height;
        for (int y = 0; y < grabbed.height; ++y)
            for (int x = 0; x < grabbed.width; ++x)
                grabbed.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) &
                                         0xFFFFFF);
        XDestroyImage(image);
        return grabbed;
    }
    // Painted: dark text or bevels inside the frame and the caption (a dialog that has not
    // painted yet shows its bare face there, for a second or more in a sanitizer build).
    static bool Painted(const Grabbed& picture) {
        for (int y = 30; y < picture.height - 10; ++y)
            for (int x = 10; x < picture.width - 10; ++x)
                if (Dark(picture.At(x, y)))
                    return true;
        return false;
    }
    // The window's picture once it is painted and has stopped changing (a key's repaint has
    // landed).
    static Grabbed Settled(Window window) {
        Grabbed last, now;
        WaitUntil(
            [&] {
                last = Grab(window);
                return Painted(last);
            },
            10000ms);
        WaitUntil([&] {
            std::this_thread::sleep_for(100ms);
            now = Grab(window);
            bool same = now == last;
            last = now;
            return same;
        });
        return last;
    }
    static void Keys(std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            Tool("xdotool", {"key", key});
    }
};

TEST_F(SetupX11ControlsTest, AfterBrowsingEnterPressesTheBorderedButton) {
    Child setup(SetupPath(), {}, true);
    ASSERT_TRUE(setup.Started());
    Window destination = PastWelcome();
    ASSERT_NE(destination, 0u);
    Grabbed start = Settled(destination);
    Keys({"Tab", "Tab", "Tab"});
    Grabbed onBrowse = Settled(destination);
    ASSERT_NE(onBrowse, start);
    Keys({"space"});
    Window chooser = FindWindow("Select Application Folder");
    ASSERT_NE(chooser, 0u);
    ASSERT_TRUE(WaitForFocus(chooser));
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == destination; }));
    // The focus comes back where it was: the dialog looks as it did then, border and all.
    Grabbed back = Settled(destination);
    EXPECT_TRUE(back == onBrowse || back == start) << "the border is not where the focus is";
    if (back == onBrowse) {
        Keys({"Return"});  // Browse again, cancelled, then to the edit box: Continue
        ASSERT_TRUE(WaitForFocus(FindWindow("Select Application Folder")));
        Keys({"Escape"});
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == destination; }));
        Keys({"shift+Tab", "shift+Tab", "shift+Tab"});
        EXPECT_EQ(Settled(destination), start);
    }
    Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] {
        return Tool("xdotool", {"getwindowname", std::to_string(FocusedWindow())}) == "setup\n";
    }));
    Keys({"Return"});
    EXPECT_EQ(setup.WaitExit(), 0);
}

// Browse is 12 dialog units high: its dotted rectangle must still clear its caption.
TEST_F(SetupX11ControlsTest, TheShortBrowseButtonsFocusRectangleClearsItsCaption) {
    Child setup(SetupPath(), {}, true);
    ASSERT_TRUE(setup.Started());
    Window destination = PastWelcome();
    ASSERT_NE(destination, 0u);
    Keys({"Tab", "Tab"});
    Grabbed onExit = Settled(destination);
    Keys({"Tab"});
    Grabbed onBrowse = Settled(destination);
    ASSERT_EQ(onExit.width, onBrowse.width);
    // Browse is the rightmost button: what changed right of three quarters of the width is
    // its border, its bevel and its dots.
    int left = onBrowse.width, top = onBrowse.height, right = -1, bottom = -1;
    for (int y = 0; y < onBrowse.height; ++y)
        for (int x = onBrowse.width * 3 / 4; x < onBrowse.width; ++x)
            if (onExit.At(x, y) != onBrowse.At(x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(bottom - top, 10) << "Browse did not change";
    // The outermost dark ring at the right and bottom is there in both pictures.
    ++right;
    ++bottom;
    int textTop = bottom, textBottom = top, dotsTop = bottom, dotsBottom = top, dots = 0;
    for (int y = top + 3; y <= bottom - 3; ++y) {
        for (int x = left + 3; x <= right - 3; ++x) {
            if (Dark(onExit.At(x, y))) {
                textTop = std::min(textTop, y);
                textBottom = std::max(textBottom, y);
            }
            if (onExit.At(x, y) != onBrowse.At(x, y)) {
                ++dots;
                dotsTop = std::min(dotsTop, y);
                dotsBottom = std::max(dotsBottom, y);
                EXPECT_FALSE(Dark(onExit.At(x, y))) << "a dot on the caption at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(dots, 20);
    EXPECT_LT(dotsTop, textTop);
    EXPECT_GT(dotsBottom, textBottom);
    Keys({"Escape"});
    EXPECT_EQ(setup.WaitExit(), 1);
}

TEST_F(SetupX11ControlsTest, ALicenseOfLongLinesWrapsInItsBox) {
    std::string paragraph;
    for (int i = 0; i < 120; ++i)
        paragraph += "term" + std::to_string(i) + " ";
    std::ofstream(Root() + "/dist/License.txt") << paragraph << "\r\n";
    Script("[General]\nTitle=Acme Setup\nName=Acme\nLicense=1\nDestination=C:\\Old\n");
    Child setup(SetupPath(), {}, true);
    ASSERT_TRUE(setup.Started());
    Window license = PastWelcome();
    ASSERT_NE(license, 0u);
    Grabbed shot = Settled(license);
    ASSERT_GT(shot.width, 0);
    // Rows of text in the edit box (the upper part, left of its scroll bar): bands of rows
    // with a few dark pixels, leaving out lines and columns that are dark all along.
    int right = shot.width * 17 / 20, lower = shot.height * 3 / 4;
    std::vector<bool> column(static_cast<std::size_t>(right));
    for (int x = 0; x < right; ++x) {
        int darkRows = 0;
        for (int y = 0; y < lower; ++y)
            darkRows += Dark(shot.At(x, y));
        column[static_cast<std::size_t>(x)] = darkRows > lower / 2;
    }
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < lower; ++y) {
        int count = 0;
        for (int x = 0; x < right; ++x)
            count += !column[static_cast<std::size_t>(x)] && Dark(shot.At(x, y));
        bool text = count > 0 && count < right / 2;
        bands += text && !inBand;
        inBand = text;
    }
    EXPECT_GE(bands, 4) << "the paragraph is not wrapped";
    Keys({"Escape"});
    EXPECT_EQ(setup.WaitExit(), 1);
}

TEST_F(SetupX11ControlsTest, TheChooserShowsAScrollBarForAFullFolder) {
    for (int i = 0; i < 40; ++i)
        fs::create_directories(Root() + "/drive_c/Program Files/Folder " + std::to_string(i));
    Child setup(SetupPath(), {}, true);
    ASSERT_TRUE(setup.Started());
    Window destination = PastWelcome();
    ASSERT_NE(destination, 0u);
    Keys({"alt+b"});
    Window chooser = FindWindow("Select Application Folder");
    ASSERT_NE(chooser, 0u);
    ASSERT_TRUE(WaitForFocus(chooser));
    Grabbed shot = Settled(chooser);
    // The bar's track is the only light grey of that shade.
    EXPECT_GT(std::count(shot.pixels.begin(), shot.pixels.end(), 0xE0E0E0u), 100);
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == destination; }));
    Keys({"Escape"});
    EXPECT_EQ(setup.WaitExit(), 1);
}

}  // namespace
