/*
 * Implements the ASCII-only case folding helpers and CString's searching, slicing, editing and
 * formatting over its std::string, using int positions. Positions out of range are clamped,
 * ignored or answered with -1 instead of throwing. Null C strings passed to Find, Insert or
 * Replace act as empty text.
 */
#include "platform/core/cstring.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

using aqx::AsciiLower;
using aqx::AsciiUpper;

// Trimming treats space, tab, CR and LF as blanks.
bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Turns a std::string miss into the -1 that the int-based methods report.
int ToIndex(std::size_t position) {
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

}  // namespace

bool aqx::EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

std::string aqx::LowerCopy(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

int CString::Find(char ch, int start) const {
    // A start equal to the length is allowed: it finds no character, but an empty sub matches
    // there.
    if (start < 0 || start > GetLength())
        return -1;
    return ToIndex(m_text.find(ch, start));
}

int CString::Find(const char* sub, int start) const {
    if (start < 0 || start > GetLength())
        return -1;
    return ToIndex(m_text.find(sub ? sub : "", start));
}

int CString::ReverseFind(char ch) const {
    return ToIndex(m_text.rfind(ch));
}

CString CString::Left(int count) const {
    return m_text.substr(0, static_cast<std::size_t>(std::clamp(count, 0, GetLength())));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    // count is clamped to what remains after first, so Mid(3, 10) of "abcde" gives "de".
    count = std::clamp(count, 0, GetLength() - first);
    return m_text.substr(first, count);
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return m_text.substr(m_text.size() - count);
}

void CString::MakeLower() {
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), AsciiLower);
}

void CString::MakeUpper() {
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), AsciiUpper);
}

int CString::Insert(int index, const char* text) {
    m_text.insert(static_cast<std::size_t>(std::clamp(index, 0, GetLength())), text ? text : "");
    return GetLength();
}

int CString::Delete(int index, int count) {
    // An out-of-range index or a non-positive count leaves the text as it is. erase stops at the
    // end, so Delete(3, 10) of "abcde" gives "abc".
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(index, count);
    return GetLength();
}

int CString::Replace(const char* find, const char* replacement) {
    std::string_view needle = find ? find : "";
    std::string_view with = replacement ? replacement : "";
    if (needle.empty())
        return 0;
    int count = 0;
    std::string result;
    std::size_t from = 0;
    // Matches are found left to right without overlap, resuming after each one, so replacing "aa"
    // in "aaa" counts one.
    for (std::size_t at; (at = m_text.find(needle, from)) != std::string::npos;
         from = at + needle.size()) {
        result.append(m_text, from, at - from).append(with);
        ++count;
    }
    // With no match the text is left untouched.
    if (count > 0) {
        result.append(m_text, from);
        m_text = std::move(result);
    }
    return count;
}

void CString::TrimLeft() {
    m_text.erase(m_text.begin(), std::find_if_not(m_text.begin(), m_text.end(), IsBlank));
}

void CString::TrimRight() {
    m_text.erase(std::find_if_not(m_text.rbegin(), m_text.rend(), IsBlank).base(), m_text.end());
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures first with a copy, since a va_list cannot be reused after vsnprintf consumes it.
    // The buffer gets one extra byte for the terminator and is then cut back to the measured
    // length.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error leaves the string empty.
    if (needed < 0) {
        m_text.clear();
    } else {
        m_text.assign(static_cast<std::size_t>(needed) + 1, '\0');
        std::vsnprintf(m_text.data(), m_text.size(), format, args);
        m_text.resize(static_cast<std::size_t>(needed));
    }
    va_end(args);
}
