// Drawing primitives: golden pixels and the objects they put back.
#include "ui/drawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/pictures.h"

namespace {

using aqx::test::Canvas;

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kSilver = 0xC0C0C0;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

TEST(DrawingTest, BevelRingsLieInsideTheRectangleLightBeforeDark) {
    Canvas canvas(10, 10);
    // Width 3 gives three rings that all lie within 1..8, so the rectangle's own outer row and
    // column stay white. Light takes top and left, dark takes bottom and right and wins along the
    // top-right and bottom-left diagonals, and the 2 by 2 centre stays untouched.
    DrawBevel(canvas.dc(), 0, 0, 9, 9, kRed, kBlue, 3);
    EXPECT_EQ(canvas.Picture({{kWhite, '.'}, {kRed, 'L'}, {kBlue, 'D'}}),
              "..........\n"
              ".LLLLLLLD.\n"
              ".LLLLLLDD.\n"
              ".LLLLLDDD.\n"
              ".LLL..DDD.\n"
              ".LLL..DDD.\n"
              ".LLDDDDDD.\n"
              ".LDDDDDDD.\n"
              ".DDDDDDDD.\n"
              "..........\n");
    Canvas none(4, 4);
    // Width 0 paints nothing.
    DrawBevel(none.dc(), 0, 0, 3, 3, kRed, kBlue, 0);
    EXPECT_EQ(none.Picture({{kWhite, '.'}}), "....\n....\n....\n....\n");
}

TEST(DrawingTest, LinesFramesAndFillsCoverTheirDocumentedPixels) {
    Canvas canvas(6, 5);
    // DrawLine draws with the DC's current pen, so the test selects black and puts the previous
    // pen back afterwards.
    HGDIOBJ previous = SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DrawLine(canvas.dc(), 0, 0, 4, 0);  // the end point stays unpainted
    SelectObject(canvas.dc(), previous);
    HBRUSH red = CreateSolidBrush(kRed);
    // Inclusive: right and bottom 3 are painted too, so the frame spans columns and rows 1 to 3,
    // with only (2, 2) left inside.
    FrameRectInclusive(canvas.dc(), {1, 1, 3, 3}, red);
    DeleteObject(red);
    EXPECT_TRUE(FillColorRect(canvas.dc(), {4, 2, 6, 5}, kBlue));  // columns 4-5, rows 2-4
    EXPECT_EQ(canvas.Picture({{kWhite, '.'}, {kBlack, 'K'}, {kRed, 'R'}, {kBlue, 'B'}}),
              "KKKK..\n"
              ".RRR..\n"
              ".R.RBB\n"
              ".RRRBB\n"
              "....BB\n");
}

TEST(DrawingTest, AnEtchedFrameHasItsGreyFrameOnTop) {
    Canvas canvas(7, 6, kBlack);
    // A white frame one pixel right and down (columns 1-5, rows 1-4) lies under a grey frame on
    // the given corners (columns 0-4, rows 0-3); where the two cross, grey shows.
    DrawEtchedFrame(canvas.dc(), 0, 0, 5, 4);
    EXPECT_EQ(canvas.Picture({{kBlack, '.'}, {kWhite, 'W'}, {kGrey, 'G'}}),
              "GGGGG..\n"
              "GWWWGW.\n"
              "GW..GW.\n"
              "GGGGGW.\n"
              ".WWWWW.\n"
              ".......\n");
}

TEST(DrawingTest, AnInsetPanelRaisesItsEdgeAroundASunkenWell) {
    Canvas canvas(8, 8, kSilver);
    // With width 2, everything from 0 to 7 inclusive is painted except the 2 by 2 centre. The
    // outermost ring is black, then a raised ring (white top-left, black bottom-right), then a
    // sunken well (black top-left, white bottom-right).
    DrawInsetPanel(canvas.dc(), 0, 0, 7, 7, 2);
    EXPECT_EQ(canvas.Picture({{kSilver, 'g'}, {kWhite, 'W'}, {kBlack, 'K'}}),
              "KKKKKKKK\n"
              "KWWWWWKK\n"
              "KWKKKKKK\n"
              "KWKggWKK\n"
              "KWKggWKK\n"
              "KWKWWWKK\n"
              "KKKKKKKK\n"
              "KKKKKKKK\n");
}

// The panel's parameters with the default style's values.
struct Panel {
    // Outer rings are white and grey and inner rings red and blue, so each ring can be told apart
    // in a picture; widths and gap are 1, and there is no outline and no text.
    PanelEdge style = PanelEdge::doubleBevel;
    BOOL outline = FALSE;
    COLORREF fill = kSilver;
    COLORREF outerLight = kWhite;
    COLORREF outerDark = kGrey;
    COLORREF innerLight = kRed;
    COLORREF innerDark = kBlue;
    int outerWidth = 1;
    int gap = 1;
    int innerWidth = 1;
    const char* text = "";

