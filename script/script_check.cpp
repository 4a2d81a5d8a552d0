/*
 * Checks a setup script the way the installer's loader reads it, and reports what that reader
 * would skip or misread, each finding tied to the line it comes from. CheckSetupScript first gets
 * a readable text through ScriptText, which expands a compressed script into a temporary file. A
 * Checker then reads it: ReadLines classifies each line with ParseScriptLine, warns about single
 * lines, and fills a private CSetupScript and a map of where each key was last set. CheckLists and
 * CheckDistribution judge that store as a whole, so they must run after ReadLines, and Finish
 * orders the warnings by line.
 */
#include "script/script_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "lzhuf/qx10_file.h"
#include "platform/core/file.h"
#include "platform/core/path.h"
#include "script/paths.h"
#include "script/script_line.h"
#include "script/setup_script.h"

namespace {

// A numbered list: its section, first number and last number read.
struct NumberedList {
    const char* section;
    // first and last bound the consecutive walk in CheckLists: Copy and Del start at 0, Ini and
    // Group at 1, and Group stops at 999.
    int first;
    int last;
    char separator;      // what every entry must contain
    int separatorCount;  // at least this many times
    // Text appended to the missing-separator warning; it is empty for Del, whose separatorCount of
    // 0 turns that check off.
    const char* entryForm;
};

constexpr std::array<NumberedList, 4> kLists = {{
    {"Copy", 0, 9999, '#', 1, "'source#destination'"},
    {"Del", 0, 9999, '\0', 0, ""},
    {"Ini", 1, 9999, '\t', 4, "folder, file, section, key and value separated by four TABs"},
    {"Group", 1, 999, '\t', 3, "title, command, icon file and icon index separated by three TABs"},
}};

// The non-numbered keys the installer reads in each known section. A section missing here is
// reported as unread, and Del and Ini accept only numbered keys. The map is a function-local
// static, built on first use.
const std::map<std::string_view, std::set<std::string_view>>& NamedKeys() {
    static const std::map<std::string_view, std::set<std::string_view>> keys = {
        {"General", {"Title", "Name", "License", "Destination", "CopyMode", "Run"}},
        {"Copy", {"From"}},
        {"Del", {}},
        {"Ini", {}},
        {"Group", {"Group"}},
    };
    return keys;
}

// The number a key is read as: plain decimal, no sign, no leading zero.
std::optional<int> ListNumber(std::string_view key) {
    // Nine digits at most keep number * 10 within int, since 999999999 fits. A single "0" passes,
    // but "05" is refused because GetNumberedValue formats keys with "%d" and never asks for it.
    if (key.empty() || key.size() > 9 || (key.size() > 1 && key[0] == '0'))
        return std::nullopt;
    int number = 0;
    for (char ch : key) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        number = number * 10 + (ch - '0');
    }
    return number;
}

// Catches keys that look like list numbers but fail ListNumber, such as "+3", "03" or "1 2", so
// CheckAssignment can say why they are not read.
bool LooksNumeric(std::string_view key) {
    return !key.empty() && key.find_first_not_of("+-0123456789 ") == std::string_view::npos;
}

// "[Copy] entry 3", built by appending: GCC 12 at -O3 takes "[" + std::string(...) for an
// overlapping copy (-Wrestrict).
std::string EntryLabel(std::string_view section, std::string_view key) {
    std::string label = "[";
    label.append(section).append("] entry ").append(key);
    return label;
}

// The match is exact, as the store compares section names. Null means the section holds no
// numbered list, as with General.
const NumberedList* ListOf(std::string_view section) {
    for (const auto& list : kLists)
        if (section == list.section)
            return &list;
    return nullptr;
}

// m_store receives the values as the loader would store them, separate from the process store
// behind GetSetupScript. m_lines maps each section and key to its last assignment line, so
// findings about the whole store can point back to a line.
class Checker {
  public:
    Checker(const char* scriptPath, const char* sourceFolder)
        : m_path(scriptPath), m_source(sourceFolder) {}

    bool ReadLines();
    void CheckLists();
    void CheckDistribution();
    ScriptCheckResult Finish();

  private:
    void Warn(int line, std::string message) { m_warnings.push_back({line, std::move(message)}); }
    void CheckSection(int line, const std::string& name);
    void CheckAssignment(int line, const std::string& section, const ScriptLine& parsed);
    // 0 when the key was never assigned; such a warning then sorts together with the
    // whole-distribution findings.
    int LineOf(const std::string& section, const std::string& key) const {
        auto found = m_lines.find({section, key});
        return found == m_lines.end() ? 0 : found->second;
    }
    bool Exists(const char* name) const { return FileExists((m_source + name).c_str()); }

