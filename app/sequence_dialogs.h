// The dialogs the user answers before the installation: welcome, license, destination.
// Each returns IDOK to go on and IDCANCEL (Exit, decline, close box, Esc) to stop.
#pragma once

#include "platform/gui/framework.h"

class CWelcomeDlg : public CDialog {
  public:
    explicit CWelcomeDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    CString m_strMessage;
    CString m_strTitle;

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
};

class CLicenseDlg : public CDialog {
  public:
    // Reads the agreement from the file; an unreadable file leaves it empty.
    explicit CLicenseDlg(LPCSTR licensePath, CWnd* parent = nullptr);

    CString m_strLicense;

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
};

class CDestinationDlg : public CDialog {
  public:
    explicit CDestinationDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    CString m_strPath;  // the destination folder, as typed or chosen; not checked

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnBrowse();
};
