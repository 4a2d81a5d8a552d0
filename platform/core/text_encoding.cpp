/*
 * Turns 8-bit text into code points and back. DecodeUtf8 checks and decodes strict UTF-8, and
 * DecodeText falls back to reading every byte as Windows-1252 as soon as that check fails
 * anywhere. TextToUtf8 feeds DecodeText's result through AppendUtf8. The fallback is all or
 * nothing, so one bad sequence makes the whole text Windows-1252.
 */
#include "platform/core/text_encoding.h"

namespace aqx {
namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F; the other bytes are Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    // The least value each sequence length may carry; a smaller one is an overlong form. For C0
    // 80, extra is 1 and the code 0 is below 0x80, so the text is rejected.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes of the form 10xxxxxx or 11111xxx fall through to 4, which no sequence has, so
        // they are rejected below.
        std::size_t extra = lead < 0x80             ? 0
                            : (lead & 0xE0) == 0xC0 ? 1
                            : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3
                                                    : 4;
        // At least extra bytes must follow the lead, so a sequence cut short by the end of the
        // text fails.
        if (extra == 4 || text.size() - i <= extra)
            return std::nullopt;
        // The lead keeps 6 - extra payload bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29
        // gives U+00E9.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    return DecodeUtf8(text).has_value();
}

std::u32string DecodeText(std::string_view text) {
    if (auto decoded = DecodeUtf8(text))
        return *decoded;
    std::u32string out;
    for (char byte : text) {
        auto value = static_cast<unsigned char>(byte);
        out.push_back(value >= 0x80 && value < 0xA0 ? kWindows1252High[value - 0x80] : value);
    }
    return out;
}

// Writes the shortest form for the code's range, so U+00E9 becomes 0xC3 then 0xA9. Codes are taken
// as given, without the checks DecodeUtf8 makes.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string TextToUtf8(std::string_view text) {
    std::string out;
    for (char32_t code : DecodeText(text))
        AppendUtf8(out, code);
    return out;
}

}  // namespace aqx
