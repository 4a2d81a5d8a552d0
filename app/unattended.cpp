/*
 * Drives the installer with no user: the headless display runs the usual sequence, a queued step
 * answers each dialog from the options, and a watcher prints each installed file and each new
 * percentage. RunUnattended starts the run log, recovers earlier runs, installs the headless
 * display with a stall handler that exits, queues the first answer step and sets the application's
 * flags. It then runs the framework's main loop. Each answer step queues its successor only when
 * it acted. Afterwards the watcher and the steps are cleared, and the application's outcome, or a
 * declined license, becomes the exit status and a closing line.
 */
#include "app/unattended.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/run_log.h"
#include "app/say.h"
#include "app/setup_app.h"
#include "install/install_events.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "platform/display/headless.h"
#include "res/resource_ids.h"

namespace headless = aqx::headless;

namespace {

// The dialog template a window was made from; 0 for any other window.
UINT TemplateOf(HWND window) {
    // A window with no framework object, or one that is not a CDialog, yields 0.
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window));
    return dialog ? dialog->m_nIDTemplate : 0;
}

// Prints each installed file and each new percentage.
class ProgressPrinter : public CInstallWatcher {
  public:
    void OnFileInstalled(const CString& target) override {
        std::printf("installed %s\n", aqx::Printable(target.str()).c_str());
    }
    void OnFileFailed(const CString& target, const CString& why) override {
        std::printf("FAILED %s: %s\n", aqx::Printable(target.str()).c_str(),
                    aqx::Printable(why.str()).c_str());
    }
    // m_last starts at -1, so the first report prints even when it is 0, and a repeated percentage
    // prints once.
    void OnProgress(int percent) override {
        if (percent == m_last)
            return;
        m_last = percent;
        std::printf("%3d%%\n", percent);
        // Flushed so that a reader on a pipe sees each percentage as it comes.
        std::fflush(stdout);
    }

  private:
    int m_last = -1;
};

// Answers the dialogs of the sequence as they come up, one action per call.
class Answerer {
  public:
    explicit Answerer(const SetupOptions& options) : m_options(options) {}

    bool m_licenseDeclined = false;
    bool m_screenshotFailed = false;

    // A driver step: true when it acted (the program has work again).
    bool Step() {
        HWND active = headless::ActiveWindow();
        if (!active)
            return false;
        // Each new active window is pictured once, including the billboard and the progress
        // dialog, which get no answer.
        if (active != m_lastSeen) {
            m_lastSeen = active;
            Screenshot(active);
        }
        UINT templateId = TemplateOf(active);
        if (templateId == IDD_SETUP || templateId == IDD_PROGRESS || active == m_answered)
            return false;  // nothing to answer: the sequence or the installation is at work
        // Remembered so that a dialog still active after its click is not answered a second time.
        m_answered = active;
        switch (templateId) {
            case IDD_WELCOME:
                headless::ClickControl(active, IDOK);
                return true;
            case IDD_LICENSE:
                // Clicking IDCANCEL ends the sequence, and the run's status becomes
                // kExitLicenseDeclined.
                if (!m_options.acceptLicense) {
                    m_licenseDeclined = true;
                    std::fprintf(
                        stderr,
                        "setup: the license agreement was not accepted; read it and run again with "
                        "--accept-license to accept it\n");
                }
                headless::ClickControl(active, m_options.acceptLicense ? IDOK : IDCANCEL);
                return true;
            case IDD_DESTINATION:
                // Without --destination, the dialog's own initial text stands, and the printed
                // line shows which folder is used.
                if (m_options.hasDestination)
                    headless::SetControlText(active, IDC_DESTINATION_PATH, m_options.destination);
                std::printf(
                    "destination %s\n",
                    aqx::Printable(headless::ControlText(active, IDC_DESTINATION_PATH)).c_str());
                headless::ClickControl(active, IDOK);
                return true;
            default:
                // Any other window is shut through its close box, which the sequence dialogs take
                // as a cancel.
                Say(stderr, "closing an unexpected window '" + GetWindowTextString(active) + "'");
                headless::CloseBox(active);
                return true;
        }
    }

