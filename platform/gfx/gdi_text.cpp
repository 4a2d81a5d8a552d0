// Text: measuring, TextOutA and DrawTextA.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/core/text_encoding.h"
#include "platform/gfx/gdi_font.h"
#include "platform/gfx/gdi_objects.h"

using namespace aqx::gdi;

namespace {

// One line of laid-out text: its code points and the one that a "&" prefix underlines.
struct Line {
    std::u32string text;
    // -1 means no character is underlined.
    int underlined = -1;
};

// "&&" yields one literal "&", "&x" keeps x and records its index, and a lone trailing "&" is
// dropped. For example "Save &As" gives "Save As" with underlined 5. With several prefixes, the
// last one wins.
Line TakePrefixes(std::u32string_view text, bool prefixes) {
    Line line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == U'&') {
            if (++i >= text.size())
                break;
            if (text[i] != U'&')
                line.underlined = static_cast<int>(line.text.size());
        }
        line.text.push_back(text[i]);
    }
    return line;
}

std::vector<Line> SplitLines(const std::u32string& text, UINT format) {
    // Prefix handling is on unless DT_NOPREFIX is set.
    bool prefixes = !(format & DT_NOPREFIX);
    std::vector<Line> lines;
    // A single line drops every CR and LF, so "a\nb" becomes "ab".
    if (format & DT_SINGLELINE) {
        std::u32string single;
        for (char32_t code : text) {
            if (code != U'\r' && code != U'\n')
                single.push_back(code);
        }
        lines.push_back(TakePrefixes(single, prefixes));
        return lines;
    }
    std::size_t start = 0;
    // Running i up to text.size() flushes the last line even without a terminator. A trailing
    // break yields an empty final line, so "a\n" gives two lines, and a CR LF pair counts as one
    // break.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != U'\r' && text[i] != U'\n')
            continue;
        lines.push_back(TakePrefixes(std::u32string_view(text).substr(start, i - start), prefixes));
        if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// The sum of glyph advances, with no kerning; a line's height comes from the face instead.
int LineWidth(FontFace& face, const std::u32string& text) {
    int width = 0;
    for (char32_t code : text)
        width += face.GlyphFor(code).advance;
    return width;
}

// DT_WORDBREAK: breaks a line at spaces so that each piece fits width; a word longer than
// width stays whole on a line of its own, as Windows leaves it.
void WrapLine(FontFace& face, const Line& line, int width, std::vector<Line>& out) {
    const std::u32string& text = line.text;
    if (text.empty()) {
        out.push_back(line);
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start, lastSpace = std::u32string::npos;
        int used = 0;
        // Adds glyphs until one would pass width. The first glyph is always taken (end > start),
        // so even a width of 0 moves forward one glyph per piece.
        while (end < text.size()) {
            used += face.GlyphFor(text[end]).advance;
            if (used > width && end > start)
                break;
            if (text[end] == U' ')
                lastSpace = end;
            ++end;
        }
        std::size_t pieceEnd = end, next = end;
        // Only when the text ran past width: it breaks at the last space seen after start. With
        // none, the word runs on to the next space or the end. For "hello world" with room for
        // "hello wo", the piece is "hello" and "world" follows.
        if (end < text.size()) {
            if (lastSpace != std::u32string::npos && lastSpace > start) {
                pieceEnd = lastSpace;
                next = lastSpace + 1;
            } else {
                std::size_t space = text.find(U' ', end);
                pieceEnd = space == std::u32string::npos ? text.size() : space;
                next = space == std::u32string::npos ? text.size() : space + 1;
            }
        }
        // The underline index is moved into the piece's own positions, or left at -1 when it falls
        // outside the piece.
        Line piece{text.substr(start, pieceEnd - start), -1};
        if (line.underlined >= static_cast<int>(start) &&
            line.underlined < static_cast<int>(pieceEnd))
            piece.underlined = line.underlined - static_cast<int>(start);
        out.push_back(std::move(piece));
        start = next;
        // Spaces at the start of the next piece are skipped.
        while (start < text.size() && text[start] == U' ')
            ++start;
    }
}

// Mixes each of the low three bytes linearly with rounding; the result's top byte is zero. Over
// 0xFF on 0x00 at coverage 128 gives (32640+127)/255 = 128. Full coverage returns over unchanged.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, std::uint8_t coverage) {
    if (coverage == 255)
        return over;
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t a = (under >> shift) & 0xFF;
        std::uint32_t b = (over >> shift) & 0xFF;
        std::uint32_t mixed = (b * coverage + a * (255 - coverage) + 127) / 255;
        result |= mixed << shift;
    }
    return result;
}

