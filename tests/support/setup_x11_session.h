// The real setup program on Xvfb: a test folder with drive C: in it, a distribution folder
// holding a copy of setup beside its script, the run's log, and the windows setup shows.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/x11_session.h"

namespace aqx::test {

class SetupX11Session : public X11Session {
  protected:
    void SetUp() override {
        X11Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_folder.SetUpFolder();
        m_folderMade = true;
        // An installer stands in its distribution folder, beside its script.
        std::filesystem::create_directories(Root() + "/dist");
        std::filesystem::copy_file(std::string(AQX_BIN_DIR) + "/setup", SetupPath());
        Script("[General]\nTitle=Acme Setup\nName=Acme\nDestination=C:\\Old\n");
        ::setenv("AQX_LOG", (Root() + "/run.log").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("AQX_LOG");
        if (m_folderMade)
            m_folder.TearDownFolder();
    }

    std::string Root() const { return m_folder.Root(); }
    std::string SetupPath() const { return Root() + "/dist/setup"; }
    void Script(const std::string& text) const {
        std::ofstream(Root() + "/dist/Setup.ini") << text;
    }
    std::string Log() const {
        std::ifstream in(Root() + "/run.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The welcome dialog and the billboard, both named after the script's title, once the
    // dialog has the focus. The dialog is the one the billboard owns (the billboard may have
    // the focus for a moment before it).
    static void FindWelcome(Window& welcome, Window& billboard,
                            const std::string& title = "Acme Setup") {
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::vector<Window> both = VisibleWindows(title);
                if (both.size() != 2)
                    return false;
                Window owner = 0;
                bool firstOwned =
                    XGetTransientForHint(s_connection, both[0], &owner) && owner == both[1];
                welcome = firstOwned ? both[0] : both[1];
                billboard = firstOwned ? both[1] : both[0];
                return FocusedWindow() == welcome;
            },
            10000ms))
            << "no welcome dialog with the focus over the billboard";
    }
    // The focused top-level window once it is a new one: each dialog of the sequence in turn.
    static Window NextFocus(std::vector<Window>& seen) {
        Window focus = 0;
        WaitUntil([&] {
            focus = FocusedWindow();
            return focus != 0 && std::find(seen.begin(), seen.end(), focus) == seen.end();
        });
        seen.push_back(focus);
        return focus;
    }

  private:
    // The folder with drive C: inside it, as the other tests have.
    struct Folder : TempFolderTest {
        void TestBody() override {}
        void SetUpFolder() { SetUp(); }
        void TearDownFolder() { TearDown(); }
        std::string Root() const { return m_root; }
    } m_folder;
    bool m_folderMade = false;
};

}  // namespace aqx::test
