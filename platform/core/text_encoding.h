// 8-bit text as the system reads it: UTF-8 where it is valid UTF-8, Windows-1252
// otherwise, so scripts written on either system show the same characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace aqx {

// The code points of valid UTF-8; nullopt at the first malformed sequence (overlong
// forms, surrogates and values past U+10FFFF are malformed).
std::optional<std::u32string> DecodeUtf8(std::string_view text);
bool IsValidUtf8(std::string_view text);

// The code points of 8-bit text: UTF-8 where valid, Windows-1252 otherwise (bytes the code
// page leaves undefined become U+FFFD).
std::u32string DecodeText(std::string_view text);

void AppendUtf8(std::string& out, char32_t code);
// DecodeText, written back as UTF-8.
std::string TextToUtf8(std::string_view text);

}  // namespace aqx