    std::string m_path;
    std::string m_source;
    CSetupScript m_store;
    std::map<std::pair<std::string, std::string>, int> m_lines;  // last assignment of each key
    // Each unread section name is reported once, at its first header.
    std::set<std::string> m_reportedSections;
    std::vector<ScriptWarning> m_warnings;
};

// Returns false only when the file cannot be opened. The open section is tracked as
// CSetupScript::Parse tracks it, so after an empty-named header the following lines come back as
// outsideSection.
bool Checker::ReadLines() {
    CStdioFile file;
    if (!file.Open(m_path.c_str(), CFile::modeRead | CFile::typeText))
        return false;
    std::string section;
    CString line;
    int number = 0;
    while (file.ReadString(line)) {
        ++number;
        ScriptLine parsed = ParseScriptLine(line.str(), !section.empty());
        switch (parsed.kind) {
            case ScriptLine::Kind::section:
                section = parsed.name;
                CheckSection(number, section);
                break;
            case ScriptLine::Kind::assignment:
                CheckAssignment(number, section, parsed);
                m_store.SetValue(section.c_str(), parsed.name.c_str(), parsed.value.c_str());
                // The last assignment wins, as in the store. The line is recorded even for an
                // empty value, which the store treats as removing the key.
                m_lines[{section, parsed.name}] = number;
                break;
            case ScriptLine::Kind::outsideSection:
                // A name is set only when the line had an '='; plain text outside a section is
                // passed over without a warning.
                if (!parsed.name.empty())
                    Warn(number, "'" + parsed.name + "' is outside any section and is ignored");
                break;
            case ScriptLine::Kind::tooLong:
                Warn(number, "the section name or key is over " + std::to_string(kMaxScriptName) +
                                 " characters; the line is skipped");
                break;
            default:
                break;
        }
    }
    return true;
}

void Checker::CheckSection(int line, const std::string& name) {
    if (name.empty()) {
        Warn(line, "the section has no name; its lines are ignored");
        return;
    }
    // Known sections, and repeats of one already reported, produce nothing.
    if (NamedKeys().count(name) || !m_reportedSections.insert(name).second)
        return;
    std::string message = "section [" + name + "] is not read by the installer";
    // The hint is added only for a mismatch of case alone, such as [general] against [General].
    for (const auto& [known, keys] : NamedKeys())
        if (aqx::EqualsNoCase(known, name))
            message += " (names are case-sensitive: [" + std::string(known) + "])";
    Warn(line, message);
}

void Checker::CheckAssignment(int line, const std::string& section, const ScriptLine& parsed) {
    const std::string& key = parsed.name;
    // ParseScriptLine keeps blanks beside '=', so "Title = X" stores the key "Title " and the
    // value " X". A line like that gets no further checks.
    bool blankBefore = !key.empty() && (key.back() == ' ' || key.back() == '\t');
    bool blankAfter =
        !parsed.value.empty() && (parsed.value.front() == ' ' || parsed.value.front() == '\t');
    if (blankBefore || blankAfter) {
        Warn(line,
             "blanks around '=': the key is '" + key + "' and the value '" + parsed.value + "'");
        return;
    }
    // Sections that NamedKeys does not know were already reported by CheckSection, so their keys
    // are not reported one by one.
    auto keys = NamedKeys().find(section);
    if (keys == NamedKeys().end() || keys->second.count(key))
        return;
    if (ListOf(section)) {
        if (ListNumber(key))
            return;  // gaps and ranges are checked on the whole list
        if (LooksNumeric(key)) {
            Warn(line, "key '" + key + "' in [" + section +
                           "] is not read: list numbers are plain decimal without sign, blanks or "
                           "leading zeros");
            return;
        }
    }
    std::string message = "key '" + key + "' in [" + section + "] is not read by the installer";
    for (const auto& known : keys->second)
        if (aqx::EqualsNoCase(known, key))
            message += " (keys are case-sensitive: '" + std::string(known) + "')";
    Warn(line, message);
}

