// The real setup program on a high-density X screen: asked for twice the pixels by the
// Xft.dpi resource or by GDK_SCALE, it shows the same dialogs at twice the size, the
// billboard's pictures twice as large, and a cursor twice as large.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/setup_x11_session.h"

#include <X11/extensions/Xfixes.h>

namespace {

namespace fs = std::filesystem;
using aqx::test::Child;
using aqx::test::Picture;
using aqx::test::WaitUntil;

// A straight black run: the outer dark edge of a button's bevel (the default button's frame
// too). Those lie on the controls' rectangles; the inner, grey edges lie a fixed pixel or two
// inside at any scale. Text is anti-aliased and never makes long runs.
struct Line {
    bool across;  // horizontal
    int x, y, length;
};

bool Dark(std::uint32_t pixel) {
    return pixel == 0x000000;
}

// Every dark run of at least minimum pixels inside the rectangle of the picture, in
// coordinates relative to the rectangle's corner.
std::vector<Line> DarkLines(const Picture& shot, int left, int top, int width, int height,
                            int minimum) {
    std::vector<Line> lines;
    auto at = [&](int x, int y) { return shot.At(left + x, top + y); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            int end = x;
            while (end < width && Dark(at(end, y)))
                ++end;
            if (end - x >= minimum)
                lines.push_back({true, x, y, end - x});
            x = std::max(end, x + 1);
        }
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height;) {
            int end = y;
            while (end < height && Dark(at(x, end)))
                ++end;
            if (end - y >= minimum)
                lines.push_back({false, x, y, end - y});
            y = std::max(end, y + 1);
        }
    return lines;
}

// Where the billboard's client area starts on the screen: the first pixel of its gradient's
// bright blue down the middle, then along that row. Without a window manager the frame and
// the caption are setup's own, and they grow with the scale too.
struct Corner {
    int x = 0, y = 0;
};
Corner ClientCorner(const Picture& shot, const XWindowAttributes& window) {
    int middle = window.x + window.width / 2, bottom = window.y + window.height;
    int y = window.y;
    while (y < bottom && shot.At(middle, y) != 0x0000FF)
        ++y;
    int x = window.x;
    while (x < middle && shot.At(x, y) != 0x0000FF)
        ++x;
    return {x, y};
}

// What the test reads off one run of setup at one scale.
struct Seen {
    XWindowAttributes welcome{};
    XWindowAttributes billboard{};
    Corner billboardClient;
    Picture shot;
    int cursorWidth = 0;
    int cursorHeight = 0;
};

class SetupX11DpiTest : public aqx::test::SetupX11Session {
  protected:
    void SetUp() override {
        SetupX11Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The example distribution's script and pictures.
        for (const char* name : {"Setup.ini", "App.bmp", "Company.bmp"})
            fs::copy_file(std::string(AQX_SOURCE_DIR) + "/examples/demo/" + name,
                          Root() + "/dist/" + name, fs::copy_options::overwrite_existing);
        // libX11 may dress the X server's cursors in an installed cursor theme (whose size
        // follows Xft.dpi by itself); without one to find, every run shows the server's own.
        fs::create_directories(Root() + "/no-cursor-themes");
        ::setenv("XCURSOR_PATH", (Root() + "/no-cursor-themes").c_str(), 1);
        m_resources = Resources();
    }
    void TearDown() override {
        if (s_connection)
            SetResources(m_resources);
        ::unsetenv("GDK_SCALE");
        ::unsetenv("QT_SCALE_FACTOR");
        ::unsetenv("XCURSOR_PATH");
        SetupX11Session::TearDown();
    }

    // The root window's resource database, which a program reads as it connects.
    static std::optional<std::string> Resources() {
        Atom type = 0;
        std::vector<unsigned char> bytes =
            Property(DefaultRootWindow(s_connection), "RESOURCE_MANAGER", &type);
        if (type == 0)
            return std::nullopt;
        return std::string(bytes.begin(), bytes.end());
    }
    static void SetResources(const std::optional<std::string>& text) {
        Atom name = XInternAtom(s_connection, "RESOURCE_MANAGER", False);
        Window root = DefaultRootWindow(s_connection);
        if (text) {
            XChangeProperty(s_connection, root, name, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text->data()),
                            static_cast<int>(text->size()));
        } else {
            XDeleteProperty(s_connection, root, name);
        }
        XSync(s_connection, False);
    }

    // Runs setup up to its welcome dialog, reads what is on the screen and leaves with Esc.
    Seen Run() {
        Seen seen;
        Child setup(SetupPath(), {});
        EXPECT_TRUE(setup.Started());
        Window welcome = 0, billboard = 0;
        FindWelcome(welcome, billboard, "Aqx Demo Setup");
        if (HasFailure())
            return seen;
        XGetWindowAttributes(s_connection, welcome, &seen.welcome);
        XGetWindowAttributes(s_connection, billboard, &seen.billboard);
        // The billboard's gradient and the dialog's face are up once the screen shows them.
        EXPECT_TRUE(WaitUntil([&] {
            seen.shot = Screenshot();
            if (seen.shot.width == 0)
                return false;
            seen.billboardClient = ClientCorner(seen.shot, seen.billboard);
            return seen.billboardClient.y < seen.billboard.y + seen.billboard.height / 2 &&
                   seen.shot.At(seen.welcome.x + seen.welcome.width / 2, seen.welcome.y + 2) ==
                       0xC0C0C0;
        })) << "no gradient and dialog on the screen";
        // The pointer over the billboard's bottom-left corner, clear of both pictures.
        Tool("xdotool", {"mousemove", std::to_string(seen.billboard.x + 4),
                         std::to_string(seen.billboard.y + seen.billboard.height - 4)});
        WaitUntil([&] {
            XFixesCursorImage* cursor = XFixesGetCursorImage(s_connection);
            if (cursor) {
                seen.cursorWidth = cursor->width;
                seen.cursorHeight = cursor->height;
                XFree(cursor);
            }
            return seen.cursorWidth > 0;
        });
        Tool("xdotool", {"key", "Escape"});
        EXPECT_TRUE(setup.WaitExit().has_value());
        return seen;
    }

    std::optional<std::string> m_resources;
};

