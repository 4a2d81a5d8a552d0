// The unattended installation: the same sequence as a user's, answered from the command
// line on the headless display.
//
//   setup --unattended [--destination=PATH] [--accept-license] [--no-run] [--screenshots=DIR]
//
// Continue on the welcome dialog; Accept on the license only with --accept-license (else
// the run stops with exit status 3); PATH, or the script's default, in the destination
// dialog. Each installed file and the progress go to stdout, the log's path at the end.
#pragma once

#include "app/setup_options.h"

// Runs the installation without a user; returns the exit status.
int RunUnattended(const SetupOptions& options);
