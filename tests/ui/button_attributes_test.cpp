// The bitmap button's attribute language: what each window text sets, colour schemes and
// face fonts.
#include "ui/button_attributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/gfx/resource.h"
#include "tests/ui/button_fixture.h"

namespace {

using aqx::test::ButtonTest;
using namespace aqx::test::colors;

// Every field one parse can set, one per line, so a failure shows what differs.
std::string Describe(const ButtonAttributes& attributes, const FaceStyle& style,
                     const CBmpBtn& button) {
    std::ostringstream out;
    // The description covers the caption, the three images, the font, the placements, the panel
    // style, tile, type, every style field, the disabled text code and the button's own type,
    // state and sound, so two results compare equal only if all of them agree.
    out << "caption '" << attributes.caption.GetString() << "'\nimages '"
        << attributes.upImage.GetString() << "' '" << attributes.downImage.GetString() << "' '"
        << attributes.disabledImage.GetString() << "'\nfont '" << attributes.font.GetString()
        << "'\nplacements " << attributes.captionPlacement << attributes.imagePlacement << " panel "
        << attributes.panelStyle << " tile " << attributes.tile << " type " << attributes.type
        << "\nstyle";
    // std::hex stays set on the stream after this loop, so every later integer is also written in
    // hex; both sides of each comparison go through this same function, so they stay comparable.
    for (int i = 0; i < PanelStyle::fieldCount; ++i)
        out << ' ' << std::hex << style[i];
    out << " disabled " << style.disabledTextCode << "\nbutton " << button.m_chType
        << button.m_chState << " sound '" << button.m_strSound.GetString() << "'";
    return out.str();
}

// The lambda describes the expected result as changes to default-constructed attributes, style and
// button, naming only the fields the text should alter.
struct ParseCase {
    const char* text;
    std::function<void(ButtonAttributes&, FaceStyle&, CBmpBtn&)> expect;
};

class ButtonAttributesTest : public ButtonTest {
  protected:
    // Builds a button whose window text is the given text, lets ParseButtonText fill attributes,
    // style and button from it, and returns the description.
    std::string Parse(const std::string& text) {
        // Pre-incrementing gives each button made in one test its own id, starting at 101.
        CBmpBtn& button = MakeButton(text, ++m_nextId);
        ButtonAttributes attributes;
        FaceStyle style;
        ParseButtonText(button, attributes, style);
        return Describe(attributes, style, button);
    }
    // The baseline is a button with empty text plus default objects, so any field a case lambda
    // leaves alone must still hold its default after parsing.
    std::string Expect(const ParseCase& parseCase) {
        CBmpBtn& button = MakeButton("", ++m_nextId);
        ButtonAttributes attributes;
        FaceStyle style;
        parseCase.expect(attributes, style, button);
        // Parsing sets the type on the button as well as in the attributes, but the case lambdas
        // set only attributes.type, so it is copied here; the parser must keep the two equal for a
        // case to pass.
        button.m_chType = attributes.type;
        return Describe(attributes, style, button);
    }
    int m_nextId = 100;
};

void Images(ButtonAttributes& attributes, const char* up, const char* down, const char* disabled) {
    attributes.upImage = up;
    attributes.downImage = down;
    attributes.disabledImage = disabled;
}

// What "T:S" always sets: an auto-repeat button without outline or outer bevel.
void AutoRepeat(ButtonAttributes& attributes, FaceStyle& style) {
    attributes.type = 'S';
    style[PanelStyle::outline] = 0;
    style[PanelStyle::outerWidth] = 0;
}

// Shared by the "s:R" and "s:T" presets below; the type is passed in because the preset letter
// need not equal the resulting type ("s:T" gives type 'C').
void Selector(ButtonAttributes& attributes, FaceStyle& style, char type) {
    attributes.type = type;
    attributes.imagePlacement = 'L';
    attributes.captionPlacement = 'L';
    style[PanelStyle::outerWidth] = 0;
    style[PanelStyle::textOffsetX] = 19;
}

TEST_F(ButtonAttributesTest, WindowTextsSetWhatTheirItemsSay) {
    // Each case is compared as a whole description, so an item that wrongly changes an extra field
    // fails the case too.
    const ParseCase cases[] = {
        {"OK", [](auto& a, auto&, auto&) { a.caption = "OK"; }},
        {"C:Next~s:R~",
         [](auto& a, auto& s, auto&) {
             a.caption = "Next";
             Selector(a, s, 'R');
             // The "s:R" preset also names its own up, down and disabled images.
             Images(a, "=U", "=D", "=P");
         }},
        {"s:T~J:C~",  // a preset refined by a later item
         [](auto& a, auto& s, auto&) {
             Selector(a, s, 'C');
             Images(a, "=C", "=F", "=L");
             // "J:C" comes after the preset and overrides the 'L' caption placement the preset
             // set, so items take effect in the order they are written.
             a.captionPlacement = 'C';
         }},
        {"Caption:Yes~Type:C",
         [](auto& a, auto&, auto&) {
             a.caption = "Yes";
             a.type = 'C';
         }},
        // A ':' in a plain caption makes it an item list: the item N with " read me".
        {"Note: read me", [](auto& a, auto&, auto&) { a.tile = ' '; }},
        // A last value without '~' is read again from its ':'.
        {"C:Go~U:C:\\art\\go.bmp",
         [](auto& a, auto&, auto&) {
             // With no closing '~' the up image takes the whole rest "C:\art\go.bmp", and the same
             // text is then read again as the item "C" with the value "\art\go.bmp", which
             // replaces the caption "Go".
             a.upImage = "C:\\art\\go.bmp";
             a.caption = "\\art\\go.bmp";
         }},
        {"C:Go~U:C:\\art\\go.bmp~",
         [](auto& a, auto&, auto&) {
             // Closing the value with '~' ends it there, so the caption keeps "Go".
             a.caption = "Go";
             a.upImage = "C:\\art\\go.bmp";
         }},
        {"W:R255G128B0~", [](auto&, auto& s, auto&) { s[PanelStyle::fillColor] = 0x0080FF; }},
        {"W:9~", [](auto&, auto& s, auto&) { s[PanelStyle::fillColor] = kRed; }},
        {"W:R300G0B0~", [](auto&, auto& s, auto&) { s[PanelStyle::fillColor] = 44; }},
        {"F:D~", [](auto& a, auto&, auto&) { a.font = "16,0,0,Arial"; }},
        {"F:d~", [](auto& a, auto&, auto&) { a.font = "-11,0,0,Arial"; }},
        {"F:14,1,1,Times New Roman~",
         [](auto& a, auto&, auto&) { a.font = "14,1,1,Times New Roman"; }},
        {"o:0~",
         [](auto&, auto& s, auto&) {
             s[PanelStyle::shadowOffsetX] = 0;
             s[PanelStyle::shadowOffsetY] = 0;
         }},
        {"o:2~",
         [](auto&, auto& s, auto&) {
             s[PanelStyle::shadowOffsetX] = 2;
             s[PanelStyle::shadowOffsetY] = 2;
         }},
        {"f:5#9~f:15#C~f:16#1~f:7#-3~f:8#A~",
         [](auto&, auto& s, auto&) {
             // "f:index#value" sets one style field; colour fields take a colour code ('9' to red,
             // 'A' to green), offsets take a signed number, and index 15 keeps the character
             // itself as the disabled text code, while "f:16#1" leaves everything unchanged.
             s[PanelStyle::textColor] = kRed;
             s.disabledTextCode = 'C';
             s[PanelStyle::textOffsetY] = -3;
             s[PanelStyle::shadowColor] = kGreen;
         }},
        // Without '#' the text is index and value at once: 4 takes the colour of code '4'.
        {"f:4~", [](auto&, auto& s, auto&) { s[PanelStyle::innerDarkColor] = 0x800000; }},
        {"S:D2161~",
         [](auto& a, auto& s, auto&) {
             // After the panel letter each digit fills the next width in order: outer width 2, gap
             // 1, inner width 6, outline 1.
             a.panelStyle = 'D';
             s[PanelStyle::outerWidth] = 2;
             s[PanelStyle::gap] = 1;
             s[PanelStyle::innerWidth] = 6;
             s[PanelStyle::outline] = 1;
         }},
        {"S:D30~",  // the widths it does not reach stay
         [](auto& a, auto& s, auto&) {
             a.panelStyle = 'D';
             s[PanelStyle::outerWidth] = 3;
             s[PanelStyle::gap] = 0;
         }},
        {"S:T~", [](auto& a, auto&, auto&) { a.panelStyle = 'T'; }},
        {"T:S15~",
         [](auto& a, auto& s, auto& b) {
             // The digit after 'S' picks the image set "=s1", "=s1H", "=s1D", and the third
             // character goes to the button's state.
             AutoRepeat(a, s);
             Images(a, "=s1", "=s1H", "=s1D");
             b.m_chState = '5';
         }},
        {"T:S~U:<Up~",  // no image set and no interval: both stay
         [](auto& a, auto& s, auto&) {
             AutoRepeat(a, s);
             a.upImage = "<Up";
         }},
        {"T:S2~",
         [](auto& a, auto& s, auto&) {
             // With only one digit the images are chosen and the button's state keeps its default.
             AutoRepeat(a, s);
             Images(a, "=s2", "=s2H", "=s2D");
         }},
        {"L:/~O:3~J:G~B:R~N:1~d:C~D:<Down~P:<Off~",
         [](auto& a, auto& s, auto&) {
             // "L:/" sets the outer width to -1; the other items each set one field, and "N:1"
             // sets the tile.
             s[PanelStyle::outerWidth] = -1;
             s[PanelStyle::outline] = 3;
             a.captionPlacement = 'G';
             a.imagePlacement = 'R';
             a.tile = '1';
             s.disabledTextCode = 'C';
             a.downImage = "<Down";
             a.disabledImage = "<Off";
         }},
        {"s:V~",
         [](auto& a, auto& s, auto&) {
             // This preset changes only the panel style and its widths; placements, type and
             // images keep their defaults.
             a.panelStyle = 'D';
             s[PanelStyle::outerWidth] = 1;
             s[PanelStyle::innerWidth] = 1;
             s[PanelStyle::gap] = 1;
             s[PanelStyle::outline] = 0;
         }},
        {"s:G~",
         [](auto& a, auto& s, auto&) {
             a.panelStyle = 'R';
             a.captionPlacement = 'G';
             s.disabledTextCode = '0';
         }},
        {"s:P~",
         [](auto& a, auto&, auto&) {
             a.tile = '1';
             a.disabledImage = "=VP";
         }},
        {"w:click~", [](auto&, auto&, auto& b) { b.m_strSound = "click.wav"; }},
        // Unknown codes, presets and "f" indices change nothing; only first characters count.
        {"Z:1~s:Q~f:99#1~Wide:9~", [](auto&, auto& s, auto&) { s[PanelStyle::fillColor] = kRed; }},
    };
    // The text is streamed with each failure so the failing case can be told apart.
    for (const ParseCase& parseCase : cases)
        EXPECT_EQ(Parse(parseCase.text), Expect(parseCase)) << parseCase.text;
}

TEST_F(ButtonAttributesTest, OverLongTextsAndValuesAreCutToTheirLimits) {
    std::string longCaption(300, 'x');
    // A plain caption and a value hold 199 characters.
    EXPECT_EQ(Parse(longCaption), Parse(longCaption.substr(0, 199)));
    EXPECT_EQ(Parse("C:" + longCaption + "~"), Parse("C:" + longCaption.substr(0, 199) + "~"));
    // Only 254 characters of the window text are read: the type item lies beyond them.
    std::string past = "C:" + std::string(247, 'y') + "~J:L~T:C~";
    EXPECT_EQ(Parse(past), Parse("C:" + std::string(199, 'y') + "~J:L~"));
    // A long "f" index is cut to 11 characters.
    EXPECT_EQ(Parse("f:" + std::string(150, '0') + "5#9~"), Parse("f:0#9~"));
}

TEST_F(ButtonAttributesTest, ColourCodesMapTheSixteenColourPalette) {
    // '0' to 'F' map the sixteen-colour palette; lowercase 'c' and the null character both give
    // white here, the same as 'F'.
    const std::pair<char, COLORREF> codes[] = {{'0', 0x000000}, {'1', 0x000080}, {'7', 0xC0C0C0},
                                               {'8', 0x808080}, {'9', kRed},     {'C', kBlue},
                                               {'E', 0xFFFF00}, {'G', 49334950}, {'F', 0xFFFFFF},
                                               {'c', 0xFFFFFF}, {'\0', 0xFFFFFF}};
    for (const auto& [code, color] : codes)
        EXPECT_EQ(ColorFromCode(code), color) << code;
}

TEST_F(ButtonAttributesTest, ColourSchemesComeFromStringResources) {
    auto addString = [](WORD id, const std::string& text) {
        aqx::AddResource(RT_STRING, MAKEINTRESOURCE(id),
                         std::vector<BYTE>(text.begin(), text.end()));
    };
    // The first six characters are colour codes for fields 0 to 5 (red, green, blue, black,
    // yellow, grey); the comma-separated numbers then fill field 6 onwards in order, nine values
    // for fields 6 to 14.
    addString(300, "9AC0E8,2,-3,0,4,5,6,7,8,1");
    // "CC" sets only fields 0 and 1 to blue; every other field keeps its default.
    addString(301, "CC");  // short: what it lacks stays
    // Only two numbers follow the colours, so 7 and 1 land in fields 6 and 7, the text offsets,
    // and the rest keep the default panel style.
    addString(302, "9AC0E8,7,1");
    FaceStyle style;
    ASSERT_TRUE(LoadColorScheme(300, style));
    const LONG full[] = {kRed, kGreen, kBlue, 0, 0xFFFF00, 0x808080, 2, -3, 0, 4, 5, 6, 7, 8, 1};
    for (int i = 0; i < PanelStyle::fieldCount; ++i)
        EXPECT_EQ(style[i], full[i]) << i;

    FaceStyle colorsOnly;
    ASSERT_TRUE(LoadColorScheme(301, colorsOnly));
    FaceStyle expected;
    expected[PanelStyle::fillColor] = kBlue;
    expected[PanelStyle::outerLightColor] = kBlue;
    for (int i = 0; i < PanelStyle::fieldCount; ++i)
        EXPECT_EQ(colorsOnly[i], expected[i]) << i;
    FaceStyle fewFields;
    ASSERT_TRUE(LoadColorScheme(302, fewFields));
    for (int i = 0; i < PanelStyle::fieldCount; ++i) {
        LONG value = i <= PanelStyle::textColor ? full[i] : (*GetDefaultPanelStyle())[i];
        if (i == PanelStyle::textOffsetX)
            value = 7;
        if (i == PanelStyle::textOffsetY)
            value = 1;
        EXPECT_EQ(fewFields[i], value) << i;
    }

    FaceStyle untouched;
    // A missing string resource makes the load report failure, and "c:" with that id changes
    // nothing in a parse.
    EXPECT_FALSE(LoadColorScheme(399, untouched));
    EXPECT_EQ(Parse("c:399~"), Parse(""));
    // Loading scheme 300 by "c:" must equal setting field 0 with "W:" and fields 1 to 14 with "f:"
    // items carrying the same codes and numbers.
    EXPECT_EQ(Parse("c:300~"), Parse("W:9~f:1#A~f:2#C~f:3#0~f:4#E~f:5#8~f:6#2~f:7#-3~f:8#0~"
                                     "f:9#4~f:10#5~f:11#6~f:12#7~f:13#8~f:14#1~"));
    // The added strings are removed so later tests do not find these schemes.
    aqx::RemoveResource(RT_STRING, MAKEINTRESOURCE(300));
    aqx::RemoveResource(RT_STRING, MAKEINTRESOURCE(301));
    aqx::RemoveResource(RT_STRING, MAKEINTRESOURCE(302));
}

TEST_F(ButtonAttributesTest, FaceFontsFollowTheirSpecification) {
    struct FontCase {
        const char* specification;
        LONG height;
        LONG weight;
        bool italic;
        const char* face;
    };
    const FontCase cases[] = {
        {"16,0,0,Arial", 16, FW_DONTCARE, false, "Arial"},
        {"-11,0,0,Arial", -11, FW_DONTCARE, false, "Arial"},
        {"14,1,1,Times New Roman", 14, FW_BOLD, true, "Times New Roman"},
        {"20", 20, FW_DONTCARE, false, ""},  // missing fields: plain and the default face
    };
    aqx::test::Canvas canvas(4, 4);
    // The font selected before the call is recorded so the test can check that CreateFaceFont
    // returns it as the previous object.
    HGDIOBJ original = GetCurrentObject(canvas.dc(), OBJ_FONT);
    for (const FontCase& fontCase : cases) {
        aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
        HFONT font = nullptr;
        CString specification = fontCase.specification;
        // The call creates the font from the specification, selects it into the device context,
        // returns the object it replaced and rewrites the specification to the face name alone, as
        // the checks below show.
        HGDIOBJ previous = CreateFaceFont(canvas.dc(), font, specification);
        ASSERT_NE(font, nullptr) << fontCase.specification;
        EXPECT_EQ(previous, original);
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);
        LOGFONTA described{};
        GetObject(font, sizeof described, &described);
        EXPECT_EQ(described.lfHeight, fontCase.height) << fontCase.specification;
        EXPECT_EQ(described.lfWeight, fontCase.weight) << fontCase.specification;
        EXPECT_EQ(described.lfItalic != 0, fontCase.italic) << fontCase.specification;
        EXPECT_STREQ(described.lfFaceName, fontCase.face) << fontCase.specification;
        EXPECT_EQ(specification, fontCase.face);
        // The old font is selected back before the new one is deleted, since GDI must not delete
        // an object still selected into a device context; the counts then show the font was not
        // leaked.
        SelectObject(canvas.dc(), previous);
        DeleteObject(font);
        EXPECT_EQ(aqx::GetGdiObjectCounts(), before) << fontCase.specification;
    }
}

}  // namespace
