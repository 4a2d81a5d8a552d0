/*
 * Parses setup's command line into SetupOptions in one pass, then checks the combination. The
 * program's file name, or the name it was started by, selects uninstall of the program's own
 * folder before any argument is read. Each argument then sets a field or a mode, counts the modes
 * and marks whether it belongs only to an installation. After the loop these marks are checked
 * against the final mode, and any argument to a plain install requires --unattended.
 */
#include "app/setup_options.h"

#include <filesystem>
#include <string_view>

#include "platform/core/path.h"

bool ParseSetupArguments(int argc, char** argv, SetupOptions& options, std::string& error) {
    std::string_view program = argc > 0 ? argv[0] : "setup";
    // The file, whatever name (a symlink, a shell alias) started it.
    std::filesystem::path self = aqx::ProgramFile();
    // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // compared: "uninstall" and "/opt/x/uninstall" both match.
    if (self.filename() == "uninstall" || program.substr(program.rfind('/') + 1) == "uninstall") {
        options.mode = SetupMode::uninstall;
        options.hasDestination = true;
        // This is not counted as a mode, so a later --repair or --uninstall may still replace it,
        // keeping this folder unless it names its own after '='.
        options.destination = self.empty() ? std::string(".") : self.parent_path().string();
    }
    // Set by every option that only an installation takes; checked against the final mode after
    // the loop.
    bool installOption = false;
    // Counts every appearance of --recover, --list-installed, --repair and --uninstall, so one
    // given twice also fails the check below.
    int modes = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // "--option=VALUE" or "--option VALUE", as users of other programs type them; false
        // with an error for the option last, with no value after it.
        bool missingValue = false;
        auto valueOf = [&](std::string_view option, std::string& value) {
            if (argument == option) {
                // Last on the line: true is still returned, with missingValue set, so the caller
                // reports a missing value rather than an unknown argument.
                missingValue = i + 1 >= argc;
                if (!missingValue)
                    value = argv[++i];
                return true;
            }
            // The prefix must be followed by '=', so "--destinationX" is unknown; "--destination="
            // gives an empty value.
            if (argument.size() <= option.size() || argument.substr(0, option.size()) != option ||
                argument[option.size()] != '=')
                return false;
            value = argument.substr(option.size() + 1);
            return true;
        };
        // --repair and --uninstall name their folder with "=", or not at all.
        auto mode = [&](std::string_view option, SetupMode which) {
            // Takes the option exactly or followed by '=': "--repairs" fails the second test, and
            // "--repair=" sets hasDestination with an empty folder, which the caller refuses.
            if (argument.substr(0, option.size()) != option ||
                (argument.size() > option.size() && argument[option.size()] != '='))
                return false;
            options.mode = which;
            ++modes;
            if (argument.size() > option.size()) {
                options.hasDestination = true;
                options.destination = argument.substr(option.size() + 1);
            }
            return true;
        };
        if (argument == "--unattended") {
            options.unattended = true;
        } else if (argument == "--recover") {
            options.mode = SetupMode::recover;
            ++modes;
        } else if (argument == "--list-installed") {
            options.mode = SetupMode::listInstalled;
            ++modes;
        } else if (mode("--repair", SetupMode::repair) ||
                   mode("--uninstall", SetupMode::uninstall)) {
            if (options.hasDestination && options.destination.empty()) {
                error = std::string(argument) + " needs a folder after the '='";
                return false;
            }
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument == "--accept-license") {
            options.acceptLicense = installOption = true;
        } else if (argument == "--no-run") {
            options.startProgram = false;
            installOption = true;
        } else if (valueOf("--destination", options.destination)) {
            // An empty one is the installation's to refuse, as an empty edit box would be.
            options.hasDestination = installOption = true;
            if (missingValue) {
                error = "--destination needs a folder";
                return false;
            }
        } else if (valueOf("--screenshots", options.screenshotFolder)) {
            installOption = true;
            // Unlike an empty --destination, an empty screenshot folder is refused here.
            if (options.screenshotFolder.empty()) {
                error = "--screenshots needs a folder";
                return false;
            }
        } else {
            error = "unknown argument '" + std::string(argument) + "'";
            return false;
        }
    }
    bool alone = options.mode == SetupMode::recover || options.mode == SetupMode::listInstalled;
    // argc > 2 means anything beside the lone mode: "setup --recover --unattended" has argc 3 and
    // fails.
    if (modes > 1 || (alone && argc > 2)) {
        error = alone ? "--recover and --list-installed take no other option"
                      : "--repair and --uninstall go alone";
        return false;
    }
    if (options.force && options.mode != SetupMode::uninstall) {
        error = "--force goes with --uninstall";
        return false;
    }
    // Checked against the final mode, so --no-run is refused with --repair whichever of them comes
    // first.
    if (installOption && options.mode != SetupMode::install) {
        error =
            "--destination, --accept-license, --no-run and --screenshots are for an "
            "installation";
        return false;
    }
    // "setup --no-run" fails here, while "setup" alone and "setup --unattended --no-run" pass.
    if (options.mode == SetupMode::install && !options.unattended && argc > 1) {
        error = "these options need --unattended";
        return false;
    }
    return true;
}
