// What setup does for an installation once it is there: listing the registered ones and
// taking one away (setup --list-installed, setup --uninstall, the installed "uninstall").
// A repair is an installation of its own (setup_dlg.h).
#pragma once

#include "app/setup_options.h"

// Prints the registered installations; returns the exit status.
int ListInstalled();

// Removes the installation that options name: asked first (a message box on the display, a
// question on the terminal, nothing with --unattended), then under a progress dialog or with
// the progress on stdout. Returns the exit status: 0 when everything went, 1 when something
// stayed, failed or the user said no, 2 when the installation meant is not clear.
int RunUninstall(const SetupOptions& options, bool display);
