// The bitmap button: its faces as golden pixels, and its behaviour under the mouse on the
// headless display.
#include "ui/bmp_button.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gfx/resource.h"
#include "tests/ui/button_fixture.h"
#include "ui/button_face.h"

namespace {

namespace headless = aqx::headless;
using aqx::test::BoundsOf;
using aqx::test::ButtonTest;
using aqx::test::Canvas;
using aqx::test::PackedDib;
using namespace aqx::test::colors;

// Letters for the test colours in Picture output.
const std::vector<std::pair<COLORREF, char>> kLegend{{kBlack, 'K'},  {kWhite, 'W'}, {kGrey, 'G'},
                                                     {kSilver, 's'}, {kRed, 'R'},   {kBlue, 'B'},
                                                     {kGreen, 'g'}};

// Matchers for BoundsOf, which gives the rectangle covering every pixel the matcher accepts; {0,
// 0, 0, 0} means none.
bool IsRed(COLORREF color) {
    return color == kRed;
}
bool IsBlue(COLORREF color) {
    return color == kBlue;
}
bool IsGreen(COLORREF color) {
    return color == kGreen;
}
// Caption ink: black text, anti-aliased edges included, but not the face's greys.
bool IsInk(COLORREF color) {
    // Each channel must be below 0x70.
    return GetRValue(color) < 0x70 && GetGValue(color) < 0x70 && GetBValue(color) < 0x70;
}

// Buttons with pictures of their own: the program's bitmap resources "<...".
class BmpButtonTest : public ButtonTest {
  protected:
    // Registers, after the base fixture's set-up, the bitmaps that button texts name with '<'.
    void SetUp() override {
        ButtonTest::SetUp();
        // WIDE is red on its left half and blue on its right, so scaling and placement show where
        // the two colours meet.
        AddBitmap("<WIDE", 200, 100, [](int x, int) { return x < 100 ? kRed : kBlue; });
        AddBitmap("<SMALL", 20, 20, [](int, int) { return kGreen; });
        AddBitmap("<DOT", 4, 4, [](int, int) { return kBlue; });
        AddBitmap("<ON", 8, 8, [](int, int) { return kBlue; });
        AddBitmap("<OFF", 8, 8, [](int, int) { return kGreen; });
    }
    // Adds a packed bitmap resource of the given size whose pixel at (x, y) has the colour
    // color(x, y).
    static void AddBitmap(const char* name, int width, int height, COLORREF (*color)(int, int)) {
        aqx::AddResource(RT_BITMAP, name, PackedDib(width, height, color));
    }
};

TEST_F(BmpButtonTest, PushButtonFacesUpDownAndDisabled) {
    // In these pictures "W:9~" gives the red fill.
    CBmpBtn& button = MakeButton("W:9~");
    // 10 x 8 up face: a one-pixel black outline, then a two-pixel bevel, white at top-left and
    // grey at bottom-right. The red fill takes the 4 x 2 centre.
    EXPECT_EQ(DrawFaceOn(button, kFaceUp, 10, 8)->Picture(kLegend),
              "KKKKKKKKKK\n"
              "KWWWWWWWGK\n"
              "KWWWWWWGGK\n"
              "KWWRRRRGGK\n"
              "KWWRRRRGGK\n"
              "KWGGGGGGGK\n"
              "KGGGGGGGGK\n"
              "KKKKKKKKKK\n");
    // Pressed: the outer bevel dark at top and left, in the fill colour at bottom and right.
    EXPECT_EQ(DrawFaceOn(button, kFaceDown, 10, 8)->Picture(kLegend),
              "KKKKKKKKKK\n"
              "KGGGGGGGRK\n"
              "KGGGGGGRRK\n"
              "KGGRRRRRRK\n"
              "KGGRRRRRRK\n"
              "KGRRRRRRRK\n"
              "KRRRRRRRRK\n"
              "KKKKKKKKKK\n");
    // The disabled face keeps the up bevel and paints the fill silver.
    EXPECT_EQ(DrawFaceOn(button, kFaceDisabled, 10, 8)->Picture(kLegend),
              "KKKKKKKKKK\n"
              "KWWWWWWWGK\n"
              "KWWWWWWGGK\n"
              "KWWssssGGK\n"
              "KWWssssGGK\n"
              "KWGGGGGGGK\n"
              "KGGGGGGGGK\n"
              "KKKKKKKKKK\n");
    // Without an outline the bevel starts at the control's edge.
    EXPECT_EQ(DrawFaceOn(MakeButton("O:0~L:1~W:9~"), kFaceUp, 5, 5)->Picture(kLegend),
              "WWWWG\n"
              "WRRRG\n"
              "WRRRG\n"
              "WRRRG\n"
              "GGGGG\n");
}

TEST_F(BmpButtonTest, CaptionsMoveWhenPressedAndGreyWhenDisabled) {
    // Without the outline nothing on the face is as dark as the caption.
    CBmpBtn& button = MakeButton("C:Hi~U:<DOT~B:L~O:0~");
    auto up = DrawFaceOn(button, kFaceUp, 60, 24);
    auto down = DrawFaceOn(button, kFaceDown, 60, 24);
    RECT upInk = BoundsOf(*up, 60, 24, IsInk);
    RECT downInk = BoundsOf(*down, 60, 24, IsInk);
    ASSERT_GT(upInk.right, upInk.left);
    // A single line sits in the middle of the face.
    EXPECT_NEAR((upInk.left + upInk.right) / 2.0, 29.0, 2.0);
    EXPECT_NEAR((upInk.top + upInk.bottom) / 2.0, 11.0, 2.5);
    // Pressing shifts the caption exactly one pixel right and one down.
    EXPECT_EQ(downInk, (RECT{upInk.left + 1, upInk.top + 1, upInk.right + 1, upInk.bottom + 1}));

    // Disabled without an image of its own: the up image on a grey panel, the caption
    // in dark grey where the black one was.
    auto disabled = DrawFaceOn(button, kFaceDisabled, 60, 24);
    // No black ink remains, the image's blue sits exactly where it was, and (30, 4) shows the
    // silver panel.
    EXPECT_EQ(BoundsOf(*disabled, 60, 24, IsInk), (RECT{0, 0, 0, 0}));
    EXPECT_EQ(BoundsOf(*disabled, 60, 24, IsBlue), BoundsOf(*up, 60, 24, IsBlue));
    EXPECT_EQ(disabled->At(30, 4), kSilver);
    // Counts grey pixels inside the up caption's ink box; any at all shows the dark-grey caption
    // drawn there.
    int greyCaption = 0;
    for (int y = upInk.top; y < upInk.bottom; ++y)
        for (int x = upInk.left; x < upInk.right; ++x)
            greyCaption += disabled->At(x, y) == kGrey;
    EXPECT_GT(greyCaption, 0);

    // Two lines are centred as a block.
    auto twoLines = DrawFaceOn(MakeButton("C:One\nTwo~O:0~", 101), kFaceUp, 60, 60);
    RECT block = BoundsOf(*twoLines, 60, 60, IsInk);
    // Two lines must stand more than 1.5 single lines tall and be centred near the middle of 60
    // rows.
    EXPECT_GT(block.bottom - block.top, 1.5 * (upInk.bottom - upInk.top));
    EXPECT_NEAR((block.top + block.bottom) / 2.0, 29.0, 3.0);
}

TEST_F(BmpButtonTest, AGroupCaptionSitsOnThePanelsTopEdge) {
    auto canvas = DrawFaceOn(MakeButton("C:Group~s:G~"), kFaceUp, 120, 60);
    RECT measured{10, 0, 100, 50};
    // Measured on the same DC so the font matches. DT_CALCRECT only sizes the text, starting from
    // x = 10.
    DrawTextA(canvas->dc(), "Group", -1, &measured, DT_CALCRECT);
    int edge = measured.bottom / 2;
    ASSERT_GT(edge, 2);
    // The etched frame starts at half the caption's height; above it the fill, no outline.
    EXPECT_EQ(canvas->At(0, edge), kGrey);
    EXPECT_EQ(canvas->At(5, edge), kGrey);
    EXPECT_EQ(canvas->At(5, edge + 1), kWhite);
    EXPECT_EQ(canvas->At(5, edge - 1), kSilver);
    EXPECT_EQ(canvas->At(0, 0), kSilver);
    // The line is grey again three pixels past the caption's right end.
    EXPECT_EQ(canvas->At(measured.right + 3, edge), kGrey);
    // The caption stands across the edge, from x = 10.
    RECT ink = BoundsOf(*canvas, 120, 60, IsInk);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, measured.right + 1);
    EXPECT_LT(ink.top, edge);
    EXPECT_GT(ink.bottom, edge);