// Every dark line of the classic dialog is where the doubled dialog has one, at twice its
// position and length (within the pixel or two that truncated dialog units make).
void ExpectSameLayout(const Seen& classic, const Seen& doubled) {
    std::vector<Line> small = DarkLines(classic.shot, classic.welcome.x, classic.welcome.y,
                                        classic.welcome.width, classic.welcome.height, 12);
    std::vector<Line> large = DarkLines(doubled.shot, doubled.welcome.x, doubled.welcome.y,
                                        doubled.welcome.width, doubled.welcome.height, 24);
    // The two buttons' bottom and right edges at least.
    EXPECT_GE(small.size(), 4u);
    for (const Line& line : small) {
        bool matched = std::any_of(large.begin(), large.end(), [&](const Line& other) {
            return other.across == line.across && std::abs(other.x - 2 * line.x) <= 3 &&
                   std::abs(other.y - 2 * line.y) <= 3 &&
                   std::abs(other.length - 2 * line.length) <= 4;
        });
        EXPECT_TRUE(matched) << (line.across ? "horizontal" : "vertical") << " line at (" << line.x
                             << ", " << line.y << "), " << line.length << " long, has no double";
    }
}

// The doubled welcome dialog is large enough to hide part of the picture.
bool Covers(const XWindowAttributes& window, int x, int y) {
    return x + 1 >= window.x && x <= window.x + window.width && y + 1 >= window.y &&
           y <= window.y + window.height;
}

// The application's picture: each of its pixels at (10, 10) of the classic billboard is a
// block of four at (20, 20) of the doubled one. Its transparent pixels show the gradient,
// whose bands do not double, so only the picture's own colours are compared.
void ExpectPictureDoubled(const Seen& classic, const Seen& doubled) {
    int compared = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x) {
            std::uint32_t pixel = classic.shot.At(classic.billboardClient.x + 10 + x,
                                                  classic.billboardClient.y + 10 + y);
            int left = doubled.billboardClient.x + 20 + 2 * x;
            int top = doubled.billboardClient.y + 20 + 2 * y;
            if ((pixel & 0xFFFF00) == 0 || Covers(doubled.welcome, left, top))
                continue;
            ++compared;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(doubled.shot.At(left + dx, top + dy), pixel)
                        << "picture pixel (" << x << ", " << y << ")";
        }
    EXPECT_GT(compared, 100);
}

TEST_F(SetupX11DpiTest, TwiceTheDotsPerInchShowTheSameSequenceAtTwiceThePixels) {
    SetResources(std::string("Xft.dpi:\t96\n"));
    Seen classic = Run();
    SetResources(std::string("Xft.antialias:\t1\nXft.dpi:\t192\n"));
    Seen doubled = Run();
    ASSERT_GT(classic.welcome.width, 0);
    ASSERT_GT(doubled.welcome.width, 0);

    EXPECT_NEAR(doubled.welcome.width, 2 * classic.welcome.width, 2);
    EXPECT_NEAR(doubled.welcome.height, 2 * classic.welcome.height, 2);
    ExpectSameLayout(classic, doubled);
    ExpectPictureDoubled(classic, doubled);
    EXPECT_EQ(doubled.cursorWidth, 2 * classic.cursorWidth);
    EXPECT_EQ(doubled.cursorHeight, 2 * classic.cursorHeight);
}

TEST_F(SetupX11DpiTest, TheEnvironmentOutweighsTheResources) {
    SetResources(std::string("Xft.dpi:\t192\n"));
    ::setenv("GDK_SCALE", "1", 1);
    Seen classic = Run();
    SetResources(std::nullopt);
    ::setenv("GDK_SCALE", "2", 1);
    Seen doubled = Run();
    ASSERT_GT(classic.welcome.width, 0);
    EXPECT_NEAR(doubled.welcome.width, 2 * classic.welcome.width, 2);
    EXPECT_NEAR(doubled.welcome.height, 2 * classic.welcome.height, 2);
}

}  // namespace
