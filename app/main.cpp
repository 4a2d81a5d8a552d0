// setup: the installer. Without arguments Setup.ini beside it says it all; --unattended
// runs the same installation without a user (see unattended.h); the other options repair,
// list and remove what it installed (setup_options.h).
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/bundle_commands.h"
#include "app/maintenance.h"
#include "app/run_log.h"
#include "app/say.h"
#include "app/setup_app.h"
#include "app/setup_options.h"
#include "app/unattended.h"
#include "engine/interrupt.h"
#include "platform/core/product.h"
#include "platform/core/version.h"
#include "platform/core/xdg.h"
#include "platform/display/backends.h"
#include "platform/gfx/embedded_face.h"

namespace {

// The application object: a repair sets its fields before AfxWinMain runs the interactive
// installation, and ExitStatusOf reads the status from it afterwards.
CSetupApp theApp;

// Printed with the help on stdout, and on stderr after arguments that do not parse.
constexpr const char* kUsage =
    "usage: setup\n"
    "       setup --unattended [--destination=PATH] [--accept-license] [--no-run] "
    "[--screenshots=DIR]\n"
    "       setup --repair[=DESTINATION] [--unattended]\n"
    "       setup --uninstall[=DESTINATION] [--unattended] [--force]\n"
    "       setup --list-installed | --recover | --help | --version | --licenses\n"
    "       setup --check | --info    (a bundle)\n";

constexpr const char* kHelp =
    "\n"
    "Installs the application whose distribution this program stands in: Setup.ini beside\n"
    "it (plain or QX10-compressed) says what to install and where.\n"
    "\n"
    "Without options setup shows its window on the X display and asks the user.\n"
    "  --unattended        install without a user, answering the dialogs from the options\n"
    "  --destination=PATH  the folder to install into (default: the script's); a Windows\n"
    "                      path (C:\\Apps\\X) or a host one (/opt/x, ~/apps/x, or relative\n"
    "                      to the current folder)\n"
    "  --accept-license    accept the license agreement (without it the run stops, status 3)\n"
    "  --no-run            do not start the installed program at the end\n"
    "  --screenshots=DIR   save a PNG of each dialog into DIR\n"
    "  (--destination PATH and --screenshots DIR work as well)\n"
    "\n"
    "  --repair[=DESTINATION]\n"
    "                      put back the files of this distribution's product that are\n"
    "                      missing or changed in the folder it was installed into\n"
    "  --uninstall[=DESTINATION]\n"
    "                      remove an installation: its files, menu entries and INI values;\n"
    "                      without DESTINATION, this distribution's product (the program\n"
    "                      \"uninstall\" an installation leaves removes its own)\n"
    "  --force             with --uninstall: remove files changed since they were\n"
    "                      installed too (otherwise they stay and are listed)\n"
    "  --list-installed    list the registered installations: name, folder, date, files\n"
    "  --recover           finish or undo installations that a kill or a power loss left\n"
    "                      unfinished, then stop (every run of setup does this first)\n"
    "  --help              show this help and stop\n"
    "  --version           show the version and stop\n"
    "  --licenses          show the licence of the text face built into setup and stop\n"
    "  --check             a bundle (aqx bundle): read every file it carries and name the\n"
    "                      first damaged one\n"
    "  --info              a bundle: what it installs (title, name, destination, files)\n"
    "\n"
    "Exit status: 0 done, 1 failed or cancelled (everything undone) or, for a removal,\n"
    "something stayed, 2 bad usage, no display, no home folder, no readable Setup.ini or\n"
    "no single installation to repair or remove, 3 license not accepted.\n";

// Drive C: and the menus live in the home folder: without one there is nowhere to install.
bool HasHome(bool withDisplay) {
    // An empty reason means the home folder is there; otherwise the reason is told, in a box too
    // when a display is to be used.
    std::string why = aqx::MissingHomeReason();
    if (why.empty())
        return true;
    Tell(why, MB_ICONERROR, withDisplay);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Drive C:, the log and the menu entries are the product's, whatever the file is called.
    aqx::SetProductName("aqx");
    // A file-size limit then fails the write that passes it, which is reported and leaves
    // the old file, instead of killing the installer with its dialog open.
    std::signal(SIGXFSZ, SIG_IGN);
    // The informational options are recognised only as the sole argument and need neither a home
    // folder nor a display; combined with other arguments, they go through ParseSetupArguments.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s%s", kUsage, kHelp);
        return kExitInstalled;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("setup (aqx) %s\n", aqx::kVersion);
        return kExitInstalled;
    }
    // The bundle commands return their own status: 2 when this program is no bundle, 1 when the
    // check finds damage.
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0)
        return CheckOwnBundle();
    if (argc == 2 && std::strcmp(argv[1], "--info") == 0)
        return DescribeOwnBundle();
    if (argc == 2 && std::strcmp(argv[1], "--licenses") == 0) {
        std::string_view license = aqx::EmbeddedFaceLicense();
        // Printed with %.*s and the view's size, because a string_view need not end in a null
        // character.
        std::printf(
            "setup draws text with the Liberation Sans face built into it where no font "
            "is installed. Its licence:\n\n%.*s",
            static_cast<int>(license.size()), license.data());
        return kExitInstalled;
    }
    SetupOptions options;
    std::string error;
    // A bad argument prints the parser's reason, then the usage, and ends with status 2.
    if (!ParseSetupArguments(argc, argv, options, error)) {
        Say(stderr, error);
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Recovery and listing only print, so they never open a display, even when one is available.
    bool quiet = options.mode == SetupMode::recover || options.mode == SetupMode::listInstalled;
    // With --unattended no display is opened either, whatever the environment offers.
    bool display = !options.unattended && !quiet && aqx::UserDisplayAvailable();
    // Every mode from here on needs the home folder, so its absence stops them all with status 2
    // before any display is opened.
    if (!HasHome(display))
        return kExitUsage;
    if (display)
        aqx::OpenDisplay();
    // Recovery, listing and removal finish inside the switch; repair and install fall through to
    // the installation below, and a repair differs only in the fields it sets on theApp.
    switch (options.mode) {
        case SetupMode::recover: {
            StartRunLog();
            // With true, a line is printed when nothing was left unfinished; any entry that could
            // not be put back makes the status 1.
            int problems = RecoverEarlierRuns(true);
            return problems == 0 ? kExitInstalled : kExitFailed;
        }
        case SetupMode::listInstalled:
            return ListInstalled();
        case SetupMode::uninstall: {
            int status = RunUninstall(options, display);
            // A removal stopped by a signal ends as the signal would have, like the installations
            // below.
            aqx::EndWithInterrupt();
            return status;
        }
        case SetupMode::repair:
            theApp.m_bRepair = true;
            // Without --repair=DESTINATION the folder is left empty.
            theApp.m_strRepairFolder = options.hasDestination ? options.destination : "";
            break;
        case SetupMode::install:
            break;
    }
    // An unattended run, install or repair, goes through RunUnattended whether or not a display
    // exists.
    if (options.unattended) {
        int status = RunUnattended(options);
        // An installation stopped by a signal was rolled back: end as the signal would have.
        aqx::EndWithInterrupt();
        return status;
    }
    // Reached only by an interactive run that found no usable display.
    if (!display) {
        std::fprintf(
            stderr,
            "setup: there is no display to show the installation on (DISPLAY is not set, the "
            "X server cannot be reached, or AQX_DISPLAY=headless); setup --unattended installs "
            "without one\n");
        return kExitUsage;
    }
    // Starts the run log and takes up unfinished earlier runs before AfxWinMain shows the first
    // dialog.
    StartRunLog();
    RecoverEarlierRuns();
    AfxWinMain();
    aqx::EndWithInterrupt();
    return ExitStatusOf(theApp);
}
