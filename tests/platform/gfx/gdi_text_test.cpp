// Fonts and text placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gfx/gdi.h"
#include "tests/support/pictures.h"

namespace {

using aqx::test::Canvas;

constexpr COLORREF kWhite = 0xFFFFFF;

// The bounding box of every pixel that is not white; empty when there is none.
RECT InkBox(const Canvas& canvas, int width, int height) {
    // The box starts inverted, left at width and right at 0, so a canvas with no ink returns a box
    // with right 0 that is not a valid rectangle.
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (canvas.At(x, y) == kWhite)
                continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    return box;
}

// Each test draws with a 24-pixel character-height font. The metrics are read only after the font
// is selected, so they describe that font.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_font = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             "MS Sans Serif");
        m_previous = SelectObject(m_canvas.dc(), m_font);
        GetTextMetricsA(m_canvas.dc(), &m_metrics);
    }
    // The font is deselected first, since a selected object cannot be deleted.
    void TearDown() override {
        SelectObject(m_canvas.dc(), m_previous);
        DeleteObject(m_font);
    }

    // The whole canvas is cleared to white on every call, so the returned ink box covers only this
    // call's text. DrawTextA's return value, the text height, goes out through height.
    RECT Draw(const char* text, RECT rect, UINT format, int* height = nullptr) {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(m_canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        int result = DrawTextA(m_canvas.dc(), text, -1, &rect, format);
        if (height)
            *height = result;
        return InkBox(m_canvas, kWidth, kHeight);
    }

    int Width(const char* text) {
        SIZE size{};
        GetTextExtentPoint32A(m_canvas.dc(), text, lstrlenA(text), &size);
        return size.cx;
    }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 120;
    Canvas m_canvas{kWidth, kHeight};
    HFONT m_font = nullptr;
    HGDIOBJ m_previous = nullptr;
    TEXTMETRICA m_metrics{};
};

TEST(FontTest, InterfaceFacesResolveToAnInstalledSansFace) {
    std::string sans = aqx::ResolveFontFile("sans-serif", FW_NORMAL, false);
    // An empty path means no font file could be found, so every later check would be meaningless.
    ASSERT_FALSE(sans.empty()) << "no font installed (scripts/install-deps installs one)";
    // MS Sans Serif must map to the same file as Liberation Sans, and a bold weight must pick a
    // different file than a normal one.
    EXPECT_EQ(aqx::ResolveFontFile("MS Sans Serif", FW_NORMAL, false),
              aqx::ResolveFontFile("Liberation Sans", FW_NORMAL, false));
    EXPECT_FALSE(aqx::ResolveFontFile("Arial", FW_NORMAL, false).empty());
    EXPECT_NE(aqx::ResolveFontFile("Arial", FW_BOLD, false),
              aqx::ResolveFontFile("Arial", FW_NORMAL, false));
}

TEST(FontTest, PositiveHeightsAreCellsNegativeHeightsAreCharacters) {
    Canvas canvas(1, 1);
    for (int height : {20, -20, 11, -11}) {
        HFONT font =
            CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ previous = SelectObject(canvas.dc(), font);
        TEXTMETRICA metrics{};
        ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &metrics));
        if (height > 0) {
            // A positive height asks for the full cell, so tmHeight equals it. A negative one asks
            // for the character height: for -20, tmHeight minus tmInternalLeading must be 20.
            EXPECT_EQ(metrics.tmHeight, height);
        } else {
            EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, -height);
        }
        EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
        SelectObject(canvas.dc(), previous);
        DeleteObject(font);
    }
}

TEST_F(TextTest, HorizontalFlagsPlaceTheLineInTheRectangle) {
    RECT rect{20, 10, 180, 60};
    int width = Width("Mmm");
    RECT left = Draw("Mmm", rect, DT_LEFT);
    // The ink may start up to 3 pixels right of the rectangle's edge, which leaves room for the
    // glyph's side bearing.
    EXPECT_GE(left.left, 20);
    EXPECT_LE(left.left, 23);
    EXPECT_GE(left.top, 10);
    RECT right = Draw("Mmm", rect, DT_RIGHT);
    EXPECT_LE(right.right, 180);
    EXPECT_GE(right.right, 177);
    // The rectangle is 160 wide. Right-aligned text starts 160 minus the text width further right,
    // and centred text starts half that further right, rounded down.
    EXPECT_EQ(right.left - left.left, 160 - width);
    RECT center = Draw("Mmm", rect, DT_CENTER);
    EXPECT_EQ(center.left - left.left, (160 - width) / 2);
}

TEST_F(TextTest, VerticalFlagsNeedASingleLine) {
    RECT rect{0, 0, 200, 100};
    int height = 0;
    RECT top = Draw("Hg", rect, DT_SINGLELINE, &height);
    EXPECT_EQ(height, m_metrics.tmHeight);
    RECT middle = Draw("Hg", rect, DT_SINGLELINE | DT_VCENTER, &height);
    int offset = (100 - m_metrics.tmHeight) / 2;
    EXPECT_EQ(middle.top - top.top, offset);
    // The returned height is the bottom of the text line measured from the rectangle's top. If
    // tmHeight were 28, the offset would be 36 and the height 64.
    EXPECT_EQ(height, offset + m_metrics.tmHeight);
    RECT bottom = Draw("Hg", rect, DT_SINGLELINE | DT_BOTTOM);
    EXPECT_EQ(bottom.top - top.top, 100 - m_metrics.tmHeight);
    // Without DT_SINGLELINE the centring is ignored.
    RECT ignored = Draw("Hg", rect, DT_VCENTER);
    EXPECT_EQ(ignored.top, top.top);
}

