/*
 * Carries out the listing and removal of registered installations. RunUninstall keeps a fixed
 * order. It starts the run log and takes up unfinished earlier runs. It finds one registration by
 * the typed destination, or else by the product named in the Setup.ini beside setup. It asks the
 * user unless the run is unattended, removes under CRemovalDlg or with PercentPrinter on stdout,
 * and then tells the notes and either the failure, the files kept or the success, each with its
 * exit status.
 */
#include "app/maintenance.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "app/registrations.h"
#include "app/removal_dlg.h"
#include "app/run_log.h"
#include "app/say.h"
#include "app/setup_app.h"
#include "engine/interrupt.h"
#include "install/install_transaction.h"
#include "lzhuf/qx10_file.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "script/paths.h"
#include "script/setup_script.h"

namespace {

// The product of the distribution setup was started from; nullopt when no script is beside it.
std::optional<std::string> DistributionProductName() {
    // A missing Setup.ini gives nullopt before anything is loaded; a QX10-compressed one is loaded
    // as such.
    CString source;
    GetSourceFolder(source);
    CString script = source + "Setup.ini";
    CString name;
    if (!FileExists(script) ||
        !GetSetupScript().Load(script, aqx::IsQx10File(script) ? TRUE : FALSE))
        return std::nullopt;
    GetSetupScript().GetValue("General", "Name", name);
    return name.str();
}

// The progress on stdout, a line when the percentage moves.
class PercentPrinter : public aqx::UninstallObserver {
  public:
    void OnStep(const std::string&, std::size_t index, std::size_t count) override {
        // Example: index 3 of count 8 gives 300/8 = 37; with count 0 the percentage is 0, avoiding
        // a division by zero.
        int percent = count ? static_cast<int>(100 * index / count) : 0;
        if (percent == m_last)
            return;
        m_last = percent;
        std::printf("%3d%%\n", percent);
        std::fflush(stdout);
    }

  private:
    // Starts below any percentage, so the first step always prints a line, even 0%.
    int m_last = -1;
};

// Asks whether to go on: in a message box, or on the terminal when there is no display.
// nullopt when there is nobody to ask.
std::optional<bool> Confirm(const std::string& question, bool display) {
    if (display)
        return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    // Without a display, and with stdin not a terminal, nobody can answer; the caller turns this
    // into status 2.
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    Say(stderr, question);
    std::fputs("setup: [y/N] ", stderr);
    std::string answer;
    std::getline(std::cin, answer);
    // Only 'y', 'Y' or 'yes' count as yes; an empty line, end of input or anything else is a no.
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int ListInstalled() {
    std::vector<std::string> problems;
    std::vector<std::string> lines = DescribeRegistrations(&problems);
    for (const std::string& line : lines)
        std::printf("%s\n", aqx::Printable(line).c_str());
    for (const std::string& problem : problems)
        Say(stderr, problem);
    if (lines.empty() && problems.empty())
        Say(stderr, "no installation is registered");
    // A manifest that could not be read makes the status 1 even when the others were listed.
    return problems.empty() ? kExitInstalled : kExitFailed;
}

int RunUninstall(const SetupOptions& options, bool display) {
    std::string log = StartRunLog();
    RecoverEarlierRuns();
    std::string why;
    bool ambiguous = false;
    std::optional<aqx::Manifest> manifest;
    // A typed destination takes precedence over the distribution's product; any product registered
    // in that folder then matches.
    if (options.hasDestination) {
        manifest = FindRegistration(std::nullopt, options.destination, why, &ambiguous);
    } else if (auto product = DistributionProductName()) {
        manifest = FindRegistration(product, "", why, &ambiguous);
    } else {
        // No destination and no script means the user must name the folder, so this counts as
        // ambiguous and ends with status 2.
        ambiguous = true;
        why =
            "There is no Setup.ini beside setup to say which product to remove; name its "
            "folder: setup --uninstall=DESTINATION.";
    }
    if (!manifest) {
        Tell(why, MB_ICONERROR, display);
        // An ambiguous request gives status 2; no match, or a folder not on this machine, gives
        // status 1.
        return ambiguous ? kExitUsage : kExitFailed;
    }
    std::string name = manifest->name.empty() ? "the application" : manifest->name;
    std::string where = manifest->destination + " (" + manifest->destinationHost + ")";
    if (!options.unattended) {
        std::optional<bool> yes = Confirm(
            "Remove " + name + " from " + where + "?\n\nIts files, menu entries and settings go. " +
                (options.force ? "Files changed since they were installed go too."
                               : "Files changed since they were installed stay."),
            display);
        if (!yes) {
            Say(stderr, "there is no display and no terminal to ask whether to remove " + name +
                            "; setup --uninstall --unattended removes it without asking");
            return kExitUsage;
        }
        if (!*yes) {
            Say(stderr, "nothing was removed");
            return kExitFailed;
        }
    }

    aqx::UninstallOptions removal;
    removal.stateFolder = InstallStateFolder();
    removal.force = options.force;
    aqx::UninstallReport report;
    // With a display, the dialog runs the whole removal from its first timer tick, and its report
    // is moved out after DoModal returns.
    if (display) {
        CRemovalDlg dialog(*manifest, removal);
        dialog.DoModal();
        report = std::move(dialog.m_report);
    } else {
        PercentPrinter printer;
        report = aqx::Uninstall(*manifest, removal, printer);
    }

    std::string logLine = log.empty() ? std::string() : "\n\nThe log is " + log + ".";
    for (const std::string& note : report.notes)
        Say(stdout, note);
    // When a signal stopped the removal, the failure is told without a box.
    if (!report.failure.empty()) {
        Tell(name + " was not removed: " + report.failure + "\nEverything is as it was before." +
                 logLine,
             MB_ICONERROR, display && !aqx::InterruptSignal());
        return kExitFailed;
    }
    // Files kept (changed ones, unless --force) still end with status 1, and without --force the
    // message says how to remove them too.
    if (!report.kept.empty()) {
        std::string list;
        for (const std::string& kept : report.kept)
            list += "\n" + kept;
        Tell(name + " was removed from " + where + ", but these stay:" + list +
                 (options.force ? "" : "\n\nsetup --uninstall --force removes changed files too.") +
                 logLine,
             MB_ICONWARNING, display);
        return kExitFailed;
    }
    Tell(name + " was removed from " + where + ".", MB_ICONINFORMATION, display);
    return kExitInstalled;
}
