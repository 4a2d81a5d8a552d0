/*
 * Runs the installation from the dialog's one-shot timer: OnTimer chooses between copying a source
 * tree and unpacking the archives, and closes the dialog with OK or Cancel by the outcome. The
 * workers report progress by sending WM_COMMAND to the dialog; OnCommand reads the current values
 * from g_currentExtractor or g_treeCopier, so these must be set before the matching commands
 * arrive.
 */
#include "install/progress_dlg.h"

#include <exception>
#include <string>

#include "install/archive_extractor.h"
#include "install/install_events.h"
#include "install/install_transaction.h"
#include "install/tree_copier.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "res/resource_ids.h"
#include "script/paths.h"
#include "script/setup_script.h"

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD_PROGRESS, parent) {}

void CProgressDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_PROGRESS_BAR, m_progress);
    DDX_Text(exchange, IDC_PROGRESS_FILE, m_strFile);
}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_progress.SetRange(0, 100);
    // Deferred to the timer so that OnInitDialog returns and the dialog can appear before the work
    // starts.
    SetTimer(kInstallTimer, 10, nullptr);
    return TRUE;
}

void CProgressDlg::OnTimer(std::uintptr_t) {
    // Killed first so that the next tick cannot enter this handler again while the installation
    // pumps messages.
    KillTimer(kInstallTimer);
    short copyMode = 0;
    GetSetupScript().GetShort("General", "CopyMode", copyMode);
    bool installed = false;
    // Run alone (not under the sequence), the dialog's installation is a transaction of its own.
    OwnedTransaction own;
    std::string why;
    // When the sequence already made a transaction current, the dialog neither begins nor commits
    // one; own stays empty and the commit below is skipped.
    if (!aqx::CurrentTransaction()) {
        CString destination = m_strDestination;
        if (copyMode != 0)
            GetSetupScript().GetValue("General", "Destination", destination);
        if (!own.Begin(destination, why)) {
            m_strFailure = why;
            aqx::Log(aqx::LogLevel::error, "nothing installed: %s", why.c_str());
            CDialog::OnCancel();
            return;
        }
    }
    // The dialog has no button: whatever goes wrong, it must end.
    try {
        installed = copyMode != 0 ? InstallFromTree() : InstallFromArchives();
    } catch (const std::exception& failure) {
        m_strFailure = failure.what();
        aqx::Log(aqx::LogLevel::error, "installation stopped: %s", failure.what());
    }
    // A transaction of its own that does not commit is rolled back when it goes.
    if (own && installed && !own.Commit(why)) {
        installed = false;
        m_strFailure = why;
    }
    aqx::Log(installed ? aqx::LogLevel::info : aqx::LogLevel::error, "installation %s",
             installed ? "complete" : "incomplete");
    if (installed) {
        CDialog::OnOK();
    } else {
        CDialog::OnCancel();
    }
}

BOOL CProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kEntryNameCommand:
            m_strFile = g_currentExtractor->m_strCurrentFile;
            UpdateData(FALSE);
            return TRUE;
        case kPercentCommand:
            m_progress.SetPos(g_currentExtractor->m_nPercent);
            ReportProgress(g_currentExtractor->m_nPercent);
            return TRUE;
        case kTreeFileCommand:
            m_strFile = g_treeCopier.m_strCurrentFile;
            // The position is the count before this file, so the first file shows 0 and the bar
            // reaches m_nTotalFiles only when InstallFromTree sets it at the end.
            m_progress.SetPos(m_nFilesNotified);
            ReportProgress(
                m_nTotalFiles > 0 ? static_cast<int>(100LL * m_nFilesNotified / m_nTotalFiles) : 0);
            ++m_nFilesNotified;
            UpdateData(FALSE);
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

bool CProgressDlg::InstallFromTree() {
    CString from;
    GetSetupScript().GetValue("Copy", "From", from);
    CString source;
    GetSourceFolder(source);
    source += from;
    CString destination;
    GetSetupScript().GetValue("General", "Destination", destination);
    aqx::Log(aqx::LogLevel::info, "copying %s into %s", source.GetString(),
             destination.GetString());

    g_treeCopier.SetDialog(this);
    m_nTotalFiles = g_treeCopier.CountFiles(source);
    m_progress.SetRange(0, static_cast<short>(m_nTotalFiles & 0xFFFF));
    m_nFilesNotified = 0;
    // g_treeCopier is global, so its failure count is cleared before each copy.
    g_treeCopier.m_nFailedFiles = 0;
    bool result = g_treeCopier.CopyTree(source, destination);
    if (!result)
        m_strFailure = g_treeCopier.m_strFailure;
    m_progress.SetPos(m_nTotalFiles);
    ReportProgress(100);
    return result;
}

bool CProgressDlg::InstallFromArchives() {
    struct Archive {
        const char* name;
        int folder;  // 0 destination, 1 Windows, 2 system
    };
    // Looked for in this order beside the installer; one that is not there is skipped.
    static const Archive kArchives[] = {{"Setup.aqx", 0}, {"Windows.aqx", 1}, {"System.aqx", 2}};
    CString source;
    GetSourceFolder(source);
    int found = 0;
    for (const Archive& archive : kArchives) {
        CString path = source + archive.name;
        if (!FileExists(path))
            continue;
        ++found;
        CString target;
        if (archive.folder == 0) {
            target = m_strDestination;
        } else {
            char folder[256] = {};
            if (archive.folder == 1) {
                GetWindowsDirectoryA(folder, 255);
            } else {
                GetSystemDirectoryA(folder, 255);
            }
            target = folder;
        }
        // SetTargetFolder expects the folder to end with a backslash.
        target += "\\";
        CArchiveExtractor extractor(this);
        // Set before Extract so that OnCommand reads this extractor's entry name and percentage.
        g_currentExtractor = &extractor;
        extractor.SetTargetFolder(target);
        extractor.Extract(path, 0);
        // What is installed already is rolled back: the other archives need not follow.
        if (extractor.m_nFailures > 0) {
            m_strFailure = extractor.m_strFailure;
            return false;
        }
    }
    // Finding no archive still counts as success, with only a warning.
    if (found == 0)
        aqx::Log(aqx::LogLevel::warning, "no archive to install beside the installer in %s",
                 source.GetString());
    return true;
}
