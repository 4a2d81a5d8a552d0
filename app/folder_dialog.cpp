/*
 * Implements the folder chooser by moving the process's current folder. The list shows the current
 * folder's contents, opening an entry changes the current folder, Refresh rebuilds the list from
 * it, and Select returns whatever folder is current. Refresh fills the list in a fixed order: '..'
 * unless at a root, then the subfolders, then one '[X:]' entry for each drive that DriveRoot
 * accepts. It then highlights the first entry. OpenSelected is reached by a double click or by
 * Enter in the list.
 */
#include "app/folder_dialog.h"

#include <vector>

#include "platform/core/path.h"
#include "res/resource_ids.h"

namespace {

constexpr const char* kUp = "..";
// Drives are listed after the folders, as "[C:]".
std::string DriveEntry(char letter) {
    return std::string("[") + letter + ":]";
}

std::string CurrentFolder() {
    char folder[MAX_PATH * 4] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

// A drive root such as 'C:\' is three characters long, so any folder that short gets no '..'
// entry.
bool IsRoot(const std::string& folder) {
    return folder.size() <= 3;
}

}  // namespace

CFolderDialog::CFolderDialog(CString* folder, LPCSTR title)
    : CDialog(IDD_FOLDER), m_pstrFolder(folder), m_strTitle(title) {}

BOOL CFolderDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    Refresh();
    return TRUE;
}

void CFolderDialog::Refresh() {
    std::string folder = CurrentFolder();
    ::SetDlgItemTextA(m_hWnd, IDC_FOLDER_PATH, folder.c_str());
    HWND list = ::GetDlgItem(m_hWnd, IDC_FOLDER_LIST);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (!IsRoot(folder))
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUp));
    _finddata_t found;
    std::intptr_t search = _findfirst("*.*", &found);
    if (search != -1) {
        do {
            // Hidden folders (a leading dot) stay hidden, as a file manager shows them.
            if ((found.attrib & _A_SUBDIR) && found.name[0] != '.')
                ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.name));
        } while (_findnext(search, &found) == 0);
        _findclose(search);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!aqx::DriveRoot(letter))
            continue;
        std::string entry = DriveEntry(letter);
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void CFolderDialog::OpenSelected() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_FOLDER_LIST);
    auto index = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL returns LB_ERR, a negative value, when nothing is highlighted.
    if (index < 0)
        return;
    std::vector<char> text(static_cast<std::size_t>(
                               ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)) +
                           1);
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    std::string entry = text.data();
    std::string target = entry;
    // Example: '[D:]' has four characters and becomes 'D:\'. Folder names and '..' are passed to
    // SetCurrentDirectoryA as they are, relative to the current folder.
    if (entry.size() == 4 && entry.front() == '[' && entry.back() == ']')
        target = entry.substr(1, 2) + "\\";
    // If the folder cannot be entered, the list stays as it was.
    if (SetCurrentDirectoryA(target.c_str()))
        Refresh();
}

void CFolderDialog::OnOK() {
    // Enter in the list opens the highlighted folder; Select takes the open one.
    if (::GetFocus() == ::GetDlgItem(m_hWnd, IDC_FOLDER_LIST) && ::GetKeyState(VK_RETURN) < 0) {
        OpenSelected();
        return;
    }
    *m_pstrFolder = CurrentFolder().c_str();
    EndDialog(IDOK);
}

BOOL CFolderDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_FOLDER_LIST && HIWORD(wParam) == LBN_DBLCLK) {
        OpenSelected();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