    // Always draws from (0, 0); the text colour, format and remaining trailing arguments are the
    // same for every case.
    void Draw(HDC dc, int right, int bottom) const {
        DrawPanel(dc, 0, 0, right, bottom, style, outline, fill, outerLight, outerDark, innerLight,
                  innerDark, outerWidth, gap, innerWidth, text, kBlack, DT_CENTER, 0, 0, kWhite, 1,
                  1);
    }
};

TEST(DrawingTest, PanelsDrawOnlyTheirParts) {
    const std::vector<std::pair<COLORREF, char>> legend{
        {kBlack, 'K'}, {kSilver, 'g'}, {kWhite, 'W'}, {kGrey, 'G'}, {kRed, 'R'}, {kBlue, 'B'}};
    {
        // Style 2 without the outer bevel: the inner one alone, at outer width + gap.
        Canvas canvas(8, 8, kBlack);
        Panel panel;
        // kNoColor in outerLight alone drops the whole outer ring: outerDark is still grey, yet no
        // grey appears, and the fill covers the canvas up to row and column 7.
        panel.outerLight = kNoColor;
        panel.Draw(canvas.dc(), 7, 7);
        EXPECT_EQ(canvas.Picture(legend),
                  "gggggggg\n"
                  "gggggggg\n"
                  "gggggggg\n"
                  "gggRBggg\n"
                  "gggBBggg\n"
                  "gggggggg\n"
                  "gggggggg\n"
                  "gggggggg\n");
    }
    {
        // No fill, style 7, outline: the background stays inside a black frame.
        Canvas canvas(5, 5, kBlue);
        Panel panel;
        // Edge value 7 paints no bevel rings here, so with no fill only the outline changes the
        // blue background.
        panel.style = static_cast<PanelEdge>(7);
        panel.fill = kNoColor;
        panel.outline = TRUE;
        panel.Draw(canvas.dc(), 4, 4);
        EXPECT_EQ(canvas.Picture(legend), "KKKKK\nKBBBK\nKBBBK\nKBBBK\nKKKKK\n");
    }
    {
        // The outline is drawn last, over the bevel; no text leaves the fill alone.
        Canvas canvas(6, 6);
        Panel panel;
        panel.style = PanelEdge::singleBevel;
        panel.outline = TRUE;
        // The single bevel uses the outer colours, white top-left and grey bottom-right, one pixel
        // in from the outline, and silver fills the 2 by 2 centre.
        panel.Draw(canvas.dc(), 5, 5);
        EXPECT_EQ(canvas.Picture(legend),
                  "KKKKKK\n"
                  "KWWWGK\n"
                  "KWggGK\n"
                  "KWggGK\n"
                  "KGGGGK\n"
                  "KKKKKK\n");
    }
}

TEST(DrawingTest, ShadowTextDrawsTheShadowOnlyForPositiveOffsets) {
    auto draw = [](int shadowX, int shadowY) {
        auto canvas = std::make_unique<Canvas>(40, 24);
        DrawShadowText(canvas->dc(), "Hi", kBlack, 0, 0, 40, 24, DT_LEFT, 2, 3, kRed, shadowX,
                       shadowY);
        return canvas;
    };
    auto plain = std::make_unique<Canvas>(40, 24);
    SetBkMode(plain->dc(), TRANSPARENT);
    // The reference puts the text at (2, 3) on a transparent background; a zero or negative shadow
    // offset must give exactly this picture.
    RECT place{2, 3, 42, 27};
    DrawTextA(plain->dc(), "Hi", 2, &place, DT_LEFT);
    const std::vector<std::pair<COLORREF, char>> exact{{kWhite, '.'}, {kBlack, 'K'}, {kRed, 'R'}};
    EXPECT_EQ(draw(0, 0)->Picture(exact), plain->Picture(exact));
    EXPECT_EQ(draw(-1, -1)->Picture(exact), plain->Picture(exact));

    // (0, 1): a red copy one row lower, under the black text.
    auto shadowed = draw(0, 1);
    int redRows = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (shadowed->At(x, y) == kRed) {
                ++redRows;
                // A red pixel survives only where the black text does not cover it, and it must
                // sit one row below a black pixel of the plain text, which makes the shadow the
                // text shifted down by one.
                EXPECT_EQ(plain->At(x, y - 1), kBlack) << x << "," << y;
            }
        }
    }
    EXPECT_GT(redRows, 0);
    // Drawing a shadow must leave the DC's background mode and text colour as OPAQUE and black.
    EXPECT_EQ(GetBkMode(shadowed->dc()), OPAQUE);
    EXPECT_EQ(GetTextColor(shadowed->dc()), kBlack);
}

