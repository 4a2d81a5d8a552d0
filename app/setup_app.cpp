#include "app/setup_app.h"

#include "app/setup_dlg.h"

BOOL CSetupApp::InitInstance() {
    Enable3dControlsStatic();
    CSetupDlg billboard;
    m_pMainWnd = &billboard;
    billboard.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
