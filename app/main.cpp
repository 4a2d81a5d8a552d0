// setup: the installer. Without arguments Setup.ini beside it says it all; --unattended
// runs the same installation without a user (see unattended.h).
#include <csignal>
#include <cstdio>

#include "app/run_log.h"
#include "app/setup_app.h"
#include "app/unattended.h"
#include "engine/interrupt.h"
#include "platform/display.h"

namespace {

CSetupApp theApp;

constexpr const char* kUsage =
    "usage: setup\n"
    "       setup --unattended [--destination=PATH] [--accept-license] [--no-run] "
    "[--screenshots=DIR]\n"
    "       setup --recover\n";

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit then fails the write that passes it, which is reported and leaves
    // the old file, instead of killing the installer with its dialog open.
    std::signal(SIGXFSZ, SIG_IGN);
    UnattendedOptions options;
    std::string error;
    if (!ParseSetupArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "setup: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    if (options.recover) {
        StartRunLog();
        int problems = RecoverEarlierRuns(true);
        return problems == 0 ? kExitInstalled : kExitFailed;
    }
    if (options.unattended) {
        int status = RunUnattended(options);
        // An installation stopped by a signal was rolled back: end as the signal would have.
        aqx::EndWithInterrupt();
        return status;
    }
    if (!aqx::X11Available()) {
        std::fprintf(
            stderr,
            "setup: there is no display to show the installation on (DISPLAY is not set or "
            "the X server cannot be reached); setup --unattended installs without one\n");
        return kExitUsage;
    }
    StartRunLog();
    RecoverEarlierRuns();
    int status = AfxWinMain();
    aqx::EndWithInterrupt();
    return status;
}