TEST(DrawingTest, TheDefaultStyleIsSharedAndHoldsTheDocumentedValues) {
    const PanelStyle* style = GetDefaultPanelStyle();
    // Two calls give the same pointer: one shared instance.
    EXPECT_EQ(style, GetDefaultPanelStyle());
    // Values in field-index order; the loop's message names the index of any field that differs.
    const LONG expected[PanelStyle::fieldCount] = {
        0xC0C0C0, 0xFFFFFF, 0x808080, 0x808080, 0xFFFFFF, 0, 0, 0, 0xFFFFFF, 1, 1, 2, 2, 6, 1};
    for (int i = 0; i < PanelStyle::fieldCount; ++i)
        EXPECT_EQ((*style)[i], expected[i]) << i;

    // DrawStyledPanel hands the style's values to DrawPanel.
    PanelStyle copy = *style;
    copy[PanelStyle::outerWidth] = 1;
    copy[PanelStyle::fillColor] = static_cast<LONG>(kBlue);
    Canvas styled(5, 5);
    DrawStyledPanel(styled.dc(), copy, {0, 0, 4, 4}, PanelEdge::singleBevel, "", DT_CENTER);
    Canvas direct(5, 5);
    // The direct call spells out the copy's values, so the two pictures match only if
    // DrawStyledPanel hands each field to the right parameter.
    DrawPanel(direct.dc(), 0, 0, 4, 4, PanelEdge::singleBevel, TRUE, kBlue, kWhite, kGrey, kGrey,
              kWhite, 1, 6, 2, "", kBlack, DT_CENTER, 0, 0, kWhite, 1, 1);
    const std::vector<std::pair<COLORREF, char>> legend{
        {kBlack, 'K'}, {kBlue, 'B'}, {kWhite, 'W'}, {kGrey, 'G'}};
    EXPECT_EQ(styled.Picture(legend), direct.Picture(legend));
    // On a 5 by 5 canvas, outer width 1 leaves room for the outline, one white and grey ring and a
    // single blue fill pixel at (2, 2).
    EXPECT_EQ(styled.Picture(legend), "KKKKK\nKWWGK\nKWBGK\nKGGGK\nKKKKK\n");
}

TEST(DrawingTest, EveryPrimitiveLeavesTheObjectsAsItFoundThem) {
    const std::pair<const char*, std::function<void(HDC)>> primitives[] = {
        {"DrawLine", [](HDC dc) { DrawLine(dc, 0, 0, 10, 10); }},
        {"FrameRectInclusive",
         [](HDC dc) {
             FrameRectInclusive(dc, {1, 1, 8, 8}, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }},
        {"FillColorRect",
         [](HDC dc) {
             FillColorRect(dc, {1, 1, 8, 8}, kRed);
         }},
        {"DrawEtchedFrame", [](HDC dc) { DrawEtchedFrame(dc, 1, 1, 20, 20); }},
        {"DrawInsetPanel", [](HDC dc) { DrawInsetPanel(dc, 1, 1, 20, 20, 3); }},
        {"DrawBevel", [](HDC dc) { DrawBevel(dc, 1, 1, 20, 20, kWhite, kGrey, 2); }},
        {"DrawShadowText",
         [](HDC dc) {
             DrawShadowText(dc, "Text", kBlack, 0, 0, 40, 20, DT_CENTER, 1, 1, kWhite, 1, 1);
         }},
        {"DrawPanel",
         [](HDC dc) {
             // All of the edge values 0 to 4, with outline and text, so each one's drawing goes
             // through the checks.
             for (int style = 0; style < 5; ++style) {
                 DrawPanel(dc, 0, 0, 39, 29, static_cast<PanelEdge>(style), TRUE, kSilver, kWhite,
                           kGrey, kGrey, kWhite, 2, 3, 2, "OK", kBlack,
                           DT_CENTER | DT_VCENTER | DT_SINGLELINE, 1, 1, kWhite, 1, 1);
             }
         }},
        {"DrawStyledPanel",
         [](HDC dc) {
             DrawStyledPanel(dc, *GetDefaultPanelStyle(), {0, 0, 39, 29}, PanelEdge::doubleBevel,
                             "OK", DT_CENTER);
         }},
    };
    Canvas canvas(40, 30);
    HDC dc = canvas.dc();
    // A created font is selected first, so the check notices a primitive that leaves another font
    // selected.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ previousFont = SelectObject(dc, font);
    for (const auto& [name, draw] : primitives) {
        // GDI object counts around each call: any object a primitive creates must be gone again
        // before it returns.
        aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
        HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
        HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
        draw(dc);
        EXPECT_EQ(aqx::GetGdiObjectCounts(), before) << name;
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen) << name;
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush) << name;
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font) << name;
        EXPECT_EQ(GetBkMode(dc), OPAQUE) << name;
        EXPECT_EQ(GetTextColor(dc), kBlack) << name;
    }
    // The original font goes back in before the created one is deleted, because a font still
    // selected into a DC should not be deleted.
    SelectObject(dc, previousFont);
    DeleteObject(font);
}

TEST(DrawingTest, AClickSoundThatNamesNoFilePlaysNothing) {
    EXPECT_FALSE(PlayClickSound("/no/such/click.wav"));
    EXPECT_FALSE(PlayClickSound(""));
}

}  // namespace
