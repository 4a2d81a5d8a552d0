// aqx script check [--dump] PATH
//
// PATH may hold the script plain or in the QX10 form; the magic tells them apart.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "script/script_check.h"
#include "script/setup_script.h"
#include "tools/commands.h"
#include "tools/usage.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitWarnings = 1;
constexpr int kExitUnreadable = 2;

int Usage() {
    return UsageError("script");
}

// Script text and the names in it may hold any bytes; they reach the terminal escaped.
std::string Shown(const std::string& text) {
    return aqx::Printable(text);
}

// The script's Windows path and its folder (with a trailing backslash), or an error.
bool LocateScript(const std::string& path, std::string& script, std::string& folder,
                  std::string& error) {
    auto full = aqx::FullWindowsPath(path);
    if (!full) {
        error = "cannot read '" + path + "': the path cannot be mapped to this machine";
        return false;
    }
    script = *full;
    DWORD attributes = GetFileAttributesA(script.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (script.back() != '\\')
            script += '\\';
        script += "Setup.ini";
    }
    folder = script.substr(0, script.rfind('\\') + 1);
    CFile probe;
    CFileException failure;
    if (!probe.Open(script.c_str(), CFile::modeRead, &failure)) {
        error =
            "cannot read '" + path + "': " +
            (failure.m_lOsError ? std::strerror(failure.m_lOsError) : "the file cannot be opened");
        return false;
    }
    return true;
}

int CannotRead(const std::string& path, const std::string& why) {
    if (why.empty()) {
        std::fprintf(stderr, "aqx script check: cannot read '%s'\n", Shown(path).c_str());
    } else {
        std::fprintf(stderr, "aqx script check: cannot read '%s': %s\n", Shown(path).c_str(),
                     Shown(why).c_str());
    }
    return kExitUnreadable;
}

void Dump(const CSetupScript& store) {
    for (const CString& section : store.GetSectionNames()) {
        std::printf("[%s]\n", Shown(section.str()).c_str());
        std::vector<std::pair<CString, CString>> keys(store.GetSection(section)->begin(),
                                                      store.GetSection(section)->end());
        std::sort(keys.begin(), keys.end());
        for (const auto& [key, value] : keys)
            std::printf("%s=%s\n", Shown(key.str()).c_str(), Shown(value.str()).c_str());
    }
}

int Check(const Arguments& args) {
    bool dump = false;
    std::string path;
    for (const auto& arg : args) {
        if (arg == "--dump") {
            dump = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            std::fprintf(stderr, "aqx script check: unknown option '%s'\n", Shown(arg).c_str());
            return Usage();
        } else if (path.empty()) {
            path = arg;
        } else {
            return Usage();
        }
    }
    if (path.empty())
        return Usage();

    std::string script, folder, error;
    if (!LocateScript(path, script, folder, error)) {
        std::fprintf(stderr, "aqx script check: %s\n", Shown(error).c_str());
        return kExitUnreadable;
    }
    if (dump) {
        // A compressed script is expanded as the installer would; its copy is then plain.
        ScriptText text(script.c_str());
        CSetupScript store;
        if (text.Path().empty() || !store.Load(text.Path().c_str(), FALSE)) {
            return CannotRead(path, text.Error());
        }
        Dump(store);
        return kExitClean;
    }
    ScriptCheckResult result = CheckSetupScript(script.c_str(), folder.c_str());
    if (!result.readable)
        return CannotRead(path, result.error);
    for (const auto& warning : result.warnings) {
        if (warning.line > 0) {
            std::printf("%s:%d: %s\n", Shown(path).c_str(), warning.line,
                        Shown(warning.message).c_str());
        } else {
            std::printf("%s: %s\n", Shown(path).c_str(), Shown(warning.message).c_str());
        }
    }
    return result.warnings.empty() ? kExitClean : kExitWarnings;
}

}  // namespace

int RunScriptCommand(const Arguments& args) {
    if (args.empty())
        return Usage();
    if (args[0] != "check") {
        std::fprintf(stderr, "aqx script: unknown command '%s'\n", Shown(args[0]).c_str());
        return Usage();
    }
    return Check(Arguments(args.begin() + 1, args.end()));
}
