// Inside the GDI: a font face at one size, with its rendered glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/gdi.h"

namespace aqx::gdi {

// A glyph's coverage (0 to 255 per pixel), placed relative to the pen on the baseline.
struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
  public:
    virtual ~FontFace() = default;

    int ascent = 13;
    int descent = 3;
    int internalLeading = 0;
    int averageWidth = 7;
    int maximumWidth = 14;
    int Height() const { return ascent + descent; }

    // The glyph of a code point (the face's missing-glyph box when it has none). The
    // reference stays valid as long as the face.
    virtual const Glyph& GlyphFor(char32_t code) = 0;
};

// The face that a font description resolves to; faces are shared and kept for reuse.
std::shared_ptr<FontFace> OpenFontFace(const LOGFONTA& description);

}  // namespace aqx::gdi
