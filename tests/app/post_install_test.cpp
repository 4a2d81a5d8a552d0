// The steps after a successful installation, run by the billboard on the headless display
// with a distribution folder, a destination C:\App and a desktop of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/setup_dlg.h"
#include "platform/core/ini.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/desktop/dde.h"
#include "platform/display/headless.h"
#include "script/setup_script.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/headless_fixture.h"

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// A billboard that goes straight to the post-install steps once it is up. It hides first,
// as it is when another program's window has come in front of it.
class PostInstallBillboard : public CSetupDlg {
  public:
    bool m_shownAfterwards = false;

  protected:
    void OnTimer(std::uintptr_t) override {
        KillTimer(kSequenceTimer);
        ShowWindow(SW_HIDE);
        OwnedTransaction transaction;
        std::string why;
        EXPECT_TRUE(transaction.Begin("C:\\App", why)) << why;
        m_strDestination = transaction->Destination();
        RunPostInstall(transaction);
        m_shownAfterwards = IsWindowVisible();
        OnCancel();
    }
};

class PostInstallTest : public aqx::test::HeadlessFolderTest<aqx::test::DesktopTest> {
  protected:
    void SetUp() override {
        HeadlessFolderTest::SetUp();
        aqx::SetModulePathOverride("C:\\dist\\setup");
        GetSetupScript().RemoveAll();
        fs::create_directories(m_driveC + "/App");
        m_previousLog = aqx::SetLogSink([this](aqx::LogLevel level, const std::string& line) {
            CWinApp* app = AfxGetApp();
            m_log.push_back({level, line, app ? app->m_nWaitCursorCount : -1});
        });
    }
    void TearDown() override {
        aqx::SetLogSink(m_previousLog);
        aqx::SetModulePathOverride("");
        GetSetupScript().RemoveAll();
        HeadlessFolderTest::TearDown();
    }

    // The script, with the destination the sequence would have stored before this step.
    void Script(const std::string& text) {
        GetSetupScript().RemoveAll();
        WriteFile("drive_c/dist/Setup.ini", "[General]\nDestination=C:\\App\n" + text);
    }
    // Runs the billboard; true when it was shown again at the end.
    bool Run() {
        m_log.clear();
        CWinApp app;
        PostInstallBillboard billboard;
        app.m_pMainWnd = &billboard;
        EXPECT_EQ(billboard.DoModal(), IDCANCEL);
        app.m_pMainWnd = nullptr;
        EXPECT_EQ(app.m_nWaitCursorCount, 0);
        return billboard.m_shownAfterwards;
    }
    // The index of the first log line holding text; fails the test when there is none.
    std::size_t IndexOfLine(const std::string& text) const {
        for (std::size_t i = 0; i < m_log.size(); ++i) {
            if (m_log[i].text.find(text) != std::string::npos)
                return i;
        }
        ADD_FAILURE() << "not logged: " << text << "\n" << LogText();
        return m_log.size();
    }
    std::string LogText() const {
        std::string text;
        for (const auto& line : m_log)
            text += line.text + "\n";
        return text;
    }

    struct LoggedLine {
        aqx::LogLevel level;
        std::string text;
        int waitCursors;  // the wait cursor's count when the line was logged
    };
    std::vector<LoggedLine> m_log;
    aqx::LogSink m_previousLog;
};

