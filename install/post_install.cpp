#include "script/post_install.h"

#include <cerrno>
#include <cstring>

#include "platform/ini.h"
#include "platform/log.h"
#include "platform/path.h"
#include "script/file_ops.h"
#include "script/setup_script.h"
#include "script/strings.h"

namespace {

constexpr short kLastEntry = 9999;

// Calls carryOut with the number and text of each entry of a numbered list, from first up
// to the first absent number.
void ForEachEntry(LPCSTR section, short first,
                  const std::function<void(short, const CString&)>& carryOut) {
    const CSetupScript& script = GetSetupScript();
    CString entry;
    for (short number = first;
         number <= kLastEntry && script.GetNumberedValue(section, number, entry); ++number)
        carryOut(number, entry);
}

void DeleteListedFile(const CString& path) {
    // DeleteFileA leaves the reason for a failure in errno; refusing a folder leaves none, so
    // that case is told apart by the path's attributes.
    errno = 0;
    if (DeleteFileA(path)) {
        aqx::Log(aqx::LogLevel::info, "deleted %s", path.GetString());
        return;
    }
    int error = errno;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        aqx::Log(aqx::LogLevel::error, "%s is a folder, not deleted", path.GetString());
        return;
    }
    // A file already gone is no failure: the list may name files that only some earlier
    // versions of the application left behind.
    if (error == ENOENT || error == ENOTDIR) {
        aqx::Log(aqx::LogLevel::info, "%s not deleted: no such file", path.GetString());
        return;
    }
    aqx::Log(aqx::LogLevel::error, "cannot delete %s: %s", path.GetString(),
             error ? std::strerror(error) : "the path cannot be reached");
}

}  // namespace

void RunCopyList(const ScriptMacroExpander& expandMacros) {
    ForEachEntry("Copy", 0, [&](short number, const CString& entry) {
        CString target = entry, source;
        if (!SplitField(source, target, '#')) {
            aqx::Log(aqx::LogLevel::warning, "copy entry %d lacks its \"#\", skipped: %s", number,
                     entry.GetString());
            return;
        }
        source = expandMacros(source);
        target = expandMacros(target);
        // A failed copy is logged where it fails.
        if (CopyWholeFile(source, target, false))
            aqx::Log(aqx::LogLevel::info, "copied %s to %s", source.GetString(),
                     target.GetString());
    });
}

void RunDeleteList(const ScriptMacroExpander& expandMacros) {
    ForEachEntry("Del", 0,
                 [&](short, const CString& entry) { DeleteListedFile(expandMacros(entry)); });
}

void RunIniList(const ScriptMacroExpander& expandMacros) {
    ForEachEntry("Ini", 1, [&](short number, const CString& entry) {
        CString value = expandMacros(entry);
        CString folder, fileName, section, key;
        if (!SplitField(folder, value, '\t') || !SplitField(fileName, value, '\t') ||
            !SplitField(section, value, '\t') || !SplitField(key, value, '\t')) {
            aqx::Log(aqx::LogLevel::warning, "INI entry %d lacks its four TABs, skipped: %s",
                     number, entry.GetString());
            return;
        }
        CString file = folder + fileName;
        if (!WritePrivateProfileStringA(section, key, value, file)) {
            aqx::Log(aqx::LogLevel::error, "cannot write %s=%s into [%s] of %s", key.GetString(),
                     value.GetString(), section.GetString(), file.GetString());
            return;
        }
        aqx::Log(aqx::LogLevel::info, "wrote %s=%s into [%s] of %s", key.GetString(),
                 value.GetString(), section.GetString(), file.GetString());
    });
}
