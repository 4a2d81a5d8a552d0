/*
 * Implements the drawing primitives on raw GDI calls and combines them in DrawPanel. DrawPanel
 * paints in a fixed order: fill, then the chosen edge, then the caption with its shadow, then the
 * optional black outline, so each layer covers the ones before it. DrawStyledPanel unpacks a
 * PanelStyle's fifteen values into DrawPanel's arguments, starting from the default style kept
 * here.
 */
#include "ui/drawing.h"

#include "platform/desktop/sound.h"

namespace {

constexpr COLORREF kGrey = 0x808080;

// The default has a grey fill, a white-over-grey outer bevel and a grey-over-white inner bevel.
// Its black text has a white shadow one pixel down and right. Both bevels are two pixels wide with
// a gap of six, and the panel has an outline.
const PanelStyle kDefaultPanelStyle = {{
    0xC0C0C0,  // fill
    0xFFFFFF,  // outer light
    0x808080,  // outer dark
    0x808080,  // inner light
    0xFFFFFF,  // inner dark
    0x000000,  // text
    0,         // text x offset
    0,         // text y offset
    0xFFFFFF,  // shadow
    1,         // shadow x offset
    1,         // shadow y offset
    2,         // outer width
    2,         // inner width
    6,         // gap
    1,         // outline
}};

}  // namespace

