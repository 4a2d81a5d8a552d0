/*
 * Draws one face of the bitmap button from scratch on every call. DrawFace parses the window text
 * into fresh attributes and a style, and derives the pressed or disabled colours from that style.
 * It then has DrawFaceCaption paint the panel and caption, and DrawFaceImage paint the image over
 * them. Each bitmap, font and memory DC is created and released within the call. FitImageSize
 * decides whether an image is copied or stretched.
 */
#include "ui/button_face.h"

#include <cstdint>

#include "image/dib.h"
#include "image/load_image.h"
#include "platform/core/path.h"
#include "platform/gfx/resource.h"
#include "ui/bmp_button.h"

namespace {

constexpr COLORREF kFaceGrey = 0xC0C0C0;

// Images named with "=" would come from a skin module; nothing sets one, and LoadBitmapA
// with a null module looks among the system's bitmaps, of which there are none.
const HINSTANCE kSkinModule = nullptr;

// Dispatches on the first character and passes the whole name, prefix included, to the loaders. A
// file name whose second character is not ':' gets the program's source folder in front, so
// "a.bmp" is read from that folder while "C:\a.bmp" is used as it stands. Returns null when
// nothing loads.
HBITMAP LoadFaceBitmap(LPCSTR name) {
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    switch (name[0]) {
        case '=':
            bitmap = LoadBitmapA(kSkinModule, name);
            break;
        case '<':
            bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
            break;
        case '>':
            LoadBitmapResource256(name, bitmap, palette);
            break;
        default: {
            CString path;
            if (name[1] != ':')
                GetSourceFolder(path);
            LoadImageByName(path + name, bitmap, palette);
            break;
        }
    }
    // The faces are drawn in true colour, without the image's palette.
    if (palette)
        DeleteObject(palette);
    return bitmap;
}

// Any letter other than 'T', 'R' or 'D', the default 'S' included, gets a single bevel.
PanelEdge PanelEdgeOf(char panelStyle) {
    switch (panelStyle) {
        case 'T':
            return PanelEdge::inset;
        case 'R':
            return PanelEdge::etched;
        case 'D':
            return PanelEdge::doubleBevel;
        default:
            return PanelEdge::singleBevel;
    }
}

}  // namespace

int DrawFace(CBmpBtn& button, int face, const DRAWITEMSTRUCT& item) {
    ButtonAttributes attributes;
    FaceStyle style;
    ParseButtonText(button, attributes, style);
    const RECT& edge = item.rcItem;
    // Without an outline the bevel starts at the control's very edge.
    RECT rect = style[PanelStyle::outline]
                    ? RECT{edge.left, edge.top, edge.right - 1, edge.bottom - 1}
                    : RECT{edge.left - 1, edge.top - 1, edge.right, edge.bottom};
    // The outer width of the unmodified style serves as both the image margin and the return
    // value, so the pressed and disabled copies below never affect it.
    int margin = style[PanelStyle::outerWidth];
    HDC dc = item.hDC;
    // The face's own image, or the up image when it has none.
    auto drawImage = [&](const CString& name) {
        const CString& chosen = name.IsEmpty() ? attributes.upImage : name;
        if (!chosen.IsEmpty())
            DrawFaceImage(dc, chosen, rect, attributes, margin);
    };

    switch (face) {
        case kFaceDown: {
            // Sinks the face: the outer bevel's light edges take the dark colour and its dark
            // edges the fill colour. The top-left then looks shaded and the bottom-right merges
            // into the fill.
            FaceStyle pressed = style;
            pressed[PanelStyle::outerLightColor] = style[PanelStyle::outerDarkColor];
            pressed[PanelStyle::outerDarkColor] = style[PanelStyle::fillColor];
            // Check boxes and radio buttons keep their caption in place.
            if (attributes.type != 'R' && attributes.type != 'C') {
                // Push and auto-repeat captions shift one pixel right and down while pressed.
                ++pressed[PanelStyle::textOffsetX];
                ++pressed[PanelStyle::textOffsetY];
            }
            DrawFaceCaption(dc, attributes, pressed, rect);
            drawImage(attributes.downImage);
            break;
        }
        case kFaceUp:
            DrawFaceCaption(dc, attributes, style, rect);
            drawImage(attributes.upImage);
            break;
        case kFaceDisabled: {
            // Type 'I' keeps its fill and text and only swaps the outer bevel's light and dark
            // colours. Every other type gets a grey fill and the disabled caption colour, code '8'
            // unless a 'd' item changed it.
            FaceStyle disabled = style;
            if (attributes.type == 'I') {
                disabled[PanelStyle::outerLightColor] = style[PanelStyle::outerDarkColor];
                disabled[PanelStyle::outerDarkColor] = style[PanelStyle::outerLightColor];
            } else {
                disabled[PanelStyle::fillColor] = kFaceGrey;
                disabled[PanelStyle::textColor] =
                    static_cast<LONG>(ColorFromCode(style.disabledTextCode));
            }
            // A tiled button draws no disabled panel or caption, only its image.
            if (attributes.tile == '0')
                DrawFaceCaption(dc, attributes, disabled, rect);
            drawImage(attributes.disabledImage);
            break;
        }
        default:
            break;
    }
    return margin;
}