    // The caption's patch of fill interrupts the edge (blanks: a patch without ink).
    auto blank = DrawFaceOn(MakeButton("C:    ~s:G~", 101), kFaceUp, 120, 60);
    RECT patch{10, 0, 100, 50};
    DrawTextA(blank->dc(), "    ", -1, &patch, DT_CALCRECT);
    ASSERT_GT(patch.right, 12);
    // From x = 10 through the patch's right end the edge row stays silver; x = 9 is still the grey
    // line.
    for (int x = 10; x <= patch.right; ++x)
        EXPECT_EQ(blank->At(x, patch.bottom / 2), kSilver) << x;
    EXPECT_EQ(blank->At(9, patch.bottom / 2), kGrey);
}

TEST_F(BmpButtonTest, ImagesFitTheirFaceAndStandWhereTheyArePlaced) {
    // A 107 x 107 button with the default outer width 2 has 100 x 100 pixels for an image.
    struct ImageCase {
        const char* text;
        bool (*match)(COLORREF);
        RECT expected;
    };
    // Read by the "U:C:\small.bmp~" case below.
    WriteFile("drive_c/small.bmp", aqx::test::BmpFile(20, 20, [](int, int) { return kGreen; }));
    // SMALL is centred at (107 − 20) / 2 = 43.5, giving 43 to 63. WIDE shrunk to 100 x 50 covers x
    // 3–103 and y 28–78, red in its left half.
    const ImageCase cases[] = {
        {"U:<WIDE~", IsRed, {3, 28, 53, 78}},  // 200 x 100 shrinks to 100 x 50
        {"U:<WIDE~", IsBlue, {53, 28, 103, 78}},
        {"U:<SMALL~", IsGreen, {43, 43, 63, 63}},  // 20 x 20 stays, centred
        {"U:<SMALL~B:L~", IsGreen, {8, 43, 28, 63}},
        {"U:<SMALL~B:R~", IsGreen, {78, 43, 98, 63}},
        {"U:C:\\small.bmp~", IsGreen, {43, 43, 63, 63}},
        // Images that do not load draw nothing: skin images, missing files and resources.
        {"U:=SMALL~", IsGreen, {0, 0, 0, 0}},
        {"U:C:\\missing.bmp~", IsGreen, {0, 0, 0, 0}},
        {"U:small.bmp~", IsGreen, {0, 0, 0, 0}},
        {"U:>SMALL~", IsGreen, {0, 0, 0, 0}},
    };
    int id = 100;
    for (const ImageCase& imageCase : cases) {
        // Pre-incrementing id gives each case a button of its own.
        auto canvas = DrawFaceOn(MakeButton(imageCase.text, ++id), kFaceUp, 107, 107);
        EXPECT_EQ(BoundsOf(*canvas, 107, 107, imageCase.match), imageCase.expected)
            << imageCase.text;
    }

    // FitImageSize scales width and height in place to fit 100 x 100, keeping proportions. In
    // these rows it returns TRUE only where both sides are already below the space. For 100 x 300
    // the factor is 100/300, giving 33.3 and so 33.
    const struct {
        LONG width, height;
        BOOL fits;
        LONG fittedWidth, fittedHeight;
    } sizes[] = {
        {200, 100, FALSE, 100, 50}, {20, 20, TRUE, 20, 20},
        {20, 100, FALSE, 20, 100},  // exactly as tall as the space: the second step, same size
        {100, 300, FALSE, 33, 100}, {0, 5, TRUE, 0, 5},
    };
    for (const auto& size : sizes) {
        LONG width = size.width;
        LONG height = size.height;
        EXPECT_EQ(FitImageSize(width, height, 100, 100), size.fits)
            << size.width << "x" << size.height;
        EXPECT_EQ(width, size.fittedWidth) << size.width << "x" << size.height;
        EXPECT_EQ(height, size.fittedHeight) << size.width << "x" << size.height;
    }
}

