// The real aqx-buttons program on a real X server, driven with xdotool's mouse: hovering
// reaches the parent, holding an auto-repeat button repeats until it is let go, a check box
// takes its click, and Close ends the program. Where each button lies is read from the same
// dialog laid out here on the headless display.
#include <unistd.h>

#include <map>
#include <thread>

#include "examples/buttons/gallery_dialog.h"
#include "platform/display/headless.h"
#include "tests/support/run_process.h"
#include "tests/support/x11_session.h"

namespace {

namespace headless = aqx::headless;
using aqx::test::Child;
using aqx::test::WaitUntil;
using namespace std::chrono_literals;

// The middle of each control, from the dialog's top-left corner.
std::map<int, POINT> LayOutGallery(const std::vector<int>& ids) {
    std::map<int, POINT> centers;
    headless::Install();
    headless::AddStep([&] {
        HWND dialog = headless::FindWindowByCaption(kGalleryCaption);
        if (!dialog)
            return false;
        for (int id : ids) {
            RECT rect;
            GetWindowRect(GetDlgItem(dialog, id), &rect);
            // From the dialog's top-left corner: with no window manager, its X window
            // covers the frame and caption the display draws.
            RECT outer;
            GetWindowRect(dialog, &outer);
            centers[id] = {(rect.left + rect.right) / 2 - outer.left,
                           (rect.top + rect.bottom) / 2 - outer.top};
        }
        headless::ClickControl(dialog, IDCANCEL);
        return true;
    });
    CButtonGallery gallery;
    gallery.DoModal();
    return centers;
}

// The rectangles of the first two controls of the Tab order, relative to the dialog's
// top-left corner (its frame's, which the X window holds too when no window manager runs):
// the one that has the focus at the start and the one Tab gives it to.
std::vector<RECT> FirstTabStops() {
    std::vector<RECT> stops;
    headless::Install();
    headless::AddStep([&] {
        HWND dialog = headless::FindWindowByCaption(kGalleryCaption);
        if (!dialog)
            return false;
        for (HWND control = GetNextDlgTabItem(dialog, nullptr, FALSE); stops.size() < 2;
             control = GetNextDlgTabItem(dialog, control, FALSE)) {
            RECT rect, outer;
            GetWindowRect(control, &rect);
            GetWindowRect(dialog, &outer);
            OffsetRect(&rect, -outer.left, -outer.top);
            stops.push_back(rect);
        }
        headless::ClickControl(dialog, IDCANCEL);
        return true;
    });
    CButtonGallery gallery;
    gallery.DoModal();
    return stops;
}

class ButtonGalleryX11Test : public aqx::test::X11Session {
  protected:
    // The pixels of the X window's area (relative to the window), as the server has them.
    static std::vector<unsigned long> Pixels(Window window, const RECT& area) {
        std::vector<unsigned long> pixels;
        XImage* image =
            XGetImage(s_connection, window, area.left, area.top,
                      static_cast<unsigned>(area.right - area.left),
                      static_cast<unsigned>(area.bottom - area.top), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int y = 0; y < area.bottom - area.top; ++y)
            for (int x = 0; x < area.right - area.left; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }
};

// Tab moves the focus from one bitmap button to the next, and the dotted rectangle with it.
TEST_F(ButtonGalleryX11Test, TheFocusShowsOnTheBitmapButtonTabReaches) {
    std::vector<RECT> stops = FirstTabStops();
    ASSERT_EQ(stops.size(), 2u);
    Child gallery(aqx::test::ToolPath("aqx-buttons"), {});
    ASSERT_TRUE(gallery.Started());
    Window window = FindWindow(kGalleryCaption);
    ASSERT_NE(window, 0u) << gallery.Output();
    ASSERT_TRUE(WaitForFocus(window));
    auto differing = [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += a[i] != b[i];
        return count;
    };
    std::vector<unsigned long> firstFocused, secondPlain;
    ASSERT_TRUE(WaitUntil([&] {
        firstFocused = Pixels(window, stops[0]);
        secondPlain = Pixels(window, stops[1]);
        return !firstFocused.empty();
    }));
    Tool("xdotool", {"key", "Tab"});
    // The dots leave the first button and show on the second, inside its face.
    EXPECT_TRUE(WaitUntil([&] {
        return differing(secondPlain, Pixels(window, stops[1])) > 40 &&
               differing(firstFocused, Pixels(window, stops[0])) > 40;
    }));
    Tool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(gallery.WaitExit().has_value());
}

TEST_F(ButtonGalleryX11Test, TheMouseHoversHoldsChecksAndCloses) {
    std::map<int, POINT> at =
        LayOutGallery({IDC_GALLERY_PUSH, IDC_GALLERY_SOUND, IDC_GALLERY_MORE, IDCANCEL});
    ASSERT_EQ(at.size(), 4u);

    Child gallery(aqx::test::ToolPath("aqx-buttons"), {});
    ASSERT_TRUE(gallery.Started());
    Window window = FindWindow(kGalleryCaption);
    ASSERT_NE(window, 0u) << gallery.Output();
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(s_connection, window, DefaultRootWindow(s_connection), 0, 0, &left, &top,
                          &child);
    auto moveTo = [&](int id) {
        Tool("xdotool",
             {"mousemove", std::to_string(left + at[id].x), std::to_string(top + at[id].y)});
    };

    moveTo(IDC_GALLERY_PUSH);
    EXPECT_TRUE(WaitUntil([&] { return gallery.Value("status") == "Over \"Push me\""; }))
        << gallery.Output();

    // "Hold +" repeats every 0.2 s while held: one at the press, then about five more.
    moveTo(IDC_GALLERY_MORE);
    Tool("xdotool", {"mousedown", "1"});
    std::this_thread::sleep_for(1s);
    Tool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(WaitUntil([&] { return gallery.Values("count").size() >= 3; })) << gallery.Output();
    std::this_thread::sleep_for(500ms);
    std::vector<std::string> counts = gallery.Values("count");
    for (std::size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], std::to_string(i + 1));
    // Let go, it stops.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(gallery.Values("count").size(), counts.size()) << gallery.Output();

    moveTo(IDC_GALLERY_SOUND);
    Tool("xdotool", {"click", "1"});
    EXPECT_TRUE(WaitUntil([&] {
        return !gallery.Values("status").empty() &&
               gallery.Values("status").back() == "Sound: checked";
    })) << gallery.Output();

    moveTo(IDCANCEL);
    Tool("xdotool", {"click", "1"});
    EXPECT_EQ(gallery.WaitExit(), 0) << gallery.Output();
}

// With a display at hand, the screenshot run still draws off screen, and the headless display
// is no display for a user: nobody could answer the gallery there.
TEST_F(ButtonGalleryX11Test, TheHeadlessDisplayIsForScreenshotsOnly) {
    std::string picture = ::testing::TempDir() + "gallery-on-x11.png";
    aqx::test::BackgroundProcess screenshot(aqx::test::ToolPath("aqx-buttons"),
                                            {"--screenshot=" + picture});
    aqx::test::ProcessResult shot = screenshot.Wait(60);
    EXPECT_EQ(shot.exitCode, 0) << shot.err;
    EXPECT_EQ(::unlink(picture.c_str()), 0);

    aqx::test::BackgroundProcess headless(aqx::test::ToolPath("aqx-buttons"), {},
                                          {"AQX_DISPLAY=headless"});
    aqx::test::ProcessResult refused = headless.Wait(60);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("AQX_DISPLAY=headless"), std::string::npos) << refused.err;
}

}  // namespace
