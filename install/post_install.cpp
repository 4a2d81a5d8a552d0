/*
 * Carries out the script's Copy, Del and Ini lists through ForEachEntry, which walks the numbered
 * entries and collects the failure text each handler returns. Each handler asks for the current
 * transaction per entry, so with none every entry that gets that far fails and a warning is logged
 * for it; an entry skipped for missing separators never asks. Failures are logged as errors and
 * returned, and the walk goes on to the next entry.
 */
#include "install/post_install.h"

#include <string>

#include "engine/transaction.h"
#include "platform/core/log.h"
#include "platform/core/strings.h"
#include "script/setup_script.h"

namespace {

// The walk stops at 9999 even if the script numbers further; a short still holds 10000, the value
// number reaches when it steps past the limit.
constexpr short kLastEntry = 9999;

// Calls carryOut with the number and text of each entry of a numbered list, from first up
// to the first absent number; carryOut returns why the entry failed, or empty. Returns the
// failures.
std::vector<std::string> ForEachEntry(
    LPCSTR section, short first,
    const std::function<std::string(short, const CString&)>& carryOut) {
    const CSetupScript& script = GetSetupScript();
    std::vector<std::string> failures;
    CString entry;
    // The first absent number ends the list, so with entries 0, 1 and 3 only 0 and 1 are carried
    // out.
    for (short number = first;
         number <= kLastEntry && script.GetNumberedValue(section, number, entry); ++number) {
        std::string failure = carryOut(number, entry);
        if (failure.empty())
            continue;
        aqx::Log(aqx::LogLevel::error, "%s", failure.c_str());
        failures.push_back(std::move(failure));
    }
    return failures;
}

aqx::Transaction* Transaction(LPCSTR list) {
    aqx::Transaction* transaction = aqx::CurrentTransaction();
    if (!transaction)
        aqx::Log(aqx::LogLevel::warning, "the \"%s\" list needs an installation under way", list);
    return transaction;
}

}  // namespace

std::vector<std::string> RunCopyList(const ScriptMacroExpander& expandMacros) {
    return ForEachEntry("Copy", 0, [&](short number, const CString& entry) {
        CString target = entry, source;
        if (!SplitField(source, target, '#')) {
            aqx::Log(aqx::LogLevel::warning, "copy entry %d lacks its \"#\", skipped: %s", number,
                     entry.GetString());
            return std::string();
        }
        // The halves are expanded after splitting, so a '#' produced by a macro cannot move the
        // split.
        source = expandMacros(source);
        target = expandMacros(target);
        aqx::Transaction* transaction = Transaction("Copy");
        std::string why;
        if (!transaction || !transaction->CopyFile(source.str(), target.str(), why))
            return "cannot copy " + source.str() + " to " + target.str() + ": " + why;
        aqx::Log(aqx::LogLevel::info, "copied %s to %s", source.GetString(), target.GetString());
        return std::string();
    });
}

std::vector<std::string> RunDeleteList(const ScriptMacroExpander& expandMacros) {
    return ForEachEntry("Del", 0, [&](short, const CString& entry) {
        CString path = expandMacros(entry);
        aqx::Transaction* transaction = Transaction("Del");
        if (!transaction)
            return "cannot delete " + path.str() + ": no installation is under way";
        std::string why;
        switch (transaction->DeleteFile(path.str(), why)) {
            case aqx::DeleteOutcome::deleted:
                aqx::Log(aqx::LogLevel::info, "deleted %s", path.GetString());
                return std::string();
            case aqx::DeleteOutcome::absent:
                // The list may name files that only some earlier versions left behind.
                aqx::Log(aqx::LogLevel::info, "%s not deleted: no such file", path.GetString());
                return std::string();
            case aqx::DeleteOutcome::failed:
                break;
        }
        // The failed outcome leaves the switch and is reported with the engine's why.
        return "cannot delete " + path.str() + ": " + why;
    });
}

std::vector<std::string> RunIniList(const ScriptMacroExpander& expandMacros) {
    return ForEachEntry("Ini", 1, [&](short number, const CString& entry) {
        // Unlike Copy, the whole entry is expanded before splitting, so a TAB produced by a macro
        // counts as a separator.
        CString value = expandMacros(entry);
        CString folder, fileName, section, key;
        if (!SplitField(folder, value, '\t') || !SplitField(fileName, value, '\t') ||
            !SplitField(section, value, '\t') || !SplitField(key, value, '\t')) {
            aqx::Log(aqx::LogLevel::warning, "INI entry %d lacks its four TABs, skipped: %s",
                     number, entry.GetString());
            return std::string();
        }
        CString file = folder + fileName;
        aqx::Transaction* transaction = Transaction("Ini");
        std::string why;
        if (!transaction ||
            !transaction->SetIniValue(file.str(), section.str(), key.str(), value.str(), why))
            return "cannot write " + key.str() + "=" + value.str() + " into [" + section.str() +
                   "] of " + file.str() + ": " + why;
        aqx::Log(aqx::LogLevel::info, "wrote %s=%s into [%s] of %s", key.GetString(),
                 value.GetString(), section.GetString(), file.GetString());
        return std::string();
    });
}
