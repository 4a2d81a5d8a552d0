/*
 * Parses INI text into a vector of lines stored without their ends, remembering whether the text
 * used bare LF or CRLF and whether it ended with a line end, so Text can give back the lines it
 * did not change. Lookups go through FindSection, which spans a header up to the next header, and
 * FindKey, which scans inside that span; Get, Set, RemoveSection and SectionIsEmpty all build on
 * these two. EditIniFile opens or creates the file, locks it, checks that the name still leads to
 * the locked file, parses it, hands the document to the caller's edit and writes the result
 * through a WholeFile. The two profile functions map a Windows INI path to a host folder and name
 * and then use these pieces.
 */
#include "platform/core/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/strings.h"
#include "platform/core/whole_file.h"

namespace aqx {
namespace {

// The section a line opens, or nullopt for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    // A header needs '[' as its first non-blank character, and text after the first ']' is
    // ignored, so "[Setup] ; note" names Setup.
    line = TrimLine(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // close - 1 is the length between the brackets: for "[ Fonts ]" close is 8, so the name is "
    // Fonts " before trimming and "Fonts" after it.
    return TrimLine(line.substr(1, close - 1));
}

// The key a line assigns, or nullopt.
std::optional<std::string_view> KeyOf(std::string_view line) {
    std::string_view trimmed = TrimLine(line);
    // A line starting with ';' is a comment even when it holds '=', so it never matches a key.
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    // Only the first '=' splits the line, so a value may itself contain '='.
    std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return TrimLine(trimmed.substr(0, equals));
}

// Builds messages such as "cannot open name: " followed by the strerror text for error.
std::string Failure(const char* what, const std::string& name, int error) {
    return std::string(what) + " " + name + ": " + std::strerror(error);
}

}  // namespace

// An empty input keeps the defaults: no lines, CRLF and a final line end, so the first Set on it
// writes CRLF text.
IniDocument IniDocument::Parse(std::string_view data) {
    IniDocument ini;
    if (data.empty())
        return ini;
    // The first line end decides for the whole document: it is LF only when no CR stands before
    // it, and text with no line end at all keeps CRLF.
    std::size_t firstNewline = data.find('\n');
    if (firstNewline != std::string_view::npos &&
        (firstNewline == 0 || data[firstNewline - 1] != '\r'))
        ini.m_newline = "\n";
    // A final '\n' ends the loop without an empty last entry, because start then equals the size.
    // For "a\n" the only line is "a", and this flag puts the line end back in Text.
    ini.m_endsWithNewline = data.back() == '\n';
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string_view::npos)
            end = data.size();
        std::string line(data.substr(start, end - start));
        // A CR before each LF is dropped whatever line end the document chose, so a file that
        // mixes line ends is written back with a single kind.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ini.m_lines.push_back(std::move(line));
        start = end + 1;
    }
    return ini;
}

std::string IniDocument::Text() const {
    std::string data;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        data += m_lines[i];
        // Each line but the last gets a line end; the last one gets it only when the parsed text
        // had one, and Set turns the flag on when it appends.
        if (i + 1 < m_lines.size() || m_endsWithNewline)
            data += m_newline;
    }
    return data;
}

// The first header that matches without regard to case wins. Its range runs to the next header of
// any name, or to the end of the file, so a later section with the same name is never seen.
std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        auto name = SectionOf(m_lines[i]);
        if (!name || !EqualsNoCase(*name, section))
            continue;
        Range range{i, i + 1};
        while (range.end < m_lines.size() && !SectionOf(m_lines[range.end]))
            ++range.end;
        return range;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(const Range& range, std::string_view key) const {
    // The scan starts after the header and returns the first match, so a repeated key later in the
    // same section is neither read nor changed.
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        auto name = KeyOf(m_lines[i]);
        if (name && EqualsNoCase(*name, key))
            return i;
    }
    return std::nullopt;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section).has_value();
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    auto line = FindKey(*range, key);
    if (!line)
        return std::nullopt;
    std::string_view text = m_lines[*line];
    // The value is everything after the first '=' with TrimLine applied: "Path = C:\App " gives
    // "C:\App". Quotes and trailing text stay part of the value.
    return std::string(TrimLine(text.substr(text.find('=') + 1)));
}