  private:
    void Screenshot(HWND window) {
        if (m_options.screenshotFolder.empty())
            return;
        char name[64];
        // Numbered in order of appearance: the third new window in the destination dialog gives
        // "03-destination.png".
        std::snprintf(name, sizeof name, "%02d-%s.png", ++m_shots, ShotName(window));
        std::string path = m_options.screenshotFolder + "/" + name;
        std::string error;
        // The pictures are a by-product: the installation stands without them.
        if (!headless::SaveScreenshot(path, &error)) {
            aqx::Log(aqx::LogLevel::warning, "cannot save the screenshot %s: %s", path.c_str(),
                     error.c_str());
            // std::exchange returns the earlier flag, so only the first failure reaches stderr;
            // every failure is logged.
            if (!std::exchange(m_screenshotFailed, true))
                Say(stderr, "warning: cannot save screenshots into " + m_options.screenshotFolder +
                                ": " + error);
        }
    }
    static const char* ShotName(HWND window) {
        switch (TemplateOf(window)) {
            case IDD_SETUP:
                return "billboard";
            case IDD_WELCOME:
                return "welcome";
            case IDD_LICENSE:
                return "license";
            case IDD_DESTINATION:
                return "destination";
            case IDD_PROGRESS:
                return "progress";
            default:
                return "window";
        }
    }

    const SetupOptions& m_options;
    HWND m_lastSeen = nullptr;
    HWND m_answered = nullptr;
    int m_shots = 0;
};

// The step holds the answerer by reference, so the answerer must outlive the main loop;
// RunUnattended clears the steps before it returns.
void AddAnswerStep(Answerer& answerer) {
    headless::AddStep([&answerer] {
        if (!answerer.Step())
            return false;
        AddAnswerStep(answerer);  // queued behind this one, which the driver then drops
        return true;
    });
}

}  // namespace

int RunUnattended(const SetupOptions& options) {
    std::string log = StartRunLog();
    RecoverEarlierRuns();
    if (!options.screenshotFolder.empty()) {
        std::error_code ignored;
        // Errors are ignored here; a folder that cannot be made shows up at the first screenshot
        // save.
        std::filesystem::create_directories(options.screenshotFolder, ignored);
    }
    headless::Install();
    // The handler captures the log path by value and exits the process with kExitFailed, skipping
    // the summary below.
    headless::SetStallHandler([log](const std::string& why) {
        Say(stderr, "the installation stopped: " + why);
        if (!log.empty())
            std::fprintf(stderr, "setup: log: %s\n", log.c_str());
        std::exit(kExitFailed);
    });
    Answerer answerer(options);
    AddAnswerStep(answerer);
    ProgressPrinter printer;
    SetInstallWatcher(&printer);

    // InitInstance copies these flags into the billboard, so they must be set before AfxWinMain.
    auto* app = dynamic_cast<CSetupApp*>(AfxGetApp());
    app->m_bStartProgram = options.startProgram;
    app->m_bUnattended = true;
    AfxWinMain();
    SetInstallWatcher(nullptr);
    headless::ClearSteps();

    // kExitUsage for a missing script, kExitFailed when nothing was installed or an error was
    // logged, else kExitInstalled; a declined license overrides all of them with
    // kExitLicenseDeclined.
    int status = ExitStatusOf(*app);
    if (answerer.m_licenseDeclined) {
        status = kExitLicenseDeclined;
    } else if (app->m_bScriptMissing) {
        // Said already: there was nothing to install.
    } else if (!app->m_bInstalled) {
        std::printf("setup: the installation did not complete; nothing of it was kept\n");
    } else if (std::size_t errors = aqx::LoggedErrorCount(); errors > 0) {
        Say(stdout, "installed into " + app->m_strDestination.str() + ", but " +
                        std::to_string(errors) + " step(s) failed");
    } else {
        // With no host form of the destination, the line says it is not on this machine.
        auto host = aqx::ToHostPath(app->m_strDestination.str());
        Say(stdout, (app->m_bRepair ? "repaired in " : "installed into ") +
                        app->m_strDestination.str() + " (" + host.value_or("not on this machine") +
                        ")");
    }
    if (!log.empty())
        std::printf("setup: log: %s\n", log.c_str());
    return status;
}
