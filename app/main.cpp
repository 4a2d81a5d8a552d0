// setup: the installer. It reads no arguments of its own: Setup.ini beside it says it all.
#include <cstdio>

#include "app/setup_app.h"
#include "platform/display.h"

namespace {
CSetupApp theApp;
}

int main() {
    if (!aqx::X11Available()) {
        std::fprintf(stderr, "setup: there is no display to show the installation on (DISPLAY is not set or "
                             "the X server cannot be reached)\n");
        return 2;
    }
    return AfxWinMain();
}
