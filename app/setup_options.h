// What setup is asked to do: its command line.
//
//   setup                                  the install sequence on the display
//   setup --unattended [--destination=PATH] [--accept-license] [--no-run] [--screenshots=DIR]
//   setup --repair[=DESTINATION] [--unattended]
//   setup --uninstall[=DESTINATION] [--unattended] [--force]
//   setup --list-installed | --recover | --help | --version
//
// A copy of setup named "uninstall" (the one an installation leaves in its destination) is
// setup --uninstall of the folder it is in, also when started through a link of another name.
#pragma once

#include <string>

enum class SetupMode { install, recover, repair, uninstall, listInstalled };

struct SetupOptions {
    SetupMode mode = SetupMode::install;
    bool unattended = false;
    // The folder to install into (--destination) or to repair or uninstall, as typed.
    bool hasDestination = false;
    std::string destination;
    bool acceptLicense = false;
    bool startProgram = true;
    bool force = false;            // uninstall: files changed since go too
    std::string screenshotFolder;  // host folder for a PNG of each dialog; empty for none
};

// Reads setup's arguments (argv[0] too: the name it was started by); false with error set
// when they cannot be understood.
bool ParseSetupArguments(int argc, char** argv, SetupOptions& options, std::string& error);
