#include "app/setup_app.h"

#include "app/setup_dlg.h"

BOOL CSetupApp::InitInstance() {
    Enable3dControlsStatic();
    CSetupDlg billboard;
    billboard.m_bStartProgram = m_bStartProgram;
    billboard.m_bUnattended = m_bUnattended;
    m_pMainWnd = &billboard;
    billboard.DoModal();
    m_pMainWnd = nullptr;
    m_bInstalled = billboard.m_bInstalled;
    m_strDestination = billboard.m_strDestination;
    return FALSE;
}