void Checker::CheckLists() {
    for (const auto& list : kLists) {
        // The store creates a section only when something was assigned in it, so a missing section
        // has no list to check.
        const CMapStringToString* keys = m_store.GetSection(list.section);
        if (!keys)
            continue;
        std::map<int, std::string> numbered;
        // Only canonical numbers are gathered here; keys such as "03" were already warned about
        // line by line.
        for (const auto& [key, value] : *keys)
            if (auto number = ListNumber(key.str()))
                numbered[*number] = key.str();

        int next = list.first;
        CString value;
        // Walks the numbers one by one from first, as the installer does, and stops at the first
        // number with no stored value or past last. A key whose last value was empty was removed
        // by SetValue, so it also ends the list. The cast to short is exact because last is at
        // most 9999.
        while (next <= list.last &&
               m_store.GetNumberedValue(list.section, static_cast<short>(next), value)) {
            std::string_view entry = value.str();
            if (list.separatorCount > 0 &&
                std::count(entry.begin(), entry.end(), list.separator) < list.separatorCount) {
                Warn(LineOf(list.section, std::to_string(next)),
                     EntryLabel(list.section, std::to_string(next)) +
                         " lacks its separators and is skipped: it needs " + list.entryForm);
            }
            ++next;
        }
        // Example: [Ini] with keys 1, 2 and 4 walks 1 and 2 and leaves next at 3. Key 4 is not
        // below first or above last, and next differs from first, so it is reported as lying past
        // the gap after 2. A key 0 would get "the list starts at 1".
        for (const auto& [number, key] : numbered) {
            if (number >= list.first && number < next)
                continue;
            std::string why;
            if (number < list.first) {
                why = "the list starts at " + std::to_string(list.first);
            } else if (number > list.last) {
                why = "the installer reads no number above " + std::to_string(list.last);
            } else if (next == list.first) {
                why = "the list has no entry " + std::to_string(list.first) + ", so it is empty";
            } else {
                why = "the list ends at the gap after " + std::to_string(next - 1);
            }
            Warn(LineOf(list.section, key),
                 EntryLabel(list.section, key) + " is never read: " + why);
        }
    }
}

void Checker::CheckDistribution() {
    short license = 0;
    // GetShort leaves license at 0 when the key is missing.
    m_store.GetShort("General", "License", license);
    if (license != 0 && !Exists("License.txt"))
        Warn(LineOf("General", "License"),
             "'License' asks for the license step but there is no License.txt");

    short copyMode = 0;
    // CopyMode is cut to 16 bits, so CopyMode=65536 reads as 0 and counts as the archive mode.
    bool hasCopyMode = m_store.GetShort("General", "CopyMode", copyMode);
    if (copyMode == 0 && !Exists("Setup.aqx") && !Exists("Windows.aqx") && !Exists("System.aqx")) {
        Warn(hasCopyMode ? LineOf("General", "CopyMode") : 0,
             "'CopyMode' is 0 (archives) but none of Setup.aqx, Windows.aqx and System.aqx is "
             "present: "
             "nothing will be installed");
    }
    CString from;
    // Checked when From is set or the mode is not archives. With no From, GetValue has emptied
    // from, so the distribution folder itself is tested and LineOf gives 0.
    if (m_store.GetValue("Copy", "From", from) || copyMode != 0) {
        std::string folder = m_source + from.str();
        DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            Warn(LineOf("Copy", "From"),
                 "the 'Copy' / 'From' folder '" + folder + "' does not exist");
    }
}

ScriptCheckResult Checker::Finish() {
    // stable_sort keeps findings on the same line, including all line-0 findings, in the order the
    // passes produced them.
    std::stable_sort(
        m_warnings.begin(), m_warnings.end(), [](const ScriptWarning& a, const ScriptWarning& b) {
            // Findings about the whole distribution (line 0) come last.
            return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
        });
    return {true, {}, std::move(m_warnings)};
}

}  // namespace

ScriptText::ScriptText(const char* scriptPath) {
    m_compressed = aqx::IsQx10File(scriptPath);
    if (!m_compressed) {
        m_path = scriptPath;
        return;
    }
    // m_expanded is set before unpacking, so the destructor deletes the temporary file whatever
    // the outcome, including a partial expansion.
    m_expanded = MakeTempFileName().str();
    if (m_expanded.empty()) {
        m_error = "no temporary file to expand the compressed script into";
        return;
    }
    aqx::Qx10Result result = aqx::UnpackQx10File(scriptPath, m_expanded.c_str());
    // Only a complete expansion sets m_path. Each fault leaves it empty with m_error set, which
    // CheckSetupScript turns into an unreadable result.
    switch (result.fault) {
        case aqx::Qx10Fault::none:
            m_path = m_expanded;
            return;
        case aqx::Qx10Fault::truncatedLength:
            m_error = "the compressed script ends inside its length field";
            return;
        case aqx::Qx10Fault::endedEarly:
            m_error = "the compressed script ends before its stated length has been decoded";
            return;
        default:
            m_error = "the compressed script cannot be expanded: " + result.message;
            return;
    }
}

ScriptText::~ScriptText() {
    if (!m_expanded.empty())
        DeleteFileQuietly(m_expanded.c_str());
}

ScriptCheckResult CheckSetupScript(const char* scriptPath, const char* sourceFolder) {
    // text must stay alive while the checker reads, since destroying it deletes the expanded copy
    // the checker opens.
    ScriptText text(scriptPath);
    if (text.Path().empty())
        return {false, text.Error(), {}};
    Checker checker(text.Path().c_str(), sourceFolder);
    // A file that cannot be opened yields a default result: not readable, with an empty error.
    if (!checker.ReadLines())
        return {};
    checker.CheckLists();
    checker.CheckDistribution();
    return checker.Finish();
}