struct TextPainter {
    const DeviceContext& dc;
    Canvas canvas;
    RECT clip;  // device coordinates, within the canvas
    FontFace& face;
    bool underlineAll;

    // Fills columns [left, right) of row y, cut to the clip rectangle.
    void FillSpan(int left, int right, int y, std::uint32_t pixel) const {
        if (y < clip.top || y >= clip.bottom)
            return;
        for (int x = std::max(left, static_cast<int>(clip.left));
             x < std::min(right, static_cast<int>(clip.right)); ++x) {
            canvas.At(x, y) = pixel;
        }
    }

    // Draws a line with its cell's top-left corner at (x, top).
    void Draw(const Line& line, int x, int top) const {
        // A DC without a surface draws nothing.
        if (!canvas.surface)
            return;
        int width = LineWidth(face, line.text);
        // An opaque background fills the text's cell, the face's height tall and the line's width
        // wide, before the glyphs go on top.
        if (dc.backgroundMode == OPAQUE) {
            std::uint32_t background = ResolveColor(dc, dc.backgroundColor);
            for (int y = top; y < top + face.Height(); ++y)
                FillSpan(x, x + width, y, background);
        }
        std::uint32_t color = ResolveColor(dc, dc.textColor);
        int baseline = top + face.ascent;
        // The underline sits one row below the baseline when the descent is at least 2, otherwise
        // on the baseline: descent 3 gives baseline+1, descent 1 gives the baseline itself.
        int underlineY = baseline + std::min(1, std::max(0, face.descent - 1));
        int pen = x;
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            const Glyph& glyph = face.GlyphFor(line.text[i]);
            // glyph.left and glyph.top are offsets from the pen position and the baseline.
            DrawGlyph(glyph, pen + glyph.left, baseline - glyph.top, color);
            // A font with lfUnderline underlines every glyph; otherwise only the "&"-marked one is
            // underlined.
            if (underlineAll || static_cast<int>(i) == line.underlined) {
                FillSpan(pen, pen + glyph.advance, underlineY, color);
            }
            pen += glyph.advance;
        }
    }

    void DrawGlyph(const Glyph& glyph, int left, int top, std::uint32_t color) const {
        // The glyph's box is cut to the clip rectangle before indexing, so canvas.At is only
        // reached for pixels inside clip. Zero coverage leaves a pixel as it is.
        int fromY = std::max(0, static_cast<int>(clip.top) - top);
        int toY = std::min(glyph.height, static_cast<int>(clip.bottom) - top);
        int fromX = std::max(0, static_cast<int>(clip.left) - left);
        int toX = std::min(glyph.width, static_cast<int>(clip.right) - left);
        for (int y = fromY; y < toY; ++y) {
            for (int x = fromX; x < toX; ++x) {
                std::uint8_t coverage =
                    glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x];
                if (!coverage)
                    continue;
                std::uint32_t& pixel = canvas.At(left + x, top + y);
                pixel = Blend(pixel, color, coverage);
            }
        }
    }
};

// Null when the DC's font handle does not name a font.
FontFace* SelectedFace(const DeviceContext& dc) {
    auto* font = Lookup<Font>(ToHandle<HFONT>(dc.font), Kind::font);
    return font ? FaceOf(*font) : nullptr;
}

bool Underlined(const DeviceContext& dc) {
    auto* font = Lookup<Font>(ToHandle<HFONT>(dc.font), Kind::font);
    return font && font->description.lfUnderline;
}

