// The application object: shows the billboard as the main window and ends when it closes.
#pragma once

#include "platform/framework.h"

class CSetupApp : public CWinApp {
public:
    CSetupApp() = default;
    // Runs the billboard modally and returns FALSE, so the program ends when it closes.
    BOOL InitInstance() override;
};