bool IniDocument::Set(std::string_view section, std::string_view key,
                      const std::optional<std::string>& value) {
    // The key is written as the caller spelled it, with no blanks around '='. An existing "Key =
    // 1" set to "1" therefore counts as changed and is rewritten as "Key=1".
    std::string assignment = std::string(key) + "=" + value.value_or("");
    auto range = FindSection(section);
    if (!range) {
        if (!value)
            return false;
        // A new section goes at the end of the file, after one blank line, unless the file is
        // empty or already ends with a blank line.
        if (!m_lines.empty() && !TrimLine(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back(std::string("[").append(section).append("]"));
        m_lines.push_back(assignment);
        // The appended assignment is now the last line, so the text must end with a line end
        // again.
        m_endsWithNewline = true;
        return true;
    }
    if (auto line = FindKey(*range, key)) {
        if (!value) {
            // Removing the last key still leaves the section header in place; SectionIsEmpty lets
            // a caller test for that case.
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
            return true;
        }
        // Returning false for an identical line makes an edit that passes this result on leave the
        // file unwritten.
        if (m_lines[*line] == assignment)
            return false;
        m_lines[*line] = assignment;
        return true;
    }
    if (!value)
        return false;
    // After the section's last non-blank line, so blank lines between sections stay.
    std::size_t at = range->end;
    // Example: for the lines [A], x=1, a blank line and [B], the range is {0, 3}. at steps back
    // from 3 to 2, so the new key lands right after x=1 and the blank line stays before [B].
    while (at > range->header + 1 && TrimLine(m_lines[at - 1]).empty())
        --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), assignment);
    // The inserted key is the final line only when the section ran to the end of the file with no
    // trailing blank line; that final line then needs a line end.
    if (at == m_lines.size() - 1)
        m_endsWithNewline = true;
    return true;
}

void IniDocument::RemoveSection(std::string_view section) {
    auto range = FindSection(section);
    if (!range)
        return;
    // A section at the end goes with the blank line that Set puts before a section it adds.
    std::size_t from = range->header;
    // Only a section that reaches the end of the file takes the blank line before it, so a blank
    // line separating two remaining sections is kept. Comments inside the section are removed with
    // it.
    if (range->end == m_lines.size() && from > 0 && TrimLine(m_lines[from - 1]).empty())
        --from;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(from),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
}

bool IniDocument::SectionIsEmpty(std::string_view section) const {
    auto range = FindSection(section);
    if (!range)
        return true;
    // A missing section counts as empty. Any non-blank line that does not start with ';' makes the
    // section non-empty, even when it has no '='.
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        std::string_view line = TrimLine(m_lines[i]);
        if (!line.empty() && line.front() != ';')
            return false;
    }
    return true;
}

bool IniDocument::IsBlank() const {
    // A document with no lines also counts as blank.
    return std::all_of(m_lines.begin(), m_lines.end(),
                       [](const std::string& line) { return TrimLine(line).empty(); });
}

bool EditIniFile(int folder, const std::string& name, const std::string& tempName,
                 const std::function<bool(IniDocument&, const IniEdit&)>& edit, std::string& why) {
    // The lock is on the file itself, so each writer must check after locking that the name
    // still leads to the file it locked: the writer before it may have replaced it.
    int fd = -1;
    IniEdit state;
    struct stat locked {};
    // Each pass opens or creates the file, locks it, and then compares the locked inode with the
    // one the name now leads to. On a mismatch the pass closes the file and tries again, for at
    // most 1000 passes.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 1000) {
            why = "the file " + name + " keeps changing under its lock";
            return false;
        }
        state.existed = true;
        // O_NOFOLLOW makes a symbolic link at name fail with ELOOP, which is reported below.
        // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG check then refuses.
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            state.existed = false;
            // If another writer creates the file between the two opens, O_EXCL makes this open
            // fail with EEXIST, and the loop starts over to open that writer's file.
            fd = ::openat(folder, name.c_str(),
                          O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0) {
            why =
                errno == ELOOP ? name + " is a symbolic link" : Failure("cannot open", name, errno);
            return false;
        }
        // flock waits until any other writer that holds the lock on this file releases it.
        if (::flock(fd, LOCK_EX) != 0) {
            why = Failure("cannot lock", name, errno);
            ::close(fd);
            return false;
        }
        struct stat current {};
        // A failing fstat or fstatat also leads to another pass, which counts toward the 1000.
        if (::fstat(fd, &locked) == 0 &&
            ::fstatat(folder, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
            current.st_ino == locked.st_ino && current.st_dev == locked.st_dev)
            break;
        ::close(fd);
    }
    // Removes a file that this call created only so it could lock it. A writer waiting on that
    // lock then finds the name gone or changed, and it tries again.
    auto unmake = [&] {
        if (!state.existed)
            ::unlinkat(folder, name.c_str(), 0);
    };
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        unmake();
        ::close(fd);
        return false;
    };
    // The check uses the stat of the locked descriptor, so it is the file actually locked that
    // must be a regular file.
    if (!S_ISREG(locked.st_mode))
        return fail(name + " is not a file");
    // Windows writes no read-only file, whatever the user's rights.
    if (state.existed &&
        ((locked.st_mode & 0222) == 0 || ::faccessat(folder, name.c_str(), W_OK, 0) != 0))
        return fail(name + " is read-only");
    std::string data;
    if (!ReadAll(fd, data))
        return fail(Failure("cannot read", name, errno));
    // A file created just now reads as empty, so edit sees an empty document with state.existed
    // set to false.
    IniDocument document = IniDocument::Parse(data);
    // An edit that returns false is not a failure: the call returns true and writes nothing.
    if (!edit(document, state)) {
        unmake();
        ::close(fd);
        return true;
    }
    WholeFile out;
    // The new file takes the permission bits of the locked file. For a file created above, these
    // are 0644 with the umask applied.
    if (!out.Begin(folder, name, locked.st_mode & 07777, tempName))
        return fail(Failure("cannot write", tempName.empty() ? name : tempName, errno));
    // The file keeps its mode exactly, whatever the umask says.
    ::fchmod(out.Descriptor(), locked.st_mode & 07777);
    // The lock on the old descriptor is held until the close below, after Commit has put the new
    // file in place. The next writer then finds that the name leads to another inode, so it tries
    // again with the new file.
    if (!out.Write(document.Text()) || !out.Commit())
        return fail(Failure("cannot write", name, errno));
    ::close(fd);
    return true;
}

}  // namespace aqx

