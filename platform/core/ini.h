// INI files, as the Windows profile calls read and write them.
//
// Sections and keys match without regard to case and with blanks around them ignored.
// A file name without a folder means a file in the Windows folder. Writes keep every
// other line of the file as it was (comments, blank lines, unknown text) and replace the
// file atomically: a failure leaves the old file whole. Writers take an exclusive lock on
// the file for the whole read, change and replacement, so concurrent writers (two setups
// at once) each see the other's keys.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/win32.h"

// Sets key in section to value, creating the file and the section when missing. A null key
// removes the whole section, a null value removes the key. False when the file cannot be
// written (a missing folder is not created, as on Windows).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Copies the value of key in section into buffer (cut to fit), or defaultValue when absent;
// returns the number of characters copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file);

namespace aqx {

// The text of an INI file, line by line, keeping its line ends and every line it does not
// change.
class IniDocument {
  public:
    static IniDocument Parse(std::string_view data);
    std::string Text() const;

    bool HasSection(std::string_view section) const;
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Sets key to value, or removes it when value is nullopt; a missing section is added
    // for a value. Returns whether the text changed.
    bool Set(std::string_view section, std::string_view key,
             const std::optional<std::string>& value);
    // Removes the section; at the end of the file, with the blank line before it.
    void RemoveSection(std::string_view section);
    // True when the section has no line but blank ones and comments.
    bool SectionIsEmpty(std::string_view section) const;
    // True when the file holds nothing but blank lines.
    bool IsBlank() const;

  private:
    struct Range {
        std::size_t header = 0;
        std::size_t end = 0;
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const Range& range, std::string_view key) const;

    std::vector<std::string> m_lines;  // without their line ends
    std::string m_newline = "\r\n";
    bool m_endsWithNewline = true;
};

// How an edit of an INI file went.
struct IniEdit {
    bool existed = false;  // the file was there before the edit
};

// Edits the INI file name in the open folder under an exclusive lock on the file: reads
// it (a missing file reads as empty), lets edit change the document, and writes the result
// whole (a WholeFile under tempName, or a name of its own when that is empty). edit returns false
// to leave the file as it was (a file made for the lock is then removed again). A read-only file, a
// symlink or anything but a file at name is refused. False with why on failure.
bool EditIniFile(int folder, const std::string& name, const std::string& tempName,
                 const std::function<bool(IniDocument&, const IniEdit&)>& edit, std::string& why);

}  // namespace aqx
