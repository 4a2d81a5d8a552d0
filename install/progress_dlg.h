// CProgressDlg: the modal dialog under which every file of the product is installed.
//
// It has no buttons. Its first timer tick runs the whole installation, a tree copy or the
// extraction of the archives as the script's "CopyMode" says, and the dialog then ends
// itself: IDOK when everything was installed, IDCANCEL when anything was not (m_strFailure
// then says why). The installation goes through the current transaction (install_transaction.h),
// or one of the dialog's own when it runs alone. While it runs, the copy and extraction code
// sends it the commands below, which move the file name and the bar, and lets the display
// catch up, so the dialog shows every file and repaints.
#pragma once

#include "platform/gui/framework.h"

// Commands sent (with lParam 0) by the extraction and by the tree copy.
inline constexpr UINT kEntryNameCommand = 1224;  // show g_currentExtractor's entry name
inline constexpr UINT kPercentCommand = 1225;    // bar at g_currentExtractor's percentage
inline constexpr UINT kTreeFileCommand = 1425;   // show g_treeCopier's file, bar at files done

inline constexpr std::uintptr_t kInstallTimer = 456;

class CProgressDlg : public CDialog {
  public:
    explicit CProgressDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    // Copies the distribution's tree into the script's destination; true when every level
    // was listed and every file copied.
    bool InstallFromTree();
    // Extracts Setup.aqx, Windows.aqx and System.aqx, those that exist, into the destination,
    // the Windows folder and the system folder; true when every entry was installed (the
    // first archive that fails ends it).
    bool InstallFromArchives();

    CProgressCtrl m_progress;
    CString m_strFile;
    CString m_strDestination;  // set by the caller before DoModal
    int m_nTotalFiles = 0;
    int m_nFilesNotified = 0;
    CString m_strFailure;  // why the installation failed, for the user

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(std::uintptr_t id) override;
    // The installation cannot be stopped halfway: Esc does nothing.
    void OnCancel() override {}
};
