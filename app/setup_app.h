// The application object: runs the billboard as the main window and ends with it.
#pragma once

#include <string>

#include "platform/gui/framework.h"

class CSetupApp : public CWinApp {
  public:
    CSetupApp() = default;
    // Runs the billboard modally and returns FALSE, so the program ends when it closes.
    BOOL InitInstance() override;

    // For runs without a user: whether the sequence may start the installed program, and
    // what the billboard reported when it closed.
    bool m_bStartProgram = true;
    bool m_bUnattended = false;  // no user to answer a message box
    // Repair the registered installation in this folder (typed; empty: the only one there is
    // of the product) instead of installing.
    bool m_bRepair = false;
    std::string m_strRepairFolder;
    bool m_bInstalled = false;
    bool m_bScriptMissing = false;  // Setup.ini was not there or could not be read
    CString m_strDestination;
};

// Exit statuses of a run.
inline constexpr int kExitInstalled = 0;
inline constexpr int kExitFailed = 1;  // failed or cancelled: nothing of it was kept
inline constexpr int kExitUsage = 2;   // bad arguments, no display, no home, no script
inline constexpr int kExitLicenseDeclined = 3;

// How a run that has ended went: installed with every step carried out, or why not.
int ExitStatusOf(const CSetupApp& app);