TEST_F(BmpButtonTest, ABareRadioImageHasPlainGreyAroundItAndTilesCoverTheFace) {
    // 16 x 10: a silver face with a white right column and bottom row, with no black outline or
    // grey shadow. The 4 x 4 dot sits inside.
    EXPECT_EQ(DrawFaceOn(MakeButton("s:R~U:<DOT~"), kFaceUp, 16, 10)->Picture(kLegend),
              "sssssssssssssssW\n"
              "sssssssssssssssW\n"
              "ssssssBBBBsssssW\n"
              "ssssssBBBBsssssW\n"
              "ssssssBBBBsssssW\n"
              "ssssssBBBBsssssW\n"
              "sssssssssssssssW\n"
              "sssssssssssssssW\n"
              "sssssssssssssssW\n"
              "WWWWWWWWWWWWWWWW\n");
    // A tiled image covers the face over the panel; the disabled face keeps only the tiles.
    CBmpBtn& tiled = MakeButton("C:Tiles~N:1~U:<DOT~", 101);
    // Tiles fill x 0–10 and y 0–7 of the 12 x 9 face; the last column and row stay clear.
    EXPECT_EQ(BoundsOf(*DrawFaceOn(tiled, kFaceUp, 12, 9), 12, 9, IsBlue), (RECT{0, 0, 11, 8}));
    auto disabled = DrawFaceOn(tiled, kFaceDisabled, 12, 9);
    EXPECT_EQ(BoundsOf(*disabled, 12, 9, IsBlue), (RECT{0, 0, 11, 8}));
    EXPECT_EQ(disabled->At(11, 8), kWhite);  // no panel under the tiles' last column and row
}