void DrawLine(HDC dc, int x1, int y1, int x2, int y2) {
    // LineTo leaves out the end point, so each line covers x1 up to x2 - 1.
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void FrameRectInclusive(HDC dc, const RECT& rect, HBRUSH brush) {
    // FrameRect leaves out the right column and bottom row, so one is added to each to frame the
    // inclusive rectangle.
    RECT outer{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    FrameRect(dc, &outer, brush);
}

BOOL FillColorRect(HDC dc, const RECT& rect, COLORREF color) {
    // A pen of the same colour draws the border, so the rectangle is one solid colour up to right
    // - 1 and bottom - 1.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    HGDIOBJ previousBrush = SelectObject(dc, brush);
    BOOL result = Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return result;
}

void DrawEtchedFrame(HDC dc, int left, int top, int right, int bottom) {
    // The white frame, one pixel down and right, is drawn first and the grey frame over it, so
    // each edge shows grey then white.
    RECT light{left + 1, top + 1, right + 1, bottom + 1};
    FrameRect(dc, &light, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH grey = CreateSolidBrush(kGrey);
    RECT dark{left, top, right, bottom};
    FrameRect(dc, &dark, grey);
    DeleteObject(grey);
}

void DrawInsetPanel(HDC dc, int left, int top, int right, int bottom, int inset) {
    int wellLeft = left + inset;
    int wellTop = top + inset;
    int wellRight = right - inset;
    int wellBottom = bottom - inset;
    // White lights the panel's top and left and the well's bottom and right. Black then shades the
    // panel's bottom and right and the well's top and left. The panel stands out while the well,
    // inset pixels in, looks sunk.
    HGDIOBJ previousPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    DrawLine(dc, left + 1, top + 1, left + 1, bottom - 1);
    DrawLine(dc, left + 1, top + 1, right - 1, top + 1);
    DrawLine(dc, wellLeft + 1, wellBottom, wellRight, wellBottom);
    DrawLine(dc, wellRight, wellBottom, wellRight, wellTop);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DrawLine(dc, left + 1, bottom - 1, right, bottom - 1);
    DrawLine(dc, right - 1, top + 1, right - 1, bottom + 1);
    DrawLine(dc, wellLeft, wellTop, wellRight + 1, wellTop);
    DrawLine(dc, wellLeft, wellTop + 1, wellLeft, wellBottom + 1);
    FrameRectInclusive(dc, {left, top, right, bottom},
                       static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, previousPen);
}

void DrawBevel(HDC dc, int left, int top, int right, int bottom, COLORREF light, COLORREF dark,
               int count) {
    HPEN lightPen = CreatePen(PS_SOLID, 1, light);
    HPEN darkPen = CreatePen(PS_SOLID, 1, dark);
    HGDIOBJ previousPen = SelectObject(dc, lightPen);
    // Ring i is drawn i pixels further in. Dark bottom and right lines come last and take the
    // corners. A count of 0 or less draws nothing. Width 2 on a rectangle from 0 to 20 puts light
    // rows at y 1 and 2 and dark rows at 19 and 18.
    for (int i = 0; i < count; ++i) {
        DrawLine(dc, left + 1 + i, top + 1 + i, right - i, top + 1 + i);
        DrawLine(dc, left + 1 + i, top + 1 + i, left + 1 + i, bottom - i);
    }
    SelectObject(dc, darkPen);
    for (int i = 0; i < count; ++i) {
        DrawLine(dc, left + 1 + i, bottom - 1 - i, right - i, bottom - 1 - i);
        DrawLine(dc, right - 1 - i, top + 1 + i, right - 1 - i, bottom - 1 - i);
    }
    SelectObject(dc, previousPen);
    DeleteObject(lightPen);
    DeleteObject(darkPen);
}

void DrawShadowText(HDC dc, LPCSTR text, COLORREF textColor, int left, int top, int right,
                    int bottom, UINT format, int offsetX, int offsetY, COLORREF shadowColor,
                    int shadowX, int shadowY) {
    // Transparent mode keeps the fill visible behind the letters. The shadow sits at the text
    // offset plus the shadow offset, is drawn first and appears only when a shadow offset is
    // positive.
    int previousMode = SetBkMode(dc, TRANSPARENT);
    if (shadowX > 0 || shadowY > 0) {
        COLORREF previousColor = SetTextColor(dc, shadowColor);
        RECT shadow{left + offsetX + shadowX, top + offsetY + shadowY, right + offsetX + shadowX,
                    bottom + offsetY + shadowY};
        DrawTextA(dc, text, lstrlenA(text), &shadow, format);
        SetTextColor(dc, previousColor);
    }
    COLORREF previousColor = SetTextColor(dc, textColor);
    RECT place{left + offsetX, top + offsetY, right + offsetX, bottom + offsetY};
    DrawTextA(dc, text, lstrlenA(text), &place, format);
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
}

void DrawPanel(HDC dc, int left, int top, int right, int bottom, PanelEdge style, BOOL outline,
               COLORREF fillColor, COLORREF outerLight, COLORREF outerDark, COLORREF innerLight,
               COLORREF innerDark, int outerWidth, int gap, int innerWidth, LPCSTR text,
               COLORREF textColor, UINT format, int textX, int textY, COLORREF shadowColor,
               int shadowX, int shadowY) {
    // The fill reaches right + 1 and bottom + 1 because the panel rectangle is inclusive; kNoColor
    // leaves the background untouched.
    if (fillColor != kNoColor) {
        HPEN pen = CreatePen(PS_SOLID, 1, fillColor);
        HBRUSH brush = CreateSolidBrush(fillColor);
        HGDIOBJ previousPen = SelectObject(dc, pen);
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        Rectangle(dc, left, top, right + 1, bottom + 1);
        SelectObject(dc, previousPen);
        SelectObject(dc, previousBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    switch (style) {
        case PanelEdge::inset:
            // The inset edge uses outerWidth as the well's inset, and the etched edge ignores
            // every colour and width.
            DrawInsetPanel(dc, left, top, right, bottom, outerWidth);
            break;
        case PanelEdge::etched:
            DrawEtchedFrame(dc, left, top, right, bottom);
            break;
        case PanelEdge::doubleBevel: {
            if (outerLight != kNoColor) {
                DrawBevel(dc, left, top, right, bottom, outerLight, outerDark, outerWidth);
            }
            // The inner bevel starts outerWidth + gap pixels in, which is 8 with the default
            // style.
            int inset = outerWidth + gap;
            if (innerLight != kNoColor) {
                DrawBevel(dc, left + inset, top + inset, right - inset, bottom - inset, innerLight,
                          innerDark, innerWidth);
            }
            break;
        }
        case PanelEdge::singleBevel:
            DrawBevel(dc, left, top, right, bottom, outerLight, outerDark, outerWidth);
            break;
        default:
            break;
    }
    if (text && *text) {
        DrawShadowText(dc, text, textColor, left, top, right, bottom, format, textX, textY,
                       shadowColor, shadowX, shadowY);
    }
    if (outline) {
        FrameRectInclusive(dc, {left, top, right, bottom},
                           static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

const PanelStyle* GetDefaultPanelStyle() {
    return &kDefaultPanelStyle;
}

void DrawStyledPanel(HDC dc, const PanelStyle& style, const RECT& rect, PanelEdge panelStyle,
                     LPCSTR text, UINT format) {
    using Field = PanelStyle::Field;
    DrawPanel(dc, rect.left, rect.top, rect.right, rect.bottom, panelStyle, style[Field::outline],
              style.Color(Field::fillColor), style.Color(Field::outerLightColor),
              style.Color(Field::outerDarkColor), style.Color(Field::innerLightColor),
              style.Color(Field::innerDarkColor), style[Field::outerWidth], style[Field::gap],
              style[Field::innerWidth], text, style.Color(Field::textColor), format,
              style[Field::textOffsetX], style[Field::textOffsetY], style.Color(Field::shadowColor),
              style[Field::shadowOffsetX], style[Field::shadowOffsetY]);
}

BOOL PlayClickSound(LPCSTR fileName) {
    return sndPlaySoundA(fileName, SND_ASYNC | SND_NODEFAULT);
}
