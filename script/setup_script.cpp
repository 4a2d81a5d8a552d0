#include "script/setup_script.h"

#include <algorithm>
#include <cstdlib>

#include "lzhuf/lzhuf_codec.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "script/paths.h"
#include "script/script_line.h"

namespace {

// Expands a compressed script into a new temporary file and returns its path; empty when
// no temporary file could be made or the script does not expand whole (a damaged script
// is no script: half of one would install something other than its author meant).
CString ExpandScript(const CString& path) {
    CString expanded = MakeTempFileName();
    if (expanded.IsEmpty()) {
        aqx::Log(aqx::LogLevel::error, "no temporary file to expand the setup script %s into",
                 path.GetString());
        return expanded;
    }
    CLzhufCodec codec;
    const char* fault = nullptr;
    if (!codec.ConvertFile(path, expanded, CodecDirection::decode))
        fault = "cannot be read";
    else if (codec.GetStreamStatus() != Qx10StreamStatus::complete)
        fault = "is damaged or not compressed";
    if (!fault)
        return expanded;
    aqx::Log(aqx::LogLevel::error, "the compressed setup script %s %s", path.GetString(), fault);
    DeleteFileQuietly(expanded);
    return CString();
}

}  // namespace

BOOL CSetupScript::Load(LPCSTR path, BOOL compressed) {
    m_strPath = path ? path : "";
    m_bCompressed = compressed;
    CString parsed = m_strPath;
    if (compressed) {
        parsed = ExpandScript(m_strPath);
        if (parsed.IsEmpty())
            return FALSE;
    }
    struct RemoveExpanded {
        const CString& path;
        BOOL compressed;
        ~RemoveExpanded() {
            if (compressed)
                DeleteFileQuietly(path);
        }
    } removeExpanded{parsed, compressed};
    CStdioFile file;
    if (!file.Open(parsed, CFile::modeRead | CFile::typeText))
        return FALSE;
    try {
        Parse(file);
    } catch (const CFileException& error) {
        // Part of a script is not the script: what was read stays, but the load failed.
        aqx::Log(aqx::LogLevel::error, "reading the setup script: %s", error.what());
        file.Abort();
        return FALSE;
    }
    file.Abort();
    return TRUE;
}

void CSetupScript::Parse(CStdioFile& file) {
    CString section;
    CString line;
    while (file.ReadString(line)) {
        ScriptLine parsed = ParseScriptLine(line.str(), !section.IsEmpty());
        if (parsed.kind == ScriptLine::Kind::section) {
            section = parsed.name;
        } else if (parsed.kind == ScriptLine::Kind::assignment) {
            SetValue(section, parsed.name.c_str(), parsed.value.c_str());
        }
    }
}

BOOL CSetupScript::GetValue(LPCSTR section, LPCSTR key, CString& value, BOOL unescape) const {
    value.Empty();
    auto found = m_sections.find(CString(section));
    if (found == m_sections.end() || !found->second.Lookup(key, value))
        return FALSE;
    if (unescape)
        std::replace(value.str().begin(), value.str().end(), '`', '\n');
    return TRUE;
}

BOOL CSetupScript::SetValue(LPCSTR section, LPCSTR key, LPCSTR value, BOOL escape) {
    CMapStringToString& keys = m_sections[CString(section)];
    CString stored(value);
    if (stored.IsEmpty()) {
        keys.RemoveKey(key);
        return TRUE;
    }
    if (escape)
        std::replace(stored.str().begin(), stored.str().end(), '\n', '`');
    keys.SetAt(key, stored);
    return TRUE;
}

BOOL CSetupScript::GetNumberedValue(LPCSTR section, short number, CString& value) const {
    CString key;
    key.Format("%d", number);
    return GetValue(section, key, value);
}

BOOL CSetupScript::GetShort(LPCSTR section, LPCSTR key, short& result) const {
    CString value;
    if (!GetValue(section, key, value))
        return FALSE;
    // atoi's value, kept to its low 16 bits; atoi itself is undefined beyond int, so the
    // digits are read here with the same rules and wrap as a 16-bit store would.
    const char* text = value.GetString();
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    unsigned number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        number = number * 10 + static_cast<unsigned>(*text - '0');
    if (negative)
        number = 0u - number;
    result = static_cast<short>(static_cast<unsigned short>(number & 0xFFFF));
    return TRUE;
}

std::vector<CString> CSetupScript::GetSectionNames() const {
    std::vector<CString> names;
    for (const auto& [name, keys] : m_sections)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

const CMapStringToString* CSetupScript::GetSection(LPCSTR section) const {
    auto found = m_sections.find(CString(section));
    return found == m_sections.end() ? nullptr : &found->second;
}

void CSetupScript::RemoveAll() {
    m_sections.clear();
}

CSetupScript& GetSetupScript() {
    static CSetupScript script;
    return script;
}
