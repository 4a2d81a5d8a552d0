// The application object: runs the billboard as the main window and ends with it.
#pragma once

#include "platform/framework.h"

class CSetupApp : public CWinApp {
public:
    CSetupApp() = default;
    // Runs the billboard modally and returns FALSE, so the program ends when it closes.
    BOOL InitInstance() override;

    // For runs without a user: whether the sequence may start the installed program, and
    // what the billboard reported when it closed.
    bool m_bStartProgram = true;
    bool m_bUnattended = false;  // no user to answer a message box
    bool m_bInstalled = false;
    CString m_strDestination;
};
