// Drawing primitives: lines, frames, filled rectangles, three kinds of three-dimensional
// edge, text with a drop shadow, and the panel that combines them under a PanelStyle.
//
// Every function takes the device context first, puts back whatever it selected, and
// deletes the pens and brushes it created; stock objects are never deleted. Rectangles
// called inclusive cover their right column and bottom row; FillColorRect and
// DrawShadowText take ordinary rectangles, as GDI's Rectangle and DrawText do.
#pragma once

#include <cstdint>

#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

// A colour value that stands for no colour: the element is not drawn.
inline constexpr COLORREF kNoColor = 0xFFFFFFFF;

// The fifteen values that parameterise a panel, in the order of their indices (the bitmap
// button's attributes address them by index).
struct PanelStyle {
    // Unscoped on purpose: a field is an index into value[], and the button's attributes
    // name fields by number.
    enum Field {
        fillColor,        // -1: no fill
        outerLightColor,  // -1: no outer bevel (style 2 only)
        outerDarkColor,
        innerLightColor,  // -1: no inner bevel
        innerDarkColor,
        textColor,
        textOffsetX,
        textOffsetY,
        shadowColor,
        shadowOffsetX,
        shadowOffsetY,
        outerWidth,  // rings of the outer bevel; the well's inset in style 0
        innerWidth,
        gap,      // between the outer and the inner bevel
        outline,  // non-zero: a black frame around the whole panel
        fieldCount
    };

    LONG value[fieldCount];

    LONG& operator[](int field) { return value[field]; }
    LONG operator[](int field) const { return value[field]; }
    COLORREF Color(int field) const { return static_cast<COLORREF>(value[field]); }
};

// The edge a panel is drawn with (DrawPanel's style); any other value draws none.
enum class PanelEdge : int { inset = 0, etched = 1, doubleBevel = 2, singleBevel = 3 };

void DrawLine(HDC dc, int x1, int y1, int x2, int y2);
void FrameRectInclusive(HDC dc, const RECT& rect, HBRUSH brush);
BOOL FillColorRect(HDC dc, const RECT& rect, COLORREF color);
void DrawEtchedFrame(HDC dc, int left, int top, int right, int bottom);
void DrawInsetPanel(HDC dc, int left, int top, int right, int bottom, int inset);
void DrawBevel(HDC dc, int left, int top, int right, int bottom, COLORREF light, COLORREF dark,
               int count);
void DrawShadowText(HDC dc, LPCSTR text, COLORREF textColor, int left, int top, int right,
                    int bottom, UINT format, int offsetX, int offsetY, COLORREF shadowColor,
                    int shadowX, int shadowY);
void DrawPanel(HDC dc, int left, int top, int right, int bottom, PanelEdge style, BOOL outline,
               COLORREF fillColor, COLORREF outerLight, COLORREF outerDark, COLORREF innerLight,
               COLORREF innerDark, int outerWidth, int gap, int innerWidth, LPCSTR text,
               COLORREF textColor, UINT format, int textX, int textY, COLORREF shadowColor,
               int shadowX, int shadowY);

// The shared, read-only default style: copy it and change the copy.
const PanelStyle* GetDefaultPanelStyle();
void DrawStyledPanel(HDC dc, const PanelStyle& style, const RECT& rect, PanelEdge panelStyle,
                     LPCSTR text, UINT format);

// Plays a wave file without waiting; a missing file plays nothing, not the system sound.
BOOL PlayClickSound(LPCSTR fileName);