TEST_F(TextTest, LinesBreakAtLineEndsUnlessSingleLine) {
    RECT rect{0, 0, 200, 120};
    int height = 0;
    RECT two = Draw("Hi\nHi", rect, DT_LEFT, &height);
    EXPECT_EQ(height, 2 * m_metrics.tmHeight);
    RECT one = Draw("Hi", rect, DT_LEFT);
    EXPECT_EQ(two.bottom - one.bottom, m_metrics.tmHeight);
    // "\r\n" breaks a line just like "\n" and gives the same two-line height.
    Draw("Hi\r\nHi", rect, DT_LEFT, &height);
    EXPECT_EQ(height, 2 * m_metrics.tmHeight);
    RECT joined = Draw("Hi\nHi", rect, DT_SINGLELINE, &height);
    EXPECT_EQ(height, m_metrics.tmHeight);
    // Under DT_SINGLELINE the line break adds no width, so the joined text spans exactly as far as
    // "HiHi".
    EXPECT_EQ(joined.right - joined.left, Draw("HiHi", rect, DT_SINGLELINE).right - joined.left);
}

TEST_F(TextTest, CalcRectMeasuresWithoutDrawing) {
    RECT rect{5, 7, 6, 8};
    int height = 0;
    // DT_CALCRECT draws nothing, so InkBox returns its inverted empty box.
    RECT ink = Draw("Wide line\nx", rect, DT_CALCRECT, &height);
    EXPECT_EQ(ink.right, 0);  // nothing drawn
    RECT measured{5, 7, 6, 8};
    EXPECT_EQ(DrawTextA(m_canvas.dc(), "Wide line\nx", -1, &measured, DT_CALCRECT),
              2 * m_metrics.tmHeight);
    EXPECT_EQ(measured.left, 5);
    // The left edge stays put, the right edge grows to the widest line, and the bottom grows by
    // two line heights from the tiny starting rectangle.
    EXPECT_EQ(measured.right, 5 + Width("Wide line"));
    EXPECT_EQ(measured.bottom, 7 + 2 * m_metrics.tmHeight);
}

TEST_F(TextTest, AmpersandsUnderlineTheNextCharacter) {
    RECT rect{0, 0, 200, 60};
    RECT marked = Draw("&File", rect, DT_LEFT);
    RECT plain = Draw("File", rect, DT_LEFT);
    // Same letters, same place; the underline (from the pen position, left of the F's ink)
    // lies below the baseline under the F only.
    EXPECT_LE(marked.left, plain.left);
    EXPECT_EQ(marked.right, plain.right);
    EXPECT_EQ(marked.top, plain.top);
    Draw("&File", rect, DT_LEFT);
    // Row tmAscent + 1 lies just below the baseline, where the underline is drawn.
    int underline = m_metrics.tmAscent + 1;
    EXPECT_NE(m_canvas.At(Width("F") / 2, underline), kWhite);
    EXPECT_EQ(m_canvas.At(Width("Fil") + 2, underline), kWhite);
    RECT doubled = Draw("A&&B", rect, DT_LEFT);
    // "&&" prints a single ampersand, so the text is as wide as "A&B" drawn with prefixes off.
    EXPECT_EQ(doubled.right - doubled.left, Draw("A&B", rect, DT_NOPREFIX).right - doubled.left);
    Draw("&File", rect, DT_NOPREFIX);
    EXPECT_EQ(m_canvas.At(Width("F") / 2, underline), kWhite);
}

TEST_F(TextTest, TextIsClippedToTheRectangleUnlessNoClip) {
    RECT rect{0, 0, 10, 60};
    RECT clipped = Draw("Wide words", rect, DT_LEFT);
    EXPECT_LE(clipped.right, 10);
    RECT free = Draw("Wide words", rect, DT_LEFT | DT_NOCLIP);
    EXPECT_GT(free.right, 10);
}

TEST_F(TextTest, OpaqueModeFillsTheCellAndTextIsAntiAliased) {
    // The background mode starts opaque, so the text's cell, including (0,0), is filled with the
    // green background colour. After TRANSPARENT that corner stays white.
    SetBkColor(m_canvas.dc(), 0x00FF00);
    RECT rect{0, 0, 200, 60};
    Draw("o", rect, DT_LEFT);
    EXPECT_EQ(m_canvas.At(0, 0), 0x00FF00u);
    SetBkMode(m_canvas.dc(), TRANSPARENT);
    Draw("o", rect, DT_LEFT);
    EXPECT_EQ(m_canvas.At(0, 0), kWhite);
    // Edges are blended: some ink is neither white nor the text colour.
    bool blended = false;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x)
            blended |= m_canvas.At(x, y) != kWhite && m_canvas.At(x, y) != 0;
    }
    EXPECT_TRUE(blended);
}

TEST_F(TextTest, EightBitTextIsUtf8WhereValidAndWindows1252Otherwise) {
    // Valid UTF-8 such as C3 A9 or E2 82 AC is decoded. A lone 0x80 or 0xE9 is not valid UTF-8 and
    // is read as Windows-1252, where 0x80 is the euro sign and 0xE9 is é.
    EXPECT_EQ(Width("caf\xC3\xA9"), Width("caf\xE9"));
    EXPECT_EQ(Width("\x80"), Width("\xE2\x82\xAC"));  // the euro sign both ways
    EXPECT_GT(Width("\xE9"), 0);
}

}  // namespace