// Works on its own copy of style, so the offsets and outline changed here never reach the caller.
// The only output is face, which moves down for a group caption.
void DrawFaceCaption(HDC dc, const ButtonAttributes& attributes, FaceStyle style, RECT& face) {
    const CString& caption = attributes.caption;
    bool hasCaption = !caption.IsEmpty();
    if (!hasCaption) {
        // Outer width -1 hides the panel; a radio button without width shows its image alone.
        if (style[PanelStyle::outerWidth] == -1)
            return;
        if (style[PanelStyle::outerWidth] == 0 && attributes.type == 'R')
            return;
    }
    // An edge with no width, or an etched edge, is drawn without the black outline.
    if (style[PanelStyle::outerWidth] == 0 || attributes.panelStyle == 'R')
        style[PanelStyle::outline] = 0;

    // The font goes in before the caption is measured, so that a multi-line caption is
    // centred by the height it will be drawn with.
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    CString specification = attributes.font;
    if (!specification.IsEmpty())
        previousFont = CreateFaceFont(dc, font, specification);

    UINT format = DT_CENTER;
    if (hasCaption) {
        // Left and right placement also move the text four pixels in from that side.
        if (attributes.captionPlacement == 'L') {
            format = DT_LEFT;
            style[PanelStyle::textOffsetX] += 4;
        } else if (attributes.captionPlacement == 'R') {
            format = DT_RIGHT;
            style[PanelStyle::textOffsetX] -= 4;
        }
        if (caption.Find('\n') < 0) {
            format |= DT_VCENTER | DT_SINGLELINE;
        } else {
            // A multi-line caption cannot use DT_VCENTER, so it is measured and lowered by half
            // the spare height. A face from 0 to 40 with text 16 high raises textOffsetY by 12.
            RECT measured = face;
            int height = DrawTextA(dc, caption, -1, &measured, format | DT_CALCRECT);
            style[PanelStyle::textOffsetY] += (face.bottom - height - face.top) / 2;
        }
    }

    PanelEdge panel = PanelEdgeOf(attributes.panelStyle);
    if (attributes.captionPlacement == 'G') {
        // The caption sits on the panel's top edge, on a patch of the fill colour.
        constexpr UINT kGroupFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        // The caption is measured from a rectangle starting at x 10. Its top half-height is filled
        // with the fill colour across the face, and the panel starts at that half height. The
        // caption is then drawn on the measured rectangle with no bevel or outline, so only its
        // fill and text cover the panel's top edge. Left and right placement do not apply here.
        RECT measured{10, 0, 100, 50};
        DrawTextA(dc, caption, -1, &measured, DT_CALCRECT);
        FillColorRect(dc, {0, 0, face.right + 1, measured.bottom / 2},
                      style.Color(PanelStyle::fillColor));
        face.top = measured.bottom / 2;
        DrawStyledPanel(dc, style, face, panel, "", kGroupFormat);
        style[PanelStyle::outerWidth] = 0;
        style[PanelStyle::outline] = 0;
        DrawStyledPanel(dc, style, measured, PanelEdge::singleBevel, caption, kGroupFormat);
    } else {
        DrawStyledPanel(dc, style, face, panel, caption, format);
    }

    // Only a font that was created is undone. The previous font goes back first, so the new one is
    // no longer selected when it is deleted.
    if (font) {
        SelectObject(dc, previousFont);
        DeleteObject(font);
    }
}

