/*
 * Runs the billboard modally with the application's run settings, copies back what it reported
 * when it closed, and turns that report into an exit status.
 */
#include "app/setup_app.h"

#include "app/setup_dlg.h"
#include "platform/core/log.h"

BOOL CSetupApp::InitInstance() {
    Enable3dControlsStatic();
    CSetupDlg billboard;
    billboard.m_bStartProgram = m_bStartProgram;
    billboard.m_bUnattended = m_bUnattended;
    billboard.m_bRepair = m_bRepair;
    billboard.m_strRepairFolder = m_strRepairFolder;
    m_pMainWnd = &billboard;
    billboard.DoModal();
    // The billboard lives on this stack frame, so the main window pointer is cleared before it
    // goes.
    m_pMainWnd = nullptr;
    m_bInstalled = billboard.m_bInstalled;
    m_bScriptMissing = billboard.m_bScriptMissing;
    m_strDestination = billboard.m_strDestination;
    return FALSE;
}

int ExitStatusOf(const CSetupApp& app) {
    if (app.m_bScriptMissing)
        return kExitUsage;
    if (!app.m_bInstalled || aqx::LoggedErrorCount() > 0)
        return kExitFailed;
    return kExitInstalled;
}
