/*
 * Runs a removal inside the progress dialog. OnInitDialog sets the caption and the bar's range and
 * starts a timer. The first tick runs Uninstall, with RemovalProgress moving the file name and the
 * bar, and then the dialog ends itself.
 */
#include "app/removal_dlg.h"

#include "install/display_pump.h"
#include "res/resource_ids.h"

namespace {

constexpr std::uintptr_t kRemovalTimer = 457;

// Moves the file name and the bar as the removal goes.
class RemovalProgress : public aqx::UninstallObserver {
  public:
    RemovalProgress(HWND dialog, CProgressCtrl& bar) : m_dialog(dialog), m_bar(bar) {}
    void OnStep(const std::string& what, std::size_t index, std::size_t count) override {
        // For a path without '/', rfind gives npos, and npos + 1 is 0, so the whole text is shown.
        std::string name = what.substr(what.rfind('/') + 1);
        ::SetDlgItemTextA(m_dialog, IDC_PROGRESS_FILE, name.c_str());
        m_bar.SetPos(count ? static_cast<int>(100 * index / count) : 0);
        LetDisplayCatchUp();
    }

  private:
    HWND m_dialog;
    CProgressCtrl& m_bar;
};

}  // namespace

CRemovalDlg::CRemovalDlg(const aqx::Manifest& manifest, const aqx::UninstallOptions& options,
                         CWnd* parent)
    : CDialog(IDD_PROGRESS, parent), m_manifest(manifest), m_options(options) {}

BOOL CRemovalDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(("Removing " + m_manifest.name + "...").c_str());
    m_progress.SubclassDlgItem(IDC_PROGRESS_BAR, this);
    m_progress.SetRange(0, 100);
    SetTimer(kRemovalTimer, 10, nullptr);
    return TRUE;
}

void CRemovalDlg::OnTimer(std::uintptr_t) {
    // The timer is killed first so the removal runs only once; the 10 ms delay lets the dialog be
    // drawn before the removal starts.
    KillTimer(kRemovalTimer);
    RemovalProgress progress(m_hWnd, m_progress);
    m_report = aqx::Uninstall(m_manifest, m_options, progress);
    m_progress.SetPos(100);
    LetDisplayCatchUp(true);
    CDialog::OnOK();
}
