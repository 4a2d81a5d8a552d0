// The folder chooser behind the destination dialog's Browse button. It opens in the
// process's current folder and follows the user through folders, ".." and the drives;
// Select gives the folder that is open (without a trailing backslash, a drive root keeps
// its own), Cancel leaves the caller's string as it was. The current folder stays where
// the user left it.
#pragma once

#include "platform/gui/framework.h"

class CFolderDialog : public CDialog {
  public:
    CFolderDialog(CString* folder, LPCSTR title);
    BOOL OnInitDialog() override;

    CString* m_pstrFolder;  // the caller's string; not owned
    CString m_strTitle;

  protected:
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Refresh();
    void OpenSelected();
};
