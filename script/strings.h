// The small string operations the script parser and the post-install actions share.
// Case-insensitive comparisons fold ASCII letters only.
#pragma once

#include <cstddef>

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