// A negative length means NUL-terminated text; null text gives an empty view.
std::string_view TextOf(LPCSTR text, int length) {
    if (!text)
        return {};
    return length < 0 ? std::string_view(text)
                      : std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

BOOL GetTextMetricsA(HDC dcHandle, TEXTMETRICA* metrics) {
    DeviceContext* dc = LookupDC(dcHandle);
    FontFace* face = dc ? SelectedFace(*dc) : nullptr;
    if (!face || !metrics)
        return FALSE;
    // SelectedFace found a face, so this lookup of the same handle finds the font.
    auto* font = Lookup<Font>(ToHandle<HFONT>(dc->font), Kind::font);
    *metrics = {};
    metrics->tmHeight = face->Height();
    metrics->tmAscent = face->ascent;
    metrics->tmDescent = face->descent;
    metrics->tmInternalLeading = face->internalLeading;
    metrics->tmAveCharWidth = face->averageWidth;
    metrics->tmMaxCharWidth = face->maximumWidth;
    // A weight of 0 in the font description is reported as FW_NORMAL.
    metrics->tmWeight = font->description.lfWeight ? font->description.lfWeight : FW_NORMAL;
    metrics->tmItalic = font->description.lfItalic;
    metrics->tmUnderlined = font->description.lfUnderline;
    metrics->tmCharSet = font->description.lfCharSet;
    return TRUE;
}

// Null text is accepted only with length 0, which measures as width 0. The height is always the
// face's full height.
BOOL GetTextExtentPoint32A(HDC dcHandle, LPCSTR text, int length, SIZE* size) {
    DeviceContext* dc = LookupDC(dcHandle);
    FontFace* face = dc ? SelectedFace(*dc) : nullptr;
    if (!face || !size || (!text && length != 0))
        return FALSE;
    size->cx = LineWidth(*face, aqx::DecodeText(TextOf(text, length)));
    size->cy = face->Height();
    return TRUE;
}

// (x, y) is the top-left corner of the text's cell, not its baseline. The text is drawn as one
// line, with no prefix handling and no line breaks, clipped only to the canvas.
BOOL TextOutA(HDC dcHandle, int x, int y, LPCSTR text, int length) {
    DeviceContext* dc = LookupDC(dcHandle);
    FontFace* face = dc ? SelectedFace(*dc) : nullptr;
    if (!face || (!text && length != 0))
        return FALSE;
    Canvas canvas = CanvasOf(*dc);
    TextPainter painter{*dc, canvas, canvas.clip, *face, Underlined(*dc)};
    painter.Draw(Line{aqx::DecodeText(TextOf(text, length)), -1}, x, y);
    return TRUE;
}

int DrawTextA(HDC dcHandle, LPCSTR text, int length, RECT* rect, UINT format) {
    DeviceContext* dc = LookupDC(dcHandle);
    FontFace* face = dc ? SelectedFace(*dc) : nullptr;
    if (!face || !rect || (!text && length != 0))
        return 0;
    std::u32string decoded = aqx::DecodeText(TextOf(text, length));
    std::vector<Line> lines;
    // Empty text gives no lines, so the height is 0 and nothing is drawn.
    if (!decoded.empty())
        lines = SplitLines(decoded, format);
    // Each line is wrapped to the rectangle's width; wrapping never applies to a single line.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        std::vector<Line> wrapped;
        for (const Line& line : lines)
            WrapLine(*face, line, rect->right - rect->left, wrapped);
        lines = std::move(wrapped);
    }
    int lineHeight = face->Height();
    int totalHeight = lineHeight * static_cast<int>(lines.size());

    // DT_CALCRECT measures without drawing. It sets right and bottom to fit the widest line and
    // all the lines, and returns the total height.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, LineWidth(*face, line.text));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + totalHeight;
        return totalHeight;
    }

    int top = rect->top;
    bool single = format & DT_SINGLELINE;
    // Vertical alignment applies only to a single line: top 0, bottom 30 and a line height of 16
    // give top = 0 + (30-16)/2 = 7.
    if (single && (format & DT_VCENTER)) {
        top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        top = rect->bottom - lineHeight;
    }
    Canvas canvas = CanvasOf(*dc);
    RECT clip = canvas.clip;
    // Drawing is clipped to the rectangle as well as the canvas unless DT_NOCLIP is given.
    if (!(format & DT_NOCLIP))
        IntersectRect(&clip, &clip, rect);
    TextPainter painter{*dc, canvas, clip, *face, Underlined(*dc)};
    int y = top;
    for (const Line& line : lines) {
        int width = LineWidth(*face, line.text);
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (rect->right - rect->left - width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - width;
        }
        painter.Draw(line, x, y);
        y += lineHeight;
    }
    // Returns the distance from the rectangle's top to the line's bottom: 7 + 16 - 0 = 23 in the
    // centred example.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top + lineHeight - rect->top;
    return totalHeight;
}