TEST_F(PostInstallTest, CopiesDeletionsIniValuesAndTheGroupFollowInTheirOrder) {
    WriteFile("drive_c/dist/Template.ini", "[Paths]\r\nData=C:\\Data\r\n");
    WriteFile("drive_c/dist/Setup.tmp", "scratch");
    WriteFile("drive_c/App/Readme.txt", "read me");
    Script(
        "[Copy]\n0=$(Source)\\Template.ini#$(Destination)\\App.ini\n"
        "1=$(Source)\\Setup.tmp#$(Destination)\\Setup.tmp\n"
        "[Del]\n0=$(Destination)\\Setup.tmp\n"
        "[Ini]\n1=$(Destination)\\\tApp.ini\tPaths\tHome\t$(Destination)\n"
        "[Group]\nGroup=My App\n1=Read Me\t$(Destination)\\Readme.txt\t\t0\n");
    Associate("txt", "text/plain", "aqx-test-viewer.desktop", "aqx-test-viewer %f");
    // Program Manager as the desktop has it, asked first what the INI file holds by then.
    std::string homeWhenGrouped;
    aqx::DdeExecuteHandler desktop;
    desktop = aqx::RegisterDdeService("PROGMAN", [&](std::string_view topic,
                                                     std::string_view command) {
        if (command.starts_with("[CreateGroup")) {
            char home[64];
            GetPrivateProfileStringA("Paths", "Home", "", home, sizeof home, "C:\\App\\App.ini");
            homeWhenGrouped = home;
        }
        return desktop(topic, command);
    });
    // No "Run": the end says where the files went.
    std::string told;
    aqx::headless::AddStep([&told] {
        HWND box = aqx::headless::ActiveWindow();
        told = box ? aqx::headless::ControlText(box, 0xFFFF) : std::string();
        if (told.empty())
            return false;
        aqx::headless::PressKey(VK_RETURN);
        return true;
    });
    bool shown = Run();
    aqx::RegisterDdeService("PROGMAN", desktop);
    EXPECT_EQ(told, "The application was installed into C:\\App (" + m_driveC + "/App).");

    // The copy came before the deletion, and the INI value was written into the copy.
    EXPECT_FALSE(fs::exists(m_driveC + "/App/Setup.tmp"));
    EXPECT_EQ(ReadFile("drive_c/App/App.ini"), "[Paths]\r\nData=C:\\Data\r\nHome=C:\\App\r\n");
    EXPECT_EQ(homeWhenGrouped, "C:\\App");

    bool itemFound = false;
    for (const auto& entry : fs::directory_iterator(m_dataHome + "/applications")) {
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        itemFound |= entry.path().filename().string().starts_with("aqx-my-app-") &&
                     text.str().find("Name=Read Me\n") != std::string::npos;
    }
    EXPECT_TRUE(itemFound) << "no menu entry for the group's item";
    EXPECT_TRUE(shown) << "the billboard stays behind the group";

    int underWaitCursor = 0;
    for (const auto& line : m_log) {
        if (line.text.starts_with("copied") || line.text.starts_with("deleted") ||
            line.text.starts_with("wrote"))
            underWaitCursor += line.waitCursors == 1;
    }
    EXPECT_EQ(underWaitCursor, 4) << LogText();  // two copies, a deletion, an INI value
}

TEST_F(PostInstallTest, RunStartsTheCommandAsTheScriptWroteIt) {
    struct Case {
        const char* run;
        const char* program;  // the recorder that is started
        Arguments arguments;
    };
    WriteArgumentRecorder("bin/wine");
    std::string setup = WriteFile("drive_c/App/Setup.exe", "MZ");
    std::string readme = WriteFile("drive_c/App/Readme.txt", "read me");
    Associate("txt", "text/plain", "aqx-test-viewer.desktop", "aqx-test-viewer %f");
    const Case cases[] = {
        // A program: found whatever the case of its name, its switches as written.
        {"$(Destination)\\SETUP.EXE /X Mode", "wine", {setup, "/X", "Mode"}},
        // A document: opened by the program associated with its type.
        {"$(Destination)\\ReadMe.TXT", "aqx-test-viewer", {readme}},
    };
    for (const auto& c : cases) {
        fs::remove(Host(std::string("out/") + c.program + ".args"));
        Script(std::string("Run=") + c.run + "\n");
        Run();
        EXPECT_EQ(WaitForArguments(c.program), c.arguments) << c.run;
    }
}

TEST_F(PostInstallTest, RunFailuresAreShownAndLoggedButTheInstallationStands) {
    // Nothing of the host stands in for what is missing.
    ::setenv("PATH", m_bin.c_str(), 1);
    WriteFile("drive_c/App/Data.unknown", "x");
    WriteFile("drive_c/App/Setup.exe", "MZ");
    const std::pair<const char*, const char*> cases[] = {
        {"$(Destination)\\Data.unknown",
         "cannot open C:\\App\\Data.unknown: no application opens files of its kind"},
        {"$(Destination)\\Missing.txt", "cannot start C:\\App\\Missing.txt: it does not exist"},
        {"$(Destination)\\Setup.exe /s",
         "cannot start C:\\App\\Setup.exe: it is a Windows program and wine is not installed"},
    };
    for (const auto& [run, said] : cases) {
        Script(std::string("Run=") + run + "\n");
        std::string shown;
        aqx::headless::AddStep([&shown] {
            HWND box = aqx::headless::ActiveWindow();
            std::string text = box ? aqx::headless::ControlText(box, 0xFFFF) : std::string();
            if (text.empty())
                return false;
            shown = text;
            aqx::headless::PressKey(VK_RETURN);
            return true;
        });
        std::size_t errorsBefore = aqx::LoggedErrorCount();
        Run();
        aqx::headless::ClearSteps();
        EXPECT_EQ(shown, said) << run;
        std::size_t line = IndexOfLine(said);
        if (line < m_log.size()) {
            EXPECT_EQ(m_log[line].level, aqx::LogLevel::warning) << run;
        }
        // An error would make the unattended run say that a step failed.
        EXPECT_EQ(aqx::LoggedErrorCount(), errorsBefore) << run;
        EXPECT_EQ(LogText().find("started"), std::string::npos) << LogText();
    }
}

}  // namespace
