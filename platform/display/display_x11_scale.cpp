// The X11 display on a high-density screen: the scale the desktop's settings ask for, and
// the pointer shapes drawn at it.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/core/log.h"
#include "platform/display/display_x11.h"

namespace aqx::x11 {
namespace {

// A one-bit picture, one bool per pixel, row after row.
struct Bits {
    int width = 0;
    int height = 0;
    std::vector<bool> pixels;
};

// The inked pixels of one glyph of the font, drawn with its origin at origin in a picture
// of the size.
Bits DrawGlyph(::Display* display, Window root, Font font, unsigned glyph, int width, int height,
               POINT origin) {
    Bits bits{width, height, std::vector<bool>(static_cast<std::size_t>(width) * height)};
    Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 1);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XSetForeground(display, gc, 1);
    XSetFont(display, gc, font);
    char code = static_cast<char>(glyph);
    XDrawString(display, pixmap, gc, origin.x, origin.y, &code, 1);
    XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 1, XYPixmap);
    if (image) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits.pixels[static_cast<std::size_t>(y) * width + x] = XGetPixel(image, x, y) != 0;
        XDestroyImage(image);
    }
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return bits;
}

// The picture grown factor times, each pixel a square, as a bitmap on the server.
Pixmap Grown(::Display* display, Window root, const Bits& bits, int factor) {
    int width = bits.width * factor, height = bits.height * factor;
    int stride = (width + 7) / 8;
    // The bitmap file layout XCreateBitmapFromData takes: rows of bytes, lowest bit first.
    std::vector<char> data(static_cast<std::size_t>(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits.pixels[static_cast<std::size_t>(y / factor) * bits.width + x / factor])
                data[static_cast<std::size_t>(y) * stride + x / 8] |=
                    static_cast<char>(1 << (x % 8));
    return XCreateBitmapFromData(display, root, data.data(), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
}

const XCharStruct* GlyphMetrics(const XFontStruct* font, unsigned glyph) {
    if (glyph < font->min_char_or_byte2 || glyph > font->max_char_or_byte2)
        return nullptr;
    return font->per_char ? &font->per_char[glyph - font->min_char_or_byte2] : &font->max_bounds;
}

}  // namespace

double DesktopScale(::Display* display) {
    const char* resources = display ? XResourceManagerString(display) : nullptr;
    double scale = ScaleFromSettings(std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"),
                                     resources ? resources : "");
    if (scale != 1.0)
        Log(LogLevel::info, "X11: drawing at %g times the pixels of a 96-dpi screen", scale);
    return scale;
}

Cursor CreateGrownFontCursor(::Display* display, Window root, unsigned glyph, int factor) {
    // The core cursors come in one size. Grown from the same glyphs of the cursor font (a
    // shape and its mask, the next glyph), they keep the look the user knows; this needs
    // nothing beyond the core protocol, so the static build can do it too.
    if (factor <= 1)
        return 0;
    XFontStruct* font = XLoadQueryFont(display, "cursor");
    if (!font)
        return 0;
    const XCharStruct* shape = GlyphMetrics(font, glyph);
    const XCharStruct* mask = GlyphMetrics(font, glyph + 1);
    Cursor cursor = 0;
    if (shape && mask) {
        // One box around both glyphs, with their common origin (the hot spot) inside it.
        int left = std::min(shape->lbearing, mask->lbearing);
        int right = std::max(shape->rbearing, mask->rbearing);
        int ascent = std::max(shape->ascent, mask->ascent);
        int descent = std::max(shape->descent, mask->descent);
        int width = right - left, height = ascent + descent;
        if (width > 0 && height > 0) {
            POINT origin{-left, ascent};
            Bits source = DrawGlyph(display, root, font->fid, glyph, width, height, origin);
            Bits outline = DrawGlyph(display, root, font->fid, glyph + 1, width, height, origin);
            Pixmap sourceMap = Grown(display, root, source, factor);
            Pixmap maskMap = Grown(display, root, outline, factor);
            // Black on white, as XCreateFontCursor makes them.
            XColor black{}, white{};
            white.red = white.green = white.blue = 0xFFFF;
            // The server refuses a hot spot outside the picture.
            int hotX = std::clamp(origin.x * factor, 0, width * factor - 1);
            int hotY = std::clamp(origin.y * factor, 0, height * factor - 1);
            cursor = XCreatePixmapCursor(display, sourceMap, maskMap, &black, &white,
                                         static_cast<unsigned>(hotX), static_cast<unsigned>(hotY));
            XFreePixmap(display, sourceMap);
            XFreePixmap(display, maskMap);
        }
    }
    XFreeFont(display, font);
    if (!cursor)
        Log(LogLevel::warning, "X11: no cursor %u at %d times its size; using the usual one", glyph,
            factor);
    return cursor;
}

}  // namespace aqx::x11
