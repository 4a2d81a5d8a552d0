// CRemovalDlg: the progress dialog under which an installation is taken away.
//
// It is the installation's progress dialog with another caption: no button (a removal is not
// stopped halfway but by a signal, which undoes it), the file at hand and the bar. Its first
// timer tick runs the whole removal and the dialog then ends itself; m_report says how it went.
#pragma once

#include "engine/uninstall.h"
#include "platform/gui/framework.h"

class CRemovalDlg : public CDialog {
  public:
    CRemovalDlg(const aqx::Manifest& manifest, const aqx::UninstallOptions& options,
                CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    aqx::UninstallReport m_report;

  protected:
    void OnTimer(std::uintptr_t id) override;
    void OnCancel() override {}

  private:
    const aqx::Manifest& m_manifest;
    const aqx::UninstallOptions& m_options;
    CProgressCtrl m_progress;
};
