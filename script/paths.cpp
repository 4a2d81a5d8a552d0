/*
 * Expands the setup script's folder macros and wraps path, file and temporary-file calls so that
 * failures come back as return values: ReadTextFile and DeleteFileQuietly catch CFileException,
 * and FileExists turns a file status into a bool. ExpandScriptMacros reads the platform folders,
 * the script's destination and the source folder on every call, so it always uses their current
 * values.
 */
#include "script/paths.h"

#include <vector>

#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/strings.h"
#include "script/setup_script.h"

CString ExpandScriptMacros(const CString& text) {
    // Each buffer is zeroed and only 255 of its 256 bytes are offered, so the last byte always
    // stays a terminator.
    char windows[256] = {}, system[256] = {};
    GetWindowsDirectoryA(windows, 255);
    GetSystemDirectoryA(system, 255);
    CString destination;
    GetSetupScript().GetValue("General", "Destination", destination);
    CString source;
    GetSourceFolder(source);
    // Only one trailing backslash is dropped, so "C:\setup\" becomes "C:\setup" before it replaces
    // "$(Source)".
    if (source.GetLength() > 0 && source[source.GetLength() - 1] == '\\')
        source = source.Left(source.GetLength() - 1);

    // Each replacement scans the text that earlier replacements put in, so a destination holding
    // "$(Source)" is expanded, while one holding "$(Windows)" stays literal.
    CString result = text;
    ReplaceNoCase(result, "$(Windows)", windows, true);
    ReplaceNoCase(result, "$(System)", system, true);
    ReplaceNoCase(result, "$(Destination)", destination, true);
    ReplaceNoCase(result, "$(Source)", source, true);
    return result;
}

void GetPathPart(LPCSTR path, CString& out, int part) {
    out.Empty();
    aqx::PathParts parts = aqx::SplitPath(path ? path : "");
    switch (part) {
        case 0:
            out = parts.drive;
            break;
        case 1:
            out = parts.folder;
            break;
        case 2:
            out = parts.title;
            break;
        case 3:
            // The split keeps the dot, which is removed here: ".txt" gives "txt", and a name
            // without an extension gives an empty string.
            out = parts.extension.empty() ? std::string() : parts.extension.substr(1);
            break;
        default:
            break;
    }
}

bool FileExists(LPCSTR path) {
    CFileStatus status;
    return CFile::GetStatus(path, status);
}

bool ReadTextFile(LPCSTR path, CString& out) {
    out.Empty();
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
            return false;
        std::string data(file.GetLength(), '\0');
        data.resize(file.Read(data.data(), static_cast<UINT>(data.size())));
        // Cut at the first NUL byte: a file holding "ab", NUL, "cd" is read as "ab".
        data.resize(std::string(data.c_str()).size());
        out = CString(std::move(data));
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

CString MakeTempFileName() {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    // GetTempPathA returns the size it would need when the buffer is too small, so MAX_PATH or
    // more means the folder did not fit.
    if (GetTempPathA(sizeof folder, folder) >= sizeof folder)
        return CString();
    // With 0 as the unique number, GetTempFileNameA picks the name and creates the empty file
    // itself.
    if (GetTempFileNameA(folder, "~MS", 0, name) == 0)
        return CString();
    return name;
}

void DeleteFileQuietly(LPCSTR path) {
    try {
        CFile::Remove(path);
    } catch (const CFileException&) {
    }
}
