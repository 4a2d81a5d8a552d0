// The unattended installation: the same sequence as a user's, answered from the command
// line on the headless display.
//
//   setup --unattended [--destination=PATH] [--accept-license] [--no-run] [--screenshots=DIR]
//
// Continue on the welcome dialog; Accept on the license only with --accept-license (else
// the run stops with exit status 3); PATH, or the script's default, in the destination
// dialog. Each installed file and the progress go to stdout, the log's path at the end.
#pragma once

#include <string>

#include "app/setup_app.h"

struct UnattendedOptions {
    bool unattended = false;
    bool recover = false;  // only take up installations that earlier runs left unfinished
    bool hasDestination = false;
    std::string destination;
    bool acceptLicense = false;
    bool startProgram = true;
    std::string screenshotFolder;  // host folder for a PNG of each dialog; empty for none
};

// Reads setup's arguments; false with error set when they cannot be understood.
bool ParseSetupArguments(int argc, char** argv, UnattendedOptions& options, std::string& error);

// Runs the installation without a user; returns the exit status.
int RunUnattended(const UnattendedOptions& options);
