#include "platform/core/printable.h"

#include <cstddef>
#include <cstdint>

namespace aqx {
namespace {

bool IsContinuation(std::uint8_t byte, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
    return byte >= low && byte <= high;
}

// How many bytes from at form one character that may be shown as it is; 0 when the byte at
// at must be escaped. The ranges are those of well-formed UTF-8 (Unicode's table 3-7): no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t ShowableLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<std::uint8_t>(text[at + k]) : std::uint8_t{0};
    };
    std::uint8_t lead = byte(0);
    if (lead < 0x20 || lead == 0x7F)
        return 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        // U+0080 to U+009F are the C1 controls: CSI (U+009B) acts as ESC [ on many terminals.
        std::uint8_t low = lead == 0xC2 ? 0xA0 : 0x80;
        return IsContinuation(byte(1), low) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return IsContinuation(byte(1), low, high) && IsContinuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return IsContinuation(byte(1), low, high) && IsContinuation(byte(2)) &&
                       IsContinuation(byte(3))
                   ? 4
                   : 0;
    }
    return 0;
}

void AppendEscape(std::string& out, std::uint8_t byte) {
    static const char kHex[] = "0123456789abcdef";
    switch (byte) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
    }
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = ShowableLength(text, at);
        if (length == 0) {
            AppendEscape(out, static_cast<std::uint8_t>(text[at]));
            ++at;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

}  // namespace aqx
