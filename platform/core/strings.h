// The small string operations shared across the program: the script parser's and the
// post-install actions' (on CString and C strings), and the trimming of lines of text files
// and command lines. Case-insensitive comparisons fold ASCII letters only.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/core/cstring.h"

// Replaces in target the first occurrence of find (or every one, when all is true),
// compared without regard to case; the replacement is never searched again. Returns the
// number of replacements; an empty find replaces nothing.
int ReplaceNoCase(CString& target, LPCSTR find, LPCSTR replacement, bool all);

// Index of the first occurrence of find in text at or after start, without regard to case;
// -1 if there is none.
int FindNoCase(LPCSTR text, LPCSTR find, int start = 0);

// If text holds separator: head gets the part before its first occurrence, text keeps the
// part after it, and the result is true. Otherwise neither changes and the result is false.
bool SplitField(CString& head, CString& text, char separator);

// Copies into buffer (bufferSize bytes, terminator included) the characters of text before
// the first delimiter and removes them and the delimiter from text: true. Without the
// delimiter buffer gets the whole text, text stays, and the result is false. A token longer
// than the buffer holds is cut to fit; callers that must not lose text check its length first.
bool ExtractToken(char* buffer, std::size_t bufferSize, char* text, char delimiter);

// Removes trailing, then leading spaces and tabs of text in place.
void TrimBlanks(char* text);

namespace aqx {

// Spaces and tabs: what Windows text formats and command lines take for blanks.
inline constexpr std::string_view kBlanks = " \t";

inline std::string_view TrimStart(std::string_view text, std::string_view blanks = kBlanks) {
    std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

inline std::string_view TrimEnd(std::string_view text, std::string_view blanks = kBlanks) {
    std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

inline std::string_view Trim(std::string_view text, std::string_view blanks = kBlanks) {
    return TrimEnd(TrimStart(text, blanks), blanks);
}

// One line of a text file without the blanks around it, nor the carriage return of a
// Windows line end.
inline std::string_view TrimLine(std::string_view text) {
    return TrimEnd(TrimStart(text), " \t\r");
}

}  // namespace aqx
