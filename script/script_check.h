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
    std::string error;                    // why the script cannot be read, when it cannot
    std::vector<ScriptWarning> warnings;  // in line order, whole-distribution findings last
};

// The text of a script as the author's tools read it: the file itself, or, for a script
// stored in the QX10 form (recognised by its magic), an expanded temporary copy that is
// removed again on destruction. A damaged stream is refused rather than read as the
// installer would read it (with zero bits in place of the missing ones).
class ScriptText {
  public:
    explicit ScriptText(const char* scriptPath);
    ~ScriptText();
    ScriptText(const ScriptText&) = delete;
    ScriptText& operator=(const ScriptText&) = delete;

    bool IsCompressed() const { return m_compressed; }
    // The path to read lines from; empty when the script cannot be read, with Error saying why.
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

  private:
    bool m_compressed = false;
    std::string m_path;
    std::string m_expanded;  // the temporary copy, when there is one
    std::string m_error;
};

// Checks the script at scriptPath (a Windows path, plain or in the QX10 form) whose
// distribution folder is sourceFolder (with its trailing backslash), where License.txt,
// the archives and the "Copy" / "From" tree are looked up.
ScriptCheckResult CheckSetupScript(const char* scriptPath, const char* sourceFolder);
