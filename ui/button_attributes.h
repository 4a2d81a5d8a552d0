// The bitmap button's attribute language: the button's window text is either a plain
// caption or a list of items "code:value~", each a one-character code and a value, that
// set the caption, the images of the three faces, the font, placements, the kind of edge,
// the panel's colours and widths, the behaviour, a hover cursor and a click sound.
//
// Items (codes are case-sensitive; a later item overrides an earlier one; the digit of a
// character is its distance from '0'):
//   C caption                    U, D, P  up, down and disabled image
//   F font: "D" Arial 16 pixels high, "d" Arial of 11-pixel letters, or
//     "height,bold,italic,face"
//   J caption placement          B image placement          N tile
//   S panel style; "D" and up to four digits: outer width, gap, inner width, outline
//   T type; "S", an image set and an interval digit: an auto-repeat button
//   L outer width digit          O outline digit
//   W fill: a colour code, or "R<red>G<green>B<blue>" in decimal
//   c colour scheme (string resource number)       d disabled caption colour code
//   f "index#value" of the style                    o shadow offset
//   s preset: R radio, C and T check boxes, B and G group captions, L label,
//     V thin double bevel, H and P tiled
//   u hover cursor (cursor resource)                w click sound (.wav, without it)
// A ':' in a plain caption makes the text an item list, and the last value stays in the
// text when no '~' ends it, so a ':' in it starts another item: end every item with '~'.
//
// Limits: the window text is read up to 254 characters, a code token and a value up to
// 199, the index of an "f" value up to 11, a field of a colour scheme up to 31 and a field
// of a font specification up to 51; longer ones are cut to the limit.
#pragma once

#include "platform/core/cstring.h"
#include "platform/gfx/gdi.h"
#include "ui/drawing.h"

class CBmpBtn;

inline constexpr int kButtonTextLimit = 254;
inline constexpr int kButtonTokenLimit = 199;

// What one parse of the window text sets; rebuilt with these defaults at every draw.
struct ButtonAttributes {
    CString caption;
    // Image names: a leading "=", "<" or ">" names a bitmap resource, anything else a file.
    CString upImage;
    CString downImage;
    CString disabledImage;
    // "height,bold,italic,face"; empty keeps the device context's font.
    CString font;
    char captionPlacement = 'C';  // 'L' left, 'R' right, 'G' group caption, other centred
    char imagePlacement = 'C';    // 'L' left, 'R' right, other centred
    char panelStyle = 'S';        // 'T' inset, 'R' etched, 'D' double bevel, other single
    char tile = '0';              // '1' tiles the image; not '0': no disabled panel
    char type = 'P';              // 'P' push, 'C' check box, 'R' radio, 'S' auto-repeat
};

// A panel style and one more value (index 15): the colour code of the disabled caption.
// A new one holds the default panel style and the code '8' (dark grey).
struct FaceStyle : PanelStyle {
    static constexpr int disabledTextIndex = fieldCount;

    FaceStyle() : PanelStyle(*GetDefaultPanelStyle()) {}
    char disabledTextCode = '8';
};

// Reads the button's window text into attributes and style, and sets the button's type
// (and, as items ask, its repeat interval, hover cursor and click sound).
void ParseButtonText(CBmpBtn& button, ButtonAttributes& attributes, FaceStyle& style);

// '0' to 'E' and 'G' are the colours of the sixteen-colour palette; any other code is white.
COLORREF ColorFromCode(char code);

// Applies the program's string resource id, "FFFFFF,x,y,S,sx,sy,outer,inner,gap,outline":
// six colour codes (fill, outer light and dark, inner light and dark, text), then after
// the first ',' the fields in that order. Fields the string does not reach stay as they
// were. FALSE, changing nothing, when there is no such string.
BOOL LoadColorScheme(UINT id, FaceStyle& style);

// "index#value": indices 0 to 5 and 8 take a colour code, 6, 7 and 9 to 14 a number, 15
// the disabled caption's colour code; other indices do nothing. Without '#' the whole
// text is both.
void SetStyleField(LPCSTR text, FaceStyle& style);

// Creates the font of a specification "height,bold,italic,face" and selects it into dc;
// returns the font selected before (null when the font could not be made, and then
// nothing is selected). font receives the new font, which the caller deletes after
// putting the previous one back. Missing fields are 0, not bold, not italic and the
// default face; specification keeps the face name.
HGDIOBJ CreateFaceFont(HDC dc, HFONT& font, CString& specification);