TEST_F(BmpButtonTest, DrawingAnyFacePutsBackAndDeletesWhatItUsed) {
    WriteFile("drive_c/small.bmp", aqx::test::BmpFile(20, 20, [](int, int) { return kGreen; }));
    // String resource 310, named by "c:310~" below. It is removed at the end so later tests do not
    // see it.
    aqx::AddResource(RT_STRING, MAKEINTRESOURCE(310),
                     std::vector<BYTE>{'9', 'A', 'C', '0', 'E', '8', ',', '2'});
    // These texts reach many drawing paths: two lines, a group, set fonts, left and right images,
    // tiles, images that fail to load, resource 310, and cursor and sound fields.
    const char* texts[] = {
        "OK",
        "C:Two\nLines~F:D~",
        "C:Group~s:G~F:14,1,1,Times New Roman~",
        "C:Left~J:L~U:<WIDE~B:L~",
        "C:Right~J:R~U:C:\\small.bmp~D:<SMALL~B:R~",
        "U:<DOT~N:1~s:H~",
        "C:Gone~U:=U~P:C:\\missing.bmp~D:>NONE~",
        "C:Double~S:D2161~c:310~",
        "C:Inset~S:T~W:R10G20B30~",
        "s:R~U:<DOT~",
        "T:S13~C:Repeat~",
        "C:Hidden~L:/~T:I~",
        "u:#999~w:click~C:Cursorless~",
    };
    int id = 100;
    for (const char* text : texts) {
        CBmpBtn& button = MakeButton(text, ++id);
        for (int face : {kFaceDown, kFaceUp, kFaceDisabled}) {
            // A fresh canvas for each face, noting the pen, brush and font selected into it before
            // drawing.
            Canvas canvas(50, 30);
            HDC dc = canvas.dc();
            HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
            HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
            HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
            // The counts of live GDI objects must be equal after drawing, so every object a face
            // creates must be deleted again.
            aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
            DRAWITEMSTRUCT item;
            item.itemAction = ODA_DRAWENTIRE;
            item.hwndItem = button.m_hWnd;
            item.hDC = dc;
            item.rcItem = {0, 0, 50, 30};
            DrawFace(button, face, item);
            EXPECT_EQ(aqx::GetGdiObjectCounts(), before)
                << text << " face " << face << ": "
                << aqx::DescribeGdiObjectCounts(aqx::GetGdiObjectCounts());
            // The DC must get back the very objects it had, and an OPAQUE background mode.
            EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen) << text;
            EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush) << text;
            EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font) << text;
            EXPECT_EQ(GetBkMode(dc), OPAQUE) << text;
        }
    }
    aqx::RemoveResource(RT_STRING, MAKEINTRESOURCE(310));
}

