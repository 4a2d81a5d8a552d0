// Fonts: faces chosen by fontconfig and rendered anti-aliased by FreeType.
//
// Sizes follow the Windows rules: a positive height is the cell height, which the face's
// Windows ascent and descent (from its OS/2 table) fill exactly; a negative height is the
// em size. Advances are whole pixels, as GDI lays text out without kerning.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <tuple>

#include "platform/core/log.h"
#include "platform/gfx/embedded_face.h"
#include "platform/gfx/gdi_font.h"
#include "platform/gfx/gdi_objects.h"

namespace aqx::gdi {

namespace {

// Cell height used when lfHeight is 0; SetHeight swaps it in before choosing a branch, so it takes
// the positive, cell-height path.
constexpr int kDefaultCellHeight = 16;

// Windows interface faces that no Linux system carries.
const char* const kInterfaceFaces[] = {"MS Sans Serif",
                                       "MS Shell Dlg",
                                       "MS Shell Dlg 2",
                                       "System",
                                       "Helv",
                                       "Microsoft Sans Serif",
                                       ""};

// One fontconfig match: the font file, the face's index inside that file (a collection holds
// several), and whether fontconfig asks for synthetic bold because the matched face lacks the
// requested weight.
struct FontFileChoice {
    std::string path;
    int index = 0;
    bool embolden = false;
};

// Started once, on first call, by a function-local static. A failed start is kept as null and not
// retried, so every later LoadFace returns an EmptyFace.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            aqx::Log(aqx::LogLevel::warning, "FreeType could not be started; text is not drawn");
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

// The interface faces ask for Liberation Sans, whose widths are Arial's and so close to
// the dialog fonts that templates are laid out for; fontconfig falls back to the default
// sans face when it is not installed.
std::string FamilyFor(const char* faceName) {
    // Case-insensitive comparison, so "ms sans serif" maps as well; any name not in the list goes
    // to fontconfig unchanged.
    for (const char* face : kInterfaceFaces) {
        if (strcasecmp(face, faceName) == 0)
            return "Liberation Sans";
    }
    return faceName;
}

// Results are cached per name, weight and italic, failures included as nullopt, so a missing face
// is matched and logged only once per key. The map is allocated and never freed, so it outlives
// static destructors.
std::optional<FontFileChoice> ChooseFontFile(const std::string& faceName, int weight, bool italic) {
    using Key = std::tuple<std::string, int, bool>;
    static auto* chosen = new std::map<Key, std::optional<FontFileChoice>>;
    Key key{faceName, weight, italic};
    if (auto found = chosen->find(key); found != chosen->end())
        return found->second;

    std::optional<FontFileChoice> choice;
    if (FcPattern* pattern = FcPatternCreate()) {
        std::string family = FamilyFor(faceName.c_str());
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Weight 0 (don't care) and negative weights ask for FW_NORMAL, and anything above 1000 is
        // clamped to 1000, so 700 passes through as 700 but 1200 becomes 1000.
        int openTypeWeight = weight <= 0 ? FW_NORMAL : std::min(weight, 1000);
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(openTypeWeight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Only scalable faces are accepted, because SetHeight sizes the face to an arbitrary pixel
        // size.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // The configuration's substitutions and the defaults are applied before matching, as
        // FcFontMatch expects a fully substituted pattern.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            FcBool embolden = FcFalse;
            // The file string belongs to match, so it is copied into the std::string here, before
            // FcPatternDestroy frees it.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                // A match without an index or embolden entry keeps index 0 and no synthetic bold.
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
                choice =
                    FontFileChoice{reinterpret_cast<const char*>(file), index, embolden == FcTrue};
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    if (!choice)
        aqx::Log(aqx::LogLevel::warning, "no installed font for '%s'", faceName.c_str());
    (*chosen)[key] = choice;
    return choice;
}

// A face that draws nothing: what a font becomes when no font file can be opened.
class EmptyFace : public FontFace {
  public:
    // Always the default Glyph: zero advance and no coverage, so text laid out with it takes no
    // width.
    const Glyph& GlyphFor(char32_t) override { return m_glyph; }

  private:
    Glyph m_glyph;
};

// Owns an FT_Face and frees it in the destructor; copying is deleted so the face is freed exactly
// once. Rendered glyphs are cached per code point for the life of the face.
class FreeTypeFace : public FontFace {
  public:
    FreeTypeFace(FT_Face face, bool embolden) : m_face(face), m_embolden(embolden) {}
    ~FreeTypeFace() override { FT_Done_Face(m_face); }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // Sizes the face for a Windows height; false when FreeType refuses.
    bool SetHeight(LONG height) {
        // A face reporting 0 units per em is treated as having 2048, so the divisions below never
        // divide by zero.
        double units = m_face->units_per_EM ? m_face->units_per_EM : 2048;
        double winAscent = m_face->ascender;
        double winDescent = -m_face->descender;
        double averageUnits = 0;
        // The OS/2 Windows ascent and descent are preferred; without the table, or when both are
        // 0, FreeType's ascender and descender are used instead.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                winAscent = os2->usWinAscent;
                winDescent = os2->usWinDescent;
            }
            averageUnits = os2->xAvgCharWidth;
        }
        if (winAscent + winDescent <= 0)
            return false;
        if (height == 0)
            height = kDefaultCellHeight;
        // Worked example: height 16 on a 2048-unit face with ascent 1854 and descent 434 gives em
        // = 16 × 2048 / 2288 ≈ 14.32. A height of -11 gives em = 11 directly.
        double em =
            height < 0 ? -static_cast<double>(height) : height * units / (winAscent + winDescent);
        em = std::clamp(em, 1.0, 2048.0);
        // The size is in 26.6 fixed point. At 72 dpi one point is one pixel, so 14.32 px becomes
        // 917.
        auto size = static_cast<FT_F26Dot6>(std::lround(em * 64));
        if (FT_Set_Char_Size(m_face, 0, size, 72, 72) != 0)
            return false;
        // Continuing the example: ascent = round(1854 × 14.32 / 2048) = 13. For height 16, descent
        // is 16 − 13 = 3, so the cell is exactly 16. For -11 it is round(434 × 11 / 2048) = 2.
        ascent = static_cast<int>(std::lround(winAscent * em / units));
        descent = height > 0 ? static_cast<int>(height) - ascent
                             : static_cast<int>(std::lround(winDescent * em / units));
        // Internal leading is the cell minus the rounded em: 16 − 14 = 2 in the example, and never
        // below 0.
        internalLeading = std::max(0, Height() - static_cast<int>(std::lround(em)));
        averageWidth = averageUnits > 0 ? static_cast<int>(std::lround(averageUnits * em / units))
                                        : GlyphFor(U'x').advance;
        maximumWidth = static_cast<int>(std::lround(m_face->max_advance_width * em / units));
        return true;
    }

    // Each code point is rendered once. References into the unordered_map survive later
    // insertions, which keeps the header's promise that a glyph lives as long as the face.
    const Glyph& GlyphFor(char32_t code) override {
        auto found = m_glyphs.find(code);
        if (found != m_glyphs.end())
            return found->second;
        return m_glyphs.emplace(code, Render(code)).first->second;
    }

  private:
    Glyph Render(char32_t code) {
        Glyph glyph;
        // A code point the face lacks gets glyph index 0, the face's missing-glyph box.
        FT_UInt index = FT_Get_Char_Index(m_face, code);
        // Light hinting is used. A load failure yields an empty glyph with zero advance.
        if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
            return glyph;
        FT_GlyphSlot slot = m_face->glyph;
        // Emboldening comes before the advance is read, so the advance includes the widening.
        if (m_embolden)
            FT_GlyphSlot_Embolden(slot);
        // The 26.6 advance is rounded to whole pixels: 448 (7.0) gives 7, 470 (about 7.34) gives
        // 7, 480 (7.5) gives 8.
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // A failed render keeps the advance, so the glyph still moves the pen but draws nothing.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
        for (int y = 0; y < glyph.height; ++y) {
            const unsigned char* row =
                bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                // Monochrome bitmaps pack 8 pixels per byte, most significant bit first. For x =
                // 10 that is byte 1, bit 5, widened to 0 or 255.
                std::uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                         ? (((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0)
                                         : row[x];
                glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] = value;
            }
        }
        return glyph;
    }

    FT_Face m_face;
    bool m_embolden;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

// The face built into the program, for a system without fonts; emboldened for a bold font.
FT_Face OpenEmbeddedFace(FT_Library library) {
    // The fallback notice is logged once per process, whatever number of fonts fall back.
    static bool told = false;
    if (!told) {
        aqx::Log(aqx::LogLevel::info,
                 "no installed font can be used: text is drawn with the "
                 "face built into the program");
        told = true;
    }
    std::span<const unsigned char> data = aqx::EmbeddedFace();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0)
        return nullptr;
    return face;
}

// A font is taken from the fontconfig choice, then the embedded face, then an EmptyFace. A face
// that cannot be sized also becomes an EmptyFace, and the opened FT_Face is freed by the discarded
// FreeTypeFace.
std::shared_ptr<FontFace> LoadFace(const LOGFONTA& description) {
    // The face name is read up to LF_FACESIZE bytes, even if no terminator is found.
    std::string faceName(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE));
    // Weights of 600 (semibold) and above count as bold.
    bool bold = description.lfWeight >= 600;
    auto choice = ChooseFontFile(faceName, description.lfWeight, description.lfItalic != 0);
    FT_Library library = Library();
    if (!library)
        return std::make_shared<EmptyFace>();
    FT_Face face = nullptr;
    // Synthetic bold is applied only when fontconfig requests it and the weight is bold.
    bool embolden = choice && choice->embolden && bold;
    if (choice && FT_New_Face(library, choice->path.c_str(), choice->index, &face) != 0) {
        aqx::Log(aqx::LogLevel::warning, "FreeType cannot open '%s'", choice->path.c_str());
        face = nullptr;
    }
    if (!face) {
        face = OpenEmbeddedFace(library);
        // The embedded face is a single face, so any bold request is met by emboldening it.
        embolden = bold;
    }
    if (!face)
        return std::make_shared<EmptyFace>();
    auto made = std::make_shared<FreeTypeFace>(face, embolden);
    if (!made->SetHeight(description.lfHeight)) {
        aqx::Log(aqx::LogLevel::warning, "FreeType cannot size '%s'",
                 choice ? choice->path.c_str() : "the built-in face");
        return std::make_shared<EmptyFace>();
    }
    return made;
}

}  // namespace

// Faces are shared among fonts with the same name, height, weight and italic flag. Other LOGFONTA
// fields are not in the key, so fonts differing only in underline or width share a face. Failed
// loads are cached too, as EmptyFace.
std::shared_ptr<FontFace> OpenFontFace(const LOGFONTA& description) {
    using Key = std::tuple<std::string, LONG, LONG, BYTE>;
    static auto* faces = new std::map<Key, std::shared_ptr<FontFace>>;
    Key key{std::string(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE)),
            description.lfHeight, description.lfWeight, description.lfItalic};
    // operator[] inserts a null entry on first sight, and LoadFace fills it in place.
    auto& face = (*faces)[key];
    if (!face)
        face = LoadFace(description);
    return face;
}