namespace {

// A name containing '\', '/' or ':' is used as given. Any other name goes in the Windows folder,
// so "app.ini" becomes "C:\WINDOWS\app.ini". A null file is treated as an empty name.
std::string IniPath(LPCSTR file) {
    std::string_view name = file ? file : "";
    if (name.find_first_of("\\/:") != std::string_view::npos)
        return std::string(name);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\" + std::string(name);
}

// The host folder and file name of an INI file's Windows path.
bool SplitHostPath(LPCSTR file, std::string& folder, std::string& name) {
    auto host = aqx::ToHostPath(IniPath(file));
    if (!host)
        return false;
    // A file directly under the root, such as "/x.ini", splits into the folder "/" and the name
    // "x.ini". A host path ending in '/' leaves an empty name, and the call fails.
    std::size_t slash = host->rfind('/');
    folder = slash == 0 ? "/" : host->substr(0, slash);
    name = host->substr(slash + 1);
    return !name.empty();
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    // A null section is refused, and so is a null or empty file name.
    if (!section || !file || !*file)
        return FALSE;
    std::string folderPath, name;
    if (!SplitHostPath(file, folderPath, name))
        return FALSE;
    // The folder is opened but never created, so a missing folder makes the write fail.
    int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return FALSE;
    std::string why;
    bool written = aqx::EditIniFile(
        folder, name, "",
        [&](aqx::IniDocument& ini, const aqx::IniEdit&) {
            // A null key deletes the whole section. The edit returns false when the section is
            // absent, so nothing is written and any file created for the lock is removed.
            if (!key) {
                if (!ini.HasSection(section))
                    return false;
                ini.RemoveSection(section);
                return true;
            }
            // Set's result decides whether the file is rewritten: an unchanged value, or deleting
            // a key that is absent, writes nothing.
            return ini.Set(section, key, value ? std::optional<std::string>(value) : std::nullopt);
        },
        why);
    ::close(folder);
    // The reason in why stays inside this function; the caller sees only TRUE or FALSE, and gets
    // TRUE also when the edit wrote nothing.
    return written ? TRUE : FALSE;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file) {
    // The default stands whenever the section or key is null, the path does not map, or the file
    // cannot be opened, stat'ed or read, or is not a regular file.
    std::string result = defaultValue ? defaultValue : "";
    std::string folderPath, name;
    if (section && key && SplitHostPath(file, folderPath, name)) {
        std::string path = folderPath + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::string data;
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && aqx::ReadAll(fd, data)) {
            if (auto value = aqx::IniDocument::Parse(data).Get(section, key))
                result = *value;
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (!buffer || size == 0)
        return 0;
    // size - 1 keeps room for the terminator: a 5-byte buffer and the value "abcdefg" receive
    // "abcd", and the call returns 4.
    std::size_t copied = std::min<std::size_t>(result.size(), size - 1);
    std::memcpy(buffer, result.data(), copied);
    buffer[copied] = '\0';
    return static_cast<DWORD>(copied);
}