// ---------------------------------------------------------------------------------------
// Behaviour under the mouse

POINT CenterIn(HWND host, const CBmpBtn& button) {
    // The button's centre in the host's client coordinates, where the headless mouse events are
    // aimed.
    RECT rect;
    GetWindowRect(button.m_hWnd, &rect);
    POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(host, &center);
    return center;
}

TEST_F(BmpButtonTest, APushButtonShowsItsPressedFaceUntilReleasedAndADragOffIsNoClick) {
    CBmpBtn& button = MakeButton("C:Push~", 100, {10, 10, 90, 40});
    // Processes the queued paints before any pixel is read.
    aqx::PumpPending();
    // (1, 1), just inside the outline, is the bevel's white in the up face.
    EXPECT_EQ(ScreenPixel(button, 1, 1), kWhite);
    POINT center = CenterIn(m_host, button);

    headless::MouseDown(m_host, center);
    aqx::PumpPending();
    // The down face with a black frame one pixel inside the edge.
    EXPECT_EQ(ScreenPixel(button, 1, 1), kBlack);
    EXPECT_EQ(ScreenPixel(button, 78, 28), kBlack);
    EXPECT_EQ(ScreenPixel(button, 2, 2), kGrey);
    headless::MouseUp(m_host, center);
    aqx::PumpPending();
    EXPECT_EQ(ScreenPixel(button, 1, 1), kWhite);
    // A press and release over the button give exactly one BN_CLICKED.
    EXPECT_EQ(CountCommands(BN_CLICKED), 1);

    headless::MouseDown(m_host, center);
    // Dragged off while held, the face comes back up at once, and a release outside adds no click.
    headless::MouseMove(m_host, {300, 200});
    aqx::PumpPending();
    EXPECT_EQ(ScreenPixel(button, 1, 1), kWhite);
    headless::MouseUp(m_host, {300, 200});
    aqx::PumpPending();
    EXPECT_EQ(CountCommands(BN_CLICKED), 1);
}

