// The display scale: what the desktop's settings ask for, and dialogs laid out at it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gui/control_common.h"
#include "platform/gui/dialog.h"
#include "platform/gui/display.h"
#include "platform/gui/window_internal.h"
#include "tests/support/headless_fixture.h"

namespace {

namespace headless = aqx::headless;

TEST(DisplayScale, ComesFromTheEnvironmentBeforeTheResources) {
    struct Case {
        const char* gdk;
        const char* qt;
        std::string resources;
        double scale;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, "", 1},
        {nullptr, nullptr, "Xft.dpi:\t192\n", 2},
        {nullptr, nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
        {nullptr, nullptr, "Xft.dpi: 120.0", 1.25},
        {nullptr, nullptr, "Xft.dpi:\tbig\n", 1},
        {nullptr, nullptr, "Xft.dpi:\t-192\n", 1},
        {nullptr, nullptr, "Xft.dpi:\t72\n", 1},                 // below 96 nothing shrinks
        {nullptr, nullptr, "Xft.dpi:\t960\n", 4},                // held to the largest
        {nullptr, nullptr, "Xft.dpis:\t192\n", 1},               // another resource
        {nullptr, nullptr, "Xft.dpi:\t96\nXft.dpi:\t192\n", 2},  // the last one wins
        {"2", nullptr, "", 2},
        {"2", nullptr, "Xft.dpi:\t96\n", 2},
        {"2", "3", "", 2},
        {"1.5", nullptr, "", 1},  // GDK_SCALE is a whole number
        {"x", nullptr, "Xft.dpi:\t192\n", 2},
        {"0", "1.5", "", 1.5},
        {"", "", "Xft.dpi:\t192\n", 2},
        {nullptr, "1.5", "", 1.5},
        {nullptr, "1.5", "Xft.dpi:\t96\n", 1.5},
        {nullptr, "nan", "Xft.dpi:\t144\n", 1.5},
        {nullptr, "1.5x", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("GDK_SCALE=") + (c.gdk ? c.gdk : "(unset)") +
                     " QT_SCALE_FACTOR=" + (c.qt ? c.qt : "(unset)") + " resources=" + c.resources);
        EXPECT_DOUBLE_EQ(aqx::ScaleFromSettings(c.gdk, c.qt, c.resources), c.scale);
    }
}

TEST(DisplayScale, WholeScaleRoundsToTheNearestFactorOfAtLeastOne) {
    const std::vector<std::pair<double, int>> cases = {{1, 1}, {1.25, 1}, {1.5, 2}, {1.75, 2},
                                                       {2, 2}, {2.4, 2},  {3, 3},   {0.5, 1}};
    for (auto [scale, whole] : cases)
        EXPECT_EQ(aqx::WholeScale(scale), whole) << scale;
}

LONG AscentOf(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return metrics.tmAscent;
}

// A control made without a dialog, which nobody sends a font, draws with the default GUI
// font: it grows with the scale too.
LONG DefaultControlAscent(double scale) {
    aqx::test::InstallHeadlessDisplay(1024, 768);
    headless::SetScale(scale);
    HWND button = CreateWindowExA(0, "BUTTON", "OK", WS_POPUP, 0, 0, 80, 30, nullptr, nullptr,
                                  nullptr, nullptr);
    LONG ascent = AscentOf(aqx::ControlFont(button));
    DestroyWindow(button);
    aqx::test::EndHeadlessDisplay();
    return ascent;
}

TEST(DisplayScale, ControlsWithoutAFontDrawWithTheDefaultOneGrown) {
    LONG classic = DefaultControlAscent(1);
    EXPECT_NEAR(DefaultControlAscent(2), 2 * classic, 1);
}

DialogTemplate Welcome() {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = 187;
    dialog.cy = 86;
    dialog.caption = "Welcome";
    dialog.fontName = "MS Sans Serif";
    dialog.items = {
        {"BUTTON", "&Continue", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 43, 67, 50,
         14},
        {"BUTTON", "&Exit", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 98, 67, 50, 14},
        {"STATIC", "Welcome to the installation program.", 1001, WS_VISIBLE, 0, 11, 8, 165, 53},
    };
    return dialog;
}

// A dialog laid out on a fresh headless display of the scale: its base units, the height
// of its font's letters, its client size and each control's rectangle in the client area.
struct Layout {
    SIZE units{};
    LONG ascent = 0;
    RECT client{};
    RECT window{};      // with the frame and the caption
    int scrollBar = 0;  // the width of the scroll bars of its edit and list boxes
    std::vector<RECT> controls;
};

Layout LayOut(double scale) {
    aqx::test::InstallHeadlessDisplay(2048, 1536);
    headless::SetScale(scale);
    DialogTemplate dialog = Welcome();
    HWND window = CreateDialogIndirectParamA(nullptr, &dialog, nullptr, nullptr, 0);
    Layout layout;
    if (!window) {
        ADD_FAILURE() << "no dialog at scale " << scale;
        return layout;
    }
    layout.units = aqx::DialogBaseUnits(window);
    layout.scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(
        dc, reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(window, 1001), WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    layout.ascent = metrics.tmAscent;
    SelectObject(dc, previous);
    DeleteDC(dc);
    GetClientRect(window, &layout.client);
    GetWindowRect(window, &layout.window);
    for (int id : {IDOK, IDCANCEL, 1001}) {
        RECT rect;
        GetWindowRect(GetDlgItem(window, id), &rect);
        ScreenToClient(window, reinterpret_cast<POINT*>(&rect.left));
        ScreenToClient(window, reinterpret_cast<POINT*>(&rect.right));
        layout.controls.push_back(rect);
    }
    DestroyWindow(window);
    aqx::test::EndHeadlessDisplay();
    return layout;
}

TEST(DisplayScale, DialogsAtTwiceThePixelsKeepTheirLayout) {
    Layout classic = LayOut(1), doubled = LayOut(2);
    EXPECT_EQ(doubled.units.cx, 2 * classic.units.cx);
    EXPECT_EQ(doubled.units.cy, 2 * classic.units.cy);
    EXPECT_NEAR(doubled.ascent, 2 * classic.ascent, 1);
    EXPECT_EQ(doubled.scrollBar, 2 * classic.scrollBar);
    EXPECT_EQ(doubled.client.right, 2 * classic.client.right);
    EXPECT_EQ(doubled.client.bottom, 2 * classic.client.bottom);
    EXPECT_EQ(doubled.window.right - doubled.window.left,
              2 * (classic.window.right - classic.window.left));
    EXPECT_EQ(doubled.window.bottom - doubled.window.top,
              2 * (classic.window.bottom - classic.window.top));
    ASSERT_EQ(doubled.controls.size(), classic.controls.size());
    // Dialog units become pixels truncated (a right edge twice), so an edge may land a pixel
    // or two further.
    for (std::size_t i = 0; i < classic.controls.size(); ++i) {
        const RECT &a = classic.controls[i], &b = doubled.controls[i];
        EXPECT_NEAR(b.left, 2 * a.left, 2) << i;
        EXPECT_NEAR(b.top, 2 * a.top, 2) << i;
        EXPECT_NEAR(b.right, 2 * a.right, 2) << i;
        EXPECT_NEAR(b.bottom, 2 * a.bottom, 2) << i;
    }
    Layout half = LayOut(1.5);
    EXPECT_GT(half.units.cy, classic.units.cy);
    EXPECT_LT(half.units.cy, doubled.units.cy);
}

}  // namespace
