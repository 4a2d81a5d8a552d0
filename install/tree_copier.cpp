#include "install/tree_copier.h"

#include "install/install_events.h"
#include "install/progress_dlg.h"
#include "platform/path.h"
#include "script/file_ops.h"

CTreeCopier g_treeCopier;

namespace {

// The names the pattern matches in the current folder, files or folders, without "." and "..".
void ListCurrentFolder(CStringArray& names, LPCSTR pattern, bool folders) {
    _finddata_t found{};
    std::intptr_t search = _findfirst(pattern, &found);
    if (search == -1)
        return;
    do {
        bool isFolder = (found.attrib & _A_SUBDIR) != 0;
        CString name = found.name;
        if (isFolder == folders && name != "." && name != "..")
            names.Add(name);
    } while (_findnext(search, &found) == 0);
    _findclose(search);
}

bool EnterFolder(LPCSTR folder) {
    return folder == nullptr || SetCurrentDirectoryA(folder);
}

}  // namespace

bool CTreeCopier::ListFiles(CStringArray& files, LPCSTR pattern, LPCSTR folder) {
    files.RemoveAll();
    if (!EnterFolder(folder))
        return false;
    ListCurrentFolder(files, pattern, false);
    return true;
}

bool CTreeCopier::ListFolders(CStringArray& folders, LPCSTR folder) {
    folders.RemoveAll();
    if (!EnterFolder(folder))
        return false;
    ListCurrentFolder(folders, "*.", true);
    return true;
}

int CTreeCopier::CountFiles(LPCSTR folder) {
    CStringArray files, folders;
    if (!ListFiles(files, "*.*", folder) || !ListFolders(folders, folder))
        return 0;
    int count = files.GetSize();
    for (const CString& name : folders)
        count += CountFiles(CString(folder) + "\\" + name);
    return count;
}

bool CTreeCopier::CopyTree(LPCSTR source, LPCSTR target) {
    CStringArray files;
    if (!ListFiles(files, "*.*", source))
        return false;
    for (const CString& name : files) {
        m_strCurrentFile = name;
        CString from = CString(source) + "\\" + name;
        CString to = CString(target) + "\\" + name;
        if (!FolderExists(target))
            CreateFolderPath(target);
        if (m_pDialog)
            m_pDialog->SendMessage(WM_COMMAND, kTreeFileCommand, 0);
        if (CopyWholeFile(from, to, false)) {
            ReportFileInstalled(to);
        } else {
            ++m_nFailedFiles;
            ReportFileFailed(to, "cannot copy " + from);
        }
    }
    CStringArray folders;
    if (!ListFolders(folders, source))
        return false;
    for (const CString& name : folders) {
        if (!CopyTree(CString(source) + "\\" + name, CString(target) + "\\" + name))
            return false;
    }
    return true;
}