TEST_F(BmpButtonTest, TheFocusShowsAsDotsInsideTheFace) {
    CBmpBtn& button = MakeButton("C:Blue~", 100, {10, 10, 90, 40});
    CBmpBtn& other = MakeButton("C:Red~", 101, {10, 50, 90, 80});
    // Reads all 80 x 30 pixels of the button after the pending paints.
    auto pixels = [&] {
        aqx::PumpPending();
        std::vector<COLORREF> all;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                all.push_back(ScreenPixel(button, x, y));
        return all;
    };
    // The dots: pixels that differ from the plain face, a rectangle well inside the edge.
    auto dotsBetween = [](const std::vector<COLORREF>& plain, const std::vector<COLORREF>& now) {
        // The bounds start inverted, so the first differing pixel sets all four sides.
        RECT bounds{80, 30, -1, -1};
        int count = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (plain[static_cast<std::size_t>(y * 80 + x)] ==
                    now[static_cast<std::size_t>(y * 80 + x)])
                    continue;
                ++count;
                bounds = {std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                          std::max<LONG>(bounds.right, x + 1),
                          std::max<LONG>(bounds.bottom, y + 1)};
            }
        }
        return std::make_pair(count, bounds);
    };
    std::vector<COLORREF> plain = pixels();
    SetFocus(button.m_hWnd);
    auto [dots, bounds] = dotsBetween(plain, pixels());
    // More than 60 changed pixels, each at least 3 pixels inside every edge, spanning over 60
    // columns.
    EXPECT_GT(dots, 60);
    EXPECT_GE(bounds.left, 3);
    EXPECT_GE(bounds.top, 3);
    EXPECT_LE(bounds.right, 77);
    EXPECT_LE(bounds.bottom, 27);
    EXPECT_GT(bounds.right - bounds.left, 60) << "a rectangle around the face, not the caption";

    // Pressed and released by Space, the dots stay; a focus that moves on takes them along.
    headless::PressKey(VK_SPACE);
    EXPECT_EQ(dotsBetween(plain, pixels()).first, dots);
    EXPECT_EQ(CountCommands(BN_CLICKED), 1);
    SetFocus(other.m_hWnd);
    // With the focus on the other button, this face is as plain as at first.
    EXPECT_EQ(dotsBetween(plain, pixels()).first, 0);
}

TEST_F(BmpButtonTest, ACheckBoxTogglesAndAFullRedrawShowsItsState) {
    // OFF is green and ON is blue, so one pixel tells which image is shown.
    CBmpBtn& check = MakeButton("C:Check~s:C~U:<OFF~D:<ON~", 100, {10, 50, 90, 70});
    aqx::PumpPending();
    // The image stands at the left: x = 6, centred in the 20 pixels' face.
    EXPECT_EQ(ScreenPixel(check, 9, 9), kGreen);
    // Starting unchecked ('U'), clicks go to 'C' and then back to 'U'.
    for (char expected : {'C', 'U'}) {
        headless::Click(check.m_hWnd);
        aqx::PumpPending();
        EXPECT_EQ(check.m_chState, expected);
        // Invalidating the whole button without erasing forces a full redraw, whose image must
        // match the state.
        check.InvalidateRect(nullptr, FALSE);
        aqx::PumpPending();
        EXPECT_EQ(ScreenPixel(check, 9, 9), expected == 'C' ? kBlue : kGreen);
    }
}

