// The script author's check of a Setup.ini: what the installer will silently pass over
// or misread, each with the line it comes from.
#pragma once

#include <string>
#include <vector>

struct ScriptWarning {
    int line = 0;  // 0 for findings about the whole distribution
    std::string message;
};

struct ScriptCheckResult {
    bool readable = false;
    std::vector<ScriptWarning> warnings;  // in line order, whole-distribution findings last
};

// Checks the script at scriptPath (a Windows path) whose distribution folder is
// sourceFolder (with its trailing backslash), where License.txt, the archives and the
// "Copy" / "From" tree are looked up.
ScriptCheckResult CheckSetupScript(const char* scriptPath, const char* sourceFolder);
