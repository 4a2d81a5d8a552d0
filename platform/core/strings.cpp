/*
 * Case-insensitive search and replace on lower-cased copies of the text, and in-place splitting
 * and trimming of writable C strings, which shift their remaining bytes down with memmove.
 */
#include "platform/core/strings.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

}  // namespace

int ReplaceNoCase(CString& target, LPCSTR find, LPCSTR replacement, bool all) {
    if (!find || !*find)
        return 0;
    const std::string haystack = aqx::LowerCopy(target.str());
    const std::string needle = aqx::LowerCopy(find);
    const std::string_view with = replacement ? replacement : "";
    std::string result;
    std::size_t from = 0;
    int count = 0;
    // Each search resumes in the lower-case copy after the last match, so with all set, replacing
    // "a" with "aa" in "Aa" gives "aaaa" and a count of 2.
    for (std::size_t at; (at = haystack.find(needle, from)) != std::string::npos;) {
        // The lower-case copy has the same length as target, so its indices are target's.
        result.append(target.str(), from, at - from).append(with);
        from = at + needle.size();
        ++count;
        if (!all)
            break;
    }
    // Without a match, target is left untouched.
    if (count > 0) {
        result.append(target.str(), from);
        target = CString(std::move(result));
    }
    return count;
}

int FindNoCase(LPCSTR text, LPCSTR find, int start) {
    std::string haystack = aqx::LowerCopy(text ? text : "");
    if (start < 0)
        start = 0;
    // A start equal to the length is still searched, so an empty find there returns the length.
    if (static_cast<std::size_t>(start) > haystack.size())
        return -1;
    std::size_t at =
        haystack.find(aqx::LowerCopy(find ? find : ""), static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

bool SplitField(CString& head, CString& text, char separator) {
    int at = text.Find(separator);
    if (at < 0)
        return false;
    head = text.Left(at);
    text = text.Mid(at + 1);
    return true;
}

bool ExtractToken(char* buffer, std::size_t bufferSize, char* text, char delimiter) {
    char* found = std::strchr(text, delimiter);
    std::size_t length = found ? static_cast<std::size_t>(found - text) : std::strlen(text);
    if (bufferSize > 0) {
        // With bufferSize 4 and a six-byte token, three bytes and the terminator are copied.
        std::size_t copied = length < bufferSize ? length : bufferSize - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    if (!found)
        return false;
    // Moves the text after the delimiter, terminator included, to the front.
    std::memmove(text, found + 1, std::strlen(found + 1) + 1);
    return true;
}

void TrimBlanks(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && IsBlank(text[length - 1]))
        text[--length] = '\0';
    std::size_t lead = 0;
    while (lead < length && IsBlank(text[lead]))
        ++lead;
    // The trailing pass ran first, so length - lead + 1 bytes is the trimmed text plus its
    // terminator.
    if (lead > 0)
        std::memmove(text, text + lead, length - lead + 1);
}