// The face is resolved lazily on first drawing or measuring and then kept by the Font.
FontFace* FaceOf(Font& font) {
    if (!font.face)
        font.face = OpenFontFace(font.description);
    return font.face.get();
}

}  // namespace aqx::gdi

using namespace aqx::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* description) {
    if (!description)
        return nullptr;
    auto font = std::make_unique<Font>();
    font->description = *description;
    // The last byte is forced to 0, so the face name is always terminated whatever the caller
    // passed.
    font->description.lfFaceName[LF_FACESIZE - 1] = '\0';
    return AddObject<HFONT>(std::move(font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA description{};
    description.lfHeight = height;
    description.lfWidth = width;
    description.lfEscapement = escapement;
    description.lfOrientation = orientation;
    description.lfWeight = weight;
    // Italic, underline and strike-out are normalised to 0 or 1, so any nonzero DWORD means on.
    description.lfItalic = italic ? 1 : 0;
    description.lfUnderline = underline ? 1 : 0;
    description.lfStrikeOut = strikeOut ? 1 : 0;
    description.lfCharSet = static_cast<BYTE>(charSet);
    description.lfOutPrecision = static_cast<BYTE>(outPrecision);
    description.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    description.lfQuality = static_cast<BYTE>(quality);
    description.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // At most LF_FACESIZE − 1 bytes are copied into the zeroed description, so the name stays
    // terminated. A null name leaves it empty.
    if (faceName)
        std::strncpy(description.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&description);
}

namespace aqx {

// Uses the same cached choice as font creation. Returns an empty string when no installed file
// matches.
std::string ResolveFontFile(const std::string& faceName, int weight, bool italic) {
    auto choice = gdi::ChooseFontFile(faceName, weight, italic);
    return choice ? choice->path : std::string();
}

}  // namespace aqx

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, and GCC through __SANITIZE_ADDRESS__, so
// both are checked.
#define AQX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AQX_ADDRESS_SANITIZER 1
#endif

#ifdef AQX_ADDRESS_SANITIZER
// Fontconfig 2.14 loses a few hundred bytes while it parses its configuration files; the
// leak checker of sanitizer builds is told so, and nothing else is hidden from it.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads one suppression per line, in the form kind:pattern.
    return "leak:libfontconfig.so\n";
}
#endif
