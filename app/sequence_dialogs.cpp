/*
 * Holds the first dialogs of the installation sequence. Each is filled from the loaded setup
 * script's General section through ScriptValue and exchanged with its control by DDX_Text.
 */
#include "app/sequence_dialogs.h"

#include "app/folder_dialog.h"
#include "platform/core/path.h"
#include "res/resource_ids.h"
#include "script/paths.h"
#include "script/setup_script.h"

namespace {

CString ScriptValue(LPCSTR section, LPCSTR key) {
    CString value;
    GetSetupScript().GetValue(section, key, value);
    return value;
}

}  // namespace

CWelcomeDlg::CWelcomeDlg(CWnd* parent)
    : CDialog(IDD_WELCOME, parent), m_strTitle(ScriptValue("General", "Title")) {
    CString name = ScriptValue("General", "Name");
    // The product name fills both placeholders.
    m_strMessage.Format(
        "Welcome to the %s installation program.\n\nThis will install the %s software on your "
        "computer.",
        name.GetString(), name.GetString());
}

BOOL CWelcomeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    return TRUE;
}

void CWelcomeDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_WELCOME_TEXT, m_strMessage);
}

// The license text is read when the dialog is constructed, before it is shown.
CLicenseDlg::CLicenseDlg(LPCSTR licensePath, CWnd* parent) : CDialog(IDD_LICENSE, parent) {
    ReadTextFile(licensePath, m_strLicense);
}

void CLicenseDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_LICENSE_TEXT, m_strLicense);
}

// The edit box starts with the script's Destination; Browse can replace it with the chosen folder.
CDestinationDlg::CDestinationDlg(CWnd* parent)
    : CDialog(IDD_DESTINATION, parent), m_strPath(ScriptValue("General", "Destination")) {}

BOOL CDestinationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(ScriptValue("General", "Title"));
    return TRUE;
}

void CDestinationDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_DESTINATION_PATH, m_strPath);
}

BOOL CDestinationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        OnBrowse();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDestinationDlg::OnBrowse() {
    // The chooser opens where the process is, not at the folder in the edit box.
    SetCurrentDirectoryA("C:\\");
    SetCurrentDirectoryA("C:\\Program Files");
    CFolderDialog chooser(&m_strPath, "Select Application Folder");
    // Only Select changes m_strPath, and the new value is then pushed back into the edit box.
    if (chooser.DoModal() == IDOK)
        UpdateData(FALSE);
}