TEST_F(BmpButtonTest, ARadioButtonUnchecksItsGroupWithin17Identifiers) {
    struct Member {
        int id;
        DWORD style;
        bool plain = false;  // a standard button, not a CBmpBtn
    };
    struct Group {
        std::vector<Member> members;
        int clicked;
        std::set<int> unchecked;
    };
    // Each group lists its members, the one clicked, and the identifiers that must end unchecked.
    // In the third group, 500 ± 17 reaches 483 and 517 but not 480 or 520.
    const Group groups[] = {
        // 101 starts the group, 106 the next one.
        {{{101, WS_GROUP}, {102, 0}, {103, 0}, {104, 0}, {105, 0}, {106, WS_GROUP}},
         103,
         {101, 102, 104, 105}},
        // A missing identifier is passed over.
        {{{301, WS_GROUP}, {302, 0}, {303, 0}, {305, 0}, {306, WS_GROUP}}, 303, {301, 302, 305}},
        // 17 identifiers each way and no further.
        {{{480, 0}, {483, 0}, {500, 0}, {517, 0}, {520, 0}}, 500, {483, 517}},
        // A control that is not a bitmap button ends the search.
        {{{701, 0}, {702, 0, true}, {703, 0}, {704, 0}}, 703, {704}},
        // A button that starts its group looks only upward.
        {{{901, 0}, {902, WS_GROUP}, {903, 0}}, 902, {903}},
    };
    int slot = 0;
    for (const Group& group : groups) {
        std::vector<std::pair<int, CBmpBtn*>> buttons;
        CBmpBtn* clicked = nullptr;
        for (const Member& member : group.members) {
            // Four buttons per row, 95 pixels apart, with rows 25 apart, each 90 x 20. slot counts
            // on across groups, so no two buttons overlap.
            RECT rect{10 + (slot % 4) * 95, 10 + (slot / 4) * 25, 0, 0};
            rect.right = rect.left + 90;
            rect.bottom = rect.top + 20;
            ++slot;
            if (member.plain) {
                // A standard owner-drawn BUTTON with that identifier: the kind of control that
                // ends the search.
                CreateWindowExA(0, "BUTTON", "Plain", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                rect.left, rect.top, 90, 20, m_host,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(member.id)),
                                nullptr, nullptr);
                continue;
            }
            CBmpBtn& button = MakeButton("C:Radio~s:R~", member.id, rect, member.style);
            // Every other radio starts checked ('C') and the clicked one unchecked, so a change
            // shows either way.
            button.m_chState = member.id == group.clicked ? 'U' : 'C';
            buttons.emplace_back(member.id, &button);
            if (member.id == group.clicked)
                clicked = &button;
        }
        aqx::PumpPending();
        headless::Click(clicked->m_hWnd);
        aqx::PumpPending();
        for (const auto& [id, button] : buttons) {
            // Only the identifiers in the set become 'U'; the clicked one, and any beyond reach or
            // past a group start, stay 'C'.
            char expected = id == group.clicked || !group.unchecked.count(id) ? 'C' : 'U';
            EXPECT_EQ(button->m_chState, expected) << "button " << id;
        }
    }
}

// Releases the mouse when the timer fires: the end of holding a button down.
struct HeldMouse {
    HWND host;
    POINT at;
};
// Global because the timer callback gets no context of its own.
HeldMouse g_held;

// Kills its own timer so it fires once, then releases the mouse where it was pressed.
void ReleaseHeldMouse(HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    headless::MouseUp(g_held.host, g_held.at);
}

TEST_F(BmpButtonTest, AnAutoRepeatButtonNotifiesOncePerIntervalWhileHeld) {
    // Held for one second: at once, then every 300 ms; at interval 0, every millisecond.
    const std::pair<const char*, int> cases[] = {{"T:S13~", 4}, {"T:S10~", 1001}};
    int id = 100;
    for (const auto& [text, expected] : cases) {
        ++id;
        int top = 80 + 30 * (id - 100);
        CBmpBtn& button = MakeButton(text, id, {10, top, 90, top + 20});
        aqx::PumpPending();  // the first draw makes it an auto-repeat button
        m_commands.clear();
        g_held = {m_host, CenterIn(m_host, button)};
        headless::MouseDown(m_host, g_held.at);
        // A one-shot release after 1000 ms.
        SetTimer(nullptr, 0, 1000, ReleaseHeldMouse);
        DWORD start = headless::Now();
        aqx::PumpPending();
        // After the pending work runs out, the headless clock must have moved exactly the 1000 ms
        // to the release.
        EXPECT_EQ(headless::Now() - start, 1000u) << text;
        EXPECT_EQ(CountCommands(BN_DOUBLECLICKED), expected) << text;
        for (const auto& command : m_commands) {
            EXPECT_EQ(command.id, id);
            if (command.code == BN_DOUBLECLICKED) {
                // Repeats arrive as BN_DOUBLECLICKED, with the button's window as lParam.
                EXPECT_EQ(command.lParam, reinterpret_cast<LPARAM>(button.m_hWnd));
            }
        }
        // Released inside: a click like any other.
        EXPECT_EQ(CountCommands(BN_CLICKED), 1) << text;
    }
}

