// The billboard: the installer's main window, a blue gradient with the application's and
// the maker's pictures, behind every dialog of the install sequence.
#pragma once

#include <string>
#include <vector>

#include "install/install_transaction.h"
#include "platform/gui/framework.h"
#include "ui/transparent_bitmap.h"

class CSetupDlg : public CDialog {
  public:
    explicit CSetupDlg(CWnd* parent = nullptr);

    // A script value with "$(Windows)", "$(System)", "$(Destination)" and "$(Source)" expanded.
    static CString ExpandMacros(const CString& text);

    BOOL OnInitDialog() override;

    CString m_strDestination;       // the folder chosen in the sequence
    bool m_bInstalled = false;      // every file installed, every action carried out, committed
    bool m_bStartProgram = true;    // the "Run" step may start the installed program
    bool m_bUnattended = false;     // failures go to stderr only, with no message box
    bool m_bScriptMissing = false;  // Setup.ini was not there or could not be read
    bool m_bRepair = false;         // repair the registered installation instead (setup_app.h)
    std::string m_strRepairFolder;

  protected:
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    BOOL OnEraseBkgnd(HDC dc) override;
    void OnTimer(std::uintptr_t id) override;
    void RunSequence();
    // The welcome, license and destination dialogs; true with the transaction begun in the
    // chosen folder.
    bool AskAndBegin(OwnedTransaction& transaction);
    // A repair's transaction, begun in the folder of the product's registration.
    bool BeginRepair(OwnedTransaction& transaction);
    // After a successful installation: the script's copies, deletions, INI values and program
    // group under the wait cursor, then the commit of the installation and the start of the
    // program or document named by "General" / "Run". An action that fails is logged; the
    // installation is then rolled back and nothing is started.
    void RunPostInstall(OwnedTransaction& transaction);
    // Tells the user (stderr, and a message box when there is a user) why the installation
    // ended without installing anything, and where the log is.
    void ReportFailure(const std::string& why);
    // A message for the user: on stderr (stdout for news that is good), and in a message box
    // when there is a user to read it.
    void Tell(const std::string& text, UINT icon);
    void CopyListedFiles();
    void DeleteListedFiles();
    // A copy of this program as "uninstall" in the destination: the product's own remover.
    void CopyUninstaller(OwnedTransaction& transaction);
    CString UninstallerPath() const;
    void AddFailures(std::vector<std::string> failures);
    std::vector<std::string> m_actionFailures;  // post-install entries that failed
    // The INI values, then the program group, with an item that starts the remover; true
    // when the group step ran.
    bool ApplyIniAndGroup();

    CString m_strScriptPath;
    HICON m_hIcon;
    CTransparentBitmap m_bmpApp;
    CTransparentBitmap m_bmpCompany;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// Fills the client area with horizontal bands from bright blue at the top to dark blue.
void DrawGradient(HWND window, HDC dc);

// The remover an installation leaves in its destination: a copy of setup by this name.
inline constexpr const char* kUninstallerName = "uninstall";

// The timer that starts the sequence once the billboard is up.
inline constexpr std::uintptr_t kSequenceTimer = 987;