void DrawFaceImage(HDC dc, LPCSTR name, const RECT& face, const ButtonAttributes& attributes,
                   int margin) {
    HBITMAP bitmap = LoadFaceBitmap(name);
    if (!bitmap)
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) {
        DeleteObject(bitmap);
        return;
    }
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    BITMAP natural{};
    GetObject(bitmap, sizeof natural, &natural);
    int faceWidth = face.right - face.left;
    int faceHeight = face.bottom - face.top;

    // Tiling fills the whole face with a pattern brush made from the image, ignoring placement and
    // margin.
    if (attributes.tile == '1') {
        HBRUSH pattern = CreatePatternBrush(bitmap);
        HGDIOBJ previousBrush = SelectObject(dc, pattern);
        PatBlt(dc, face.left, face.top, faceWidth, faceHeight, PATCOPY);
        SelectObject(dc, previousBrush);
        DeleteObject(pattern);
    } else {
        LONG width = natural.bmWidth;
        LONG height = natural.bmHeight;
        // The space is the face less the margin and one more pixel on each side. A 100 by 40 face
        // with margin 2 leaves 94 by 34, so a 50 by 50 image becomes 34 by 34, centred at x left +
        // 33.
        BOOL fits =
            FitImageSize(width, height, faceWidth - 2 * margin - 2, faceHeight - 2 * margin - 2);
        int y = face.top + (faceHeight - height) / 2;
        int x = face.left + (faceWidth - width) / 2;
        // Right and left placement keep the vertical centring and sit six pixels inside the
        // margin.
        if (attributes.imagePlacement == 'R')
            x = face.right - margin - width - 6;
        if (attributes.imagePlacement == 'L')
            x = face.left + margin + 6;
        // A face too small for any image leaves it out rather than drawing it mirrored.
        if (width > 0 && height > 0) {
            if (fits) {
                // An image that fits is copied at its natural size; a shrunk one is stretched from
                // its full natural size.
                BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
            } else {
                StretchBlt(dc, x, y, width, height, memory, 0, 0, natural.bmWidth, natural.bmHeight,
                           SRCCOPY);
            }
        }
        // A bare radio image: the face around it is plain grey.
        if (margin == 0 && attributes.type == 'R' && attributes.caption.IsEmpty())
            FillAroundRect(dc, face, {x, y, x + natural.bmWidth, y + natural.bmHeight}, kFaceGrey);
    }

    SelectObject(memory, previousBitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// An image is kept as it is when it is no wider than the space and strictly less tall. Otherwise
// it is scaled to the full available width, or to the full available height when the scaled height
// would not fit. Products go through 64 bits so they cannot overflow before the division. For
// example, 200 by 100 into 94 by 34 gives height 47, too tall, so the result is 68 by 34.
BOOL FitImageSize(LONG& width, LONG& height, LONG availableWidth, LONG availableHeight) {
    if (width <= availableWidth && height < availableHeight)
        return TRUE;
    // An empty image has nothing to scale, and nothing to divide by.
    if (width <= 0 || height <= 0)
        return TRUE;
    auto scaled = [](LONG value, LONG numerator, LONG denominator) {
        return static_cast<LONG>(static_cast<std::int64_t>(value) * numerator / denominator);
    };
    LONG scaledHeight = scaled(height, availableWidth, width);
    if (scaledHeight <= availableHeight) {
        width = availableWidth;
        height = scaledHeight;
    } else {
        width = scaled(width, availableHeight, height);
        height = availableHeight;
    }
    return FALSE;
}

// Full-height strips left and right of inner come first, then the pieces above and below inner
// between them.
void FillAroundRect(HDC dc, const RECT& outer, const RECT& inner, COLORREF color) {
    FillColorRect(dc, {outer.left, outer.top, inner.left, outer.bottom}, color);
    FillColorRect(dc, {inner.right, outer.top, outer.right, outer.bottom}, color);
    FillColorRect(dc, {inner.left, outer.top, inner.right, inner.top}, color);
    FillColorRect(dc, {inner.left, inner.bottom, inner.right, outer.bottom}, color);
}