TEST_F(BmpButtonTest, HoveringTellsTheParentAndShowsTheButtonsCursor) {
    // Cursor resource 123 from a fixture file, named by "u:#123~".
    aqx::AddResource(RT_GROUP_CURSOR, MAKEINTRESOURCE(123),
                     aqx::test::ReadBytes(aqx::test::FixturePath("pointer.cur")));
    CBmpBtn& withCursor = MakeButton("C:Cursor~u:#123~", 120, {10, 10, 90, 40});
    CBmpBtn& push = MakeButton("C:Push~", 121, {10, 50, 90, 80});
    aqx::PumpPending();
    ASSERT_NE(withCursor.m_hCursor, nullptr);
    m_commands.clear();

    POINT over = CenterIn(m_host, withCursor);
    headless::MouseMove(m_host, over);
    headless::MouseMove(m_host, {over.x + 1, over.y});
    aqx::PumpPending();
    // Each move over the button gives one hover notice: its identifier plus kHoverCommandOffset,
    // code 0, lParam 0.
    ASSERT_EQ(m_commands.size(), 2u);
    for (const auto& command : m_commands) {
        EXPECT_EQ(command.id, 120 + kHoverCommandOffset);
        EXPECT_EQ(command.code, 0);
        EXPECT_EQ(command.lParam, 0);
    }
    EXPECT_EQ(GetCursor(), withCursor.m_hCursor);

    m_commands.clear();
    // Over a button without a cursor field, the single notice is BN_DOUBLECLICKED carrying that
    // button's window.
    headless::MouseMove(m_host, CenterIn(m_host, push));
    aqx::PumpPending();
    ASSERT_EQ(m_commands.size(), 1u);
    EXPECT_EQ(m_commands[0].id, 121);
    EXPECT_EQ(m_commands[0].code, BN_DOUBLECLICKED);
    EXPECT_EQ(m_commands[0].lParam, reinterpret_cast<LPARAM>(push.m_hWnd));

    // Closing the window clears m_hCursor; only after that is the resource removed.
    withCursor.SendMessage(WM_CLOSE);
    EXPECT_EQ(withCursor.m_hCursor, nullptr);
    aqx::RemoveResource(RT_GROUP_CURSOR, MAKEINTRESOURCE(123));
}

TEST_F(BmpButtonTest, APressPlaysTheClickSound) {
    // Puts a program named aplay in bin that records the arguments it is run with.
    WriteArgumentRecorder("bin/aplay");
    WriteFile("click.wav", "RIFF");
    CBmpBtn& button = MakeButton("C:Play~w:click~");
    aqx::PumpPending();
    headless::Click(button.m_hWnd);
    aqx::PumpPending();
    std::vector<std::string> arguments = WaitForArguments("aplay");
    ASSERT_FALSE(arguments.empty());
    // The last argument is the path of click.wav, found from "w:click~".
    EXPECT_TRUE(arguments.back().ends_with("/click.wav")) << arguments.back();
}

TEST_F(BmpButtonTest, TheClassIsCreatedByItsName) {
    // The lookup by name must return the CBmpBtn record itself, with schema 1, and that record
    // must create a CBmpBtn.
    const CRuntimeClass* record = CRuntimeClass::FromName("CBmpBtn");
    ASSERT_EQ(record, RUNTIME_CLASS(CBmpBtn));
    EXPECT_EQ(record->m_wSchema, 1u);
    std::unique_ptr<CObject> object(record->CreateObject());
    ASSERT_NE(dynamic_cast<CBmpBtn*>(object.get()), nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), record);
    // A similar but different name finds nothing.
    EXPECT_EQ(CRuntimeClass::FromName("CBmpButton"), nullptr);
}

}  // namespace
