/*
 * Implements the Windows profile calls on INI text: a call maps the file name to a path, reads the
 * whole file into lines, finds the section and key by case-insensitive name, edits the line list
 * and writes every line back. IniText carries the lines together with the file's line-end style
 * and whether its last line ended, so WriteIni reproduces the lines a call did not touch.
 * FindSection gives the span of lines a section owns, and FindKey looks only inside that span. A
 * missing file reads as empty, so a first write creates it.
 */
#include "platform/ini.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// Strips spaces and tabs at both ends and a carriage return at the end, e.g. "  Key \r" gives
// "Key".
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The section a line opens, or nullopt for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // Text after the first ']' is ignored, so "[ Main ] ; note" opens the section "Main", while a
    // line with '[' but no ']' is not a header.
    std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key a line assigns, or nullopt.
std::optional<std::string_view> KeyOf(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Trim(trimmed.substr(0, equals));
}

std::string IniPath(LPCSTR file) {
    std::string_view name = file ? file : "";
    // A name holding a separator or drive colon is used as written; a bare name such as "app.ini"
    // becomes the Windows folder plus "\app.ini".
    if (name.find_first_of("\\/:") != std::string_view::npos)
        return std::string(name);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\" + std::string(name);
}

struct IniText {
    std::vector<std::string> lines;  // without their line ends
    std::string newline = "\r\n";
    bool endsWithNewline = true;
};

bool ReadIni(const std::string& host, IniText& ini) {
    FILE* stream = std::fopen(host.c_str(), "rb");
    // A file that does not exist reads as no lines and succeeds; any other open error fails the
    // call.
    if (!stream)
        return errno == ENOENT;
    std::string data;
    char chunk[8192];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
        data.append(chunk, got);
    bool failed = std::ferror(stream);
    std::fclose(stream);
    if (failed)
        return false;
    if (data.empty())
        return true;
    std::size_t firstNewline = data.find('\n');
    // The line-end style follows the first line only: a bare LF there switches the whole file to
    // LF.
    if (firstNewline != std::string::npos && (firstNewline == 0 || data[firstNewline - 1] != '\r'))
        ini.newline = "\n";
    ini.endsWithNewline = data.back() == '\n';
    std::size_t start = 0;
    // A final line end yields no empty last line: for "a\r\nb\r\n" the loop stops after "b",
    // giving lines "a" and "b".
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ini.lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

// The range [first, last) of lines that belong to the named section, header included.
struct SectionRange {
    std::size_t header = 0;
    std::size_t end = 0;
};

// Only the first header with the name counts; its span runs up to the next header of any name, so
// trailing blank lines and comments belong to it.
std::optional<SectionRange> FindSection(const IniText& ini, std::string_view section) {
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        auto name = SectionOf(ini.lines[i]);
        if (!name || !aqx::EqualsNoCase(*name, section))
            continue;
        SectionRange range{i, i + 1};
        while (range.end < ini.lines.size() && !SectionOf(ini.lines[range.end]))
            ++range.end;
        return range;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const IniText& ini, const SectionRange& range,
                                   std::string_view key) {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        auto name = KeyOf(ini.lines[i]);
        if (name && aqx::EqualsNoCase(*name, key))
            return i;
    }
    return std::nullopt;
}

bool WriteIni(const std::string& windowsPath, const IniText& ini) {
    std::string data;
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        data += ini.lines[i];
        if (i + 1 < ini.lines.size() || ini.endsWithNewline)
            data += ini.newline;
    }
    try {
        CFile file;
        if (!file.Open(windowsPath.c_str(),
                       CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose))
            return false;
        file.Write(data.data(), static_cast<UINT>(data.size()));
        file.Close();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section || !file || !*file)
        return FALSE;
    std::string path = IniPath(file);
    auto host = aqx::ToHostPath(path);
    IniText ini;
    if (!host || !ReadIni(*host, ini))
        return FALSE;

    auto range = FindSection(ini, section);
    if (!key) {
        // Removes the header and every line up to the next header; a missing section still
        // rewrites the file unchanged.
        if (range)
            ini.lines.erase(ini.lines.begin() + range->header, ini.lines.begin() + range->end);
        return WriteIni(path, ini);
    }
    // Written as "key=value" without blanks; it is used only where value is non-null.
    std::string assignment = std::string(key) + "=" + (value ? value : "");
    if (!range) {
        if (!value)
            return TRUE;
        // A blank line separates the new section from text before it unless the file already ends
        // in a blank line.
        if (!ini.lines.empty() && !Trim(ini.lines.back()).empty())
            ini.lines.emplace_back();
        ini.lines.push_back("[" + std::string(section) + "]");
        ini.lines.push_back(assignment);
        ini.endsWithNewline = true;
        return WriteIni(path, ini);
    }
    if (auto line = FindKey(ini, *range, key)) {
        if (value) {
            ini.lines[*line] = assignment;
        } else {
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*line));
        }
    } else if (value) {
        // After the section's last non-blank line, so blank lines between sections stay.
        std::size_t at = range->end;
        // Steps back over blank lines at the section's end, but never above the line right after
        // the header.
        while (at > range->header + 1 && Trim(ini.lines[at - 1]).empty())
            --at;
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), assignment);
        // When the assignment became the last line, it is given a line end; the line that was last
        // is now followed by it.
        if (at == ini.lines.size() - 1)
            ini.endsWithNewline = true;
    } else {
        return TRUE;
    }
    return WriteIni(path, ini);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file) {
    std::string result = defaultValue ? defaultValue : "";
    auto host = aqx::ToHostPath(IniPath(file));
    IniText ini;
    if (section && key && host && ReadIni(*host, ini)) {
        if (auto range = FindSection(ini, section)) {
            if (auto line = FindKey(ini, *range, key)) {
                std::string_view text = ini.lines[*line];
                // The value is everything after the first '=', trimmed, so "path = C:\a=b " gives
                // "C:\a=b".
                result = std::string(Trim(text.substr(text.find('=') + 1)));
            }
        }
    }
    if (!buffer || size == 0)
        return 0;
    // Leaves room for the terminator: with size 5 and the value "hello world", "hell" is copied
    // and 4 returned.
    std::size_t copied = std::min<std::size_t>(result.size(), size - 1);
    std::memcpy(buffer, result.data(), copied);
    buffer[copied] = '\0';
    return static_cast<DWORD>(copied);
}
