// The billboard and the dialogs of the install sequence, run in-process on the headless
// display with a distribution folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/setup_dlg.h"
#include "platform/core/path.h"
#include "platform/display/headless.h"
#include "platform/gui/window_internal.h"
#include "res/resource_ids.h"
#include "script/setup_script.h"
#include "tests/support/headless_fixture.h"

namespace {

namespace headless = aqx::headless;
namespace fs = std::filesystem;
using aqx::test::InstallHeadlessDisplay;
using aqx::test::OnWindow;

// A 24-bit BMP file whose pixels come from colourAt(x, y).
void WriteBmp(const std::string& path, int width, int height,
              std::function<COLORREF(int, int)> colourAt) {
    // Each row of 3-byte pixels is padded to a multiple of 4 bytes. A width of 10 gives 30 bytes,
    // rounded up to 32. Widths 100 and 40 need no padding (300 and 120).
    int stride = (width * 3 + 3) & ~3;
    // The first 54 bytes are the 14-byte file header followed by the 40-byte info header. The
    // pixel rows come after them.
    std::vector<unsigned char> file(54 + static_cast<std::size_t>(stride) * height);
    // Stores value little-endian, lowest byte first, as BMP headers require.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    // This is the size of the info header. Fields left at zero mean no compression and default
    // palettes.
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A positive height makes the rows bottom-up.
    put32(22, static_cast<std::uint32_t>(height));
    // One plane and 24 bits per pixel.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF colour = colourAt(x, y);
            // Row y is stored at the flipped position. With height 50, y = 0 lands in the last row
            // of the file.
            std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
            // BMP pixels are stored blue, green, red.
            file[at] = GetBValue(colour);
            file[at + 1] = GetGValue(colour);
            file[at + 2] = GetRValue(colour);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// Fixture for running the whole sequence against a folder that stands in for drive C:. m_driveC
// and WriteFile come from HeadlessFolderTest, and WriteFile paths are relative to the folder that
// holds drive_c.
class SetupSequenceTest : public aqx::test::HeadlessFolderTest<> {
  protected:
    // The module path is set to C:\dist\setup so that the code under test finds Setup.ini,
    // License.txt and the bitmaps in m_dist. RemoveAll clears the shared script, so no values are
    // left over from an earlier test.
    void SetUp() override {
        HeadlessFolderTest::SetUp();
        m_dist = m_driveC + "/dist";
        fs::create_directories(m_dist);
        aqx::SetModulePathOverride("C:\\dist\\setup");
        GetSetupScript().RemoveAll();
    }
    // The override and the script are reset before the base class tears down the folder, so the
    // next test starts from an empty script and the real module path.
    void TearDown() override {
        aqx::SetModulePathOverride("");
        GetSetupScript().RemoveAll();
        HeadlessFolderTest::TearDown();
    }
    void Script(const std::string& text) { WriteFile("drive_c/dist/Setup.ini", text); }
    // Runs the billboard and its sequence to the end; returns what the script holds then.
    void Run() {
        // A CWinApp must exist with the billboard as its main window while the modal loop runs.
        // The billboard ends with IDCANCEL in every test here, whether the sequence was finished
        // or left. m_pMainWnd is cleared before billboard goes out of scope.
        CWinApp app;
        CSetupDlg billboard;
        app.m_pMainWnd = &billboard;
        EXPECT_EQ(billboard.DoModal(), IDCANCEL);
        app.m_pMainWnd = nullptr;
    }
    // Saves a screenshot beside the other test artefacts when AQX_SCREENSHOTS names a folder.
    static void Artefact(const std::string& name) {
        // Nothing is saved unless the variable is set, so normal runs leave no files behind.
        if (const char* folder = std::getenv("AQX_SCREENSHOTS"))
            headless::SaveScreenshot(std::string(folder) + "/" + name + ".png");
    }
    // Reads the value as it stands after Run. It is empty when the script never had a Destination,
    // which the leaving cases rely on.
    static std::string Destination() {
        CString value;
        GetSetupScript().GetValue("General", "Destination", value);
        return value.str();
    }

    std::string m_dist;
};

// Up to an 800 x 600 desktop the billboard fills the screen. Beyond that it takes three quarters
// of each side and is centred. For 1024 x 768: 768 x 576 at (128, 96). Being one pixel wider than
// 800 is already enough to shrink it: 600 x 450 at (100, 75), rounding down.
TEST_F(SetupSequenceTest, TheBillboardTakesItsSizeFromTheDesktop) {
    struct Case {
        int width, height;
        RECT expected;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},
        {801, 600, {100, 75, 700, 525}},
        {1024, 768, {128, 96, 896, 672}},
        {1280, 1024, {160, 128, 1120, 896}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh headless display of its own desktop size before the billboard is
        // created.
        InstallHeadlessDisplay(c.width, c.height);
        // A step that returns false is tried again later, so this one waits until the welcome
        // dialog is active.
        headless::AddStep([&] {
            // The billboard owns the dialogs, so it is found as the owner of the active one.
            HWND billboard = GetWindow(GetActiveWindow(), GW_OWNER);
            if (!billboard)
                return false;  // until the welcome dialog is up
            RECT rect;
            GetWindowRect(billboard, &rect);
            EXPECT_EQ(rect.left, c.expected.left);
            EXPECT_EQ(rect.top, c.expected.top);
            EXPECT_EQ(rect.right, c.expected.right);
            EXPECT_EQ(rect.bottom, c.expected.bottom);
            // Escape leaves the welcome dialog, which ends the sequence and lets Run return for
            // the next case.
            headless::PressKey(VK_ESCAPE);
            return true;
        });
        Run();
    }
}

TEST_F(SetupSequenceTest, TheBillboardShowsTheGradientAndThePictures) {
    Script("[General]\nTitle=Acme Setup\n");
    // Magenta at the top-left corner makes magenta transparent.
    WriteBmp(m_dist + "/Company.bmp", 100, 50,
             [](int x, int y) { return x < 10 && y < 10 ? RGB(255, 0, 255) : RGB(255, 255, 0); });
    // Its first column is magenta like its top-left pixel, so that whole column should show the
    // gradient.
    WriteBmp(m_dist + "/App.bmp", 40, 40,
             [](int x, int) { return x == 0 ? RGB(255, 0, 255) : RGB(0, 255, 0); });
    headless::AddStep(OnWindow("Acme Setup", [&](HWND welcome) {
        HWND billboard = GetWindow(welcome, GW_OWNER);
        EXPECT_EQ(GetWindowTextString(billboard), "Acme Setup");
        // The welcome dialog is hidden so it does not cover the billboard in the shot. It is shown
        // again before Escape so that the key reaches it.
        ShowWindow(welcome, SW_HIDE);
        UpdateWindow(billboard);
        aqx::Surface shot = headless::WindowShot(billboard);
        Artefact("billboard");
        POINT origin = aqx::ClientOrigin(billboard);
        RECT outer;
        GetWindowRect(billboard, &outer);
        // The shot includes the frame, so dx and dy shift client coordinates into shot
        // coordinates.
        int dx = origin.x - outer.left, dy = origin.y - outer.top;
        RECT client;
        GetClientRect(billboard, &client);
        auto at = [&](int x, int y) { return aqx::ColorFromPixel(shot.At(dx + x, dy + y)); };
        // The top band is bright blue; bands of equal height get darker downwards.
        EXPECT_EQ(at(400, 0), RGB(0, 0, 255));
        // The bottom row is darker than the top band but not below 75 blue.
        EXPECT_LT(GetBValue(at(400, client.bottom - 1)), 255);
        EXPECT_GE(GetBValue(at(400, client.bottom - 1)), 75);
        // Company.bmp at (648, 486) of the client area; its magenta corner shows the gradient.
        EXPECT_EQ(at(648 + 50, 486 + 25), RGB(255, 255, 0));
        // Just left of the picture nothing is drawn, so that pixel matches the gradient further
        // left on the same row.
        EXPECT_EQ(at(647, 486 + 25), at(600, 486 + 25));
        // Inside the magenta 10 x 10 corner, the picture lets the gradient through.
        EXPECT_EQ(at(648 + 2, 486 + 2), at(600, 486 + 2));
        // App.bmp sits at (10, 10). Its inside is green and its magenta first column matches the
        // gradient at x = 5.
        EXPECT_EQ(at(10 + 20, 10 + 20), RGB(0, 255, 0));
        EXPECT_EQ(at(10, 10 + 20), at(5, 10 + 20));

        // Resized, the maker's picture keeps to the bottom-right corner: 900 x 700 outside
        // puts it at (780, 610) of the client area.
        SetWindowPos(billboard, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
        UpdateWindow(billboard);
        shot = headless::WindowShot(billboard);
        EXPECT_EQ(at(780 + 50, 610 + 25), RGB(255, 255, 0));
        // After the resize, the old position shows no picture.
        EXPECT_NE(at(648 + 50, 486 + 25), RGB(255, 255, 0));
        // Even at its new place, the corner stays see-through.
        EXPECT_EQ(at(780 + 2, 610 + 2), at(760, 610 + 2));
        ShowWindow(welcome, SW_SHOW);
        headless::PressKey(VK_ESCAPE);
    }));
    Run();
}

// DrawGradient is checked on bare popup windows of several heights, drawing into a surface.
// Unchanged GDI object counts show that it releases every object it creates.
TEST(DrawGradientTest, BandsFollowTheClientHeight) {
    headless::Install();
    WNDCLASSA plain{};
    plain.lpfnWndProc = DefWindowProcA;
    plain.lpszClassName = "GradientHost";
    // DefWindowProcA is enough here: the window only supplies the client height.
    RegisterClassA(&plain);
    struct Case {
        int height;
        int band;
        int lastBlue;
    };
    // Each case gives the client height, the height of one band and the blue of the last row. For
    // 540 rows the first 3 rows are full blue and row 3 is darker.
    for (const Case& c :
         {Case{540, 3, 76}, Case{60, 1, 78}, Case{550, 4, 255 - 137}, Case{1, 1, 255}}) {
        HWND window = CreateWindowExA(0, "GradientHost", "", WS_POPUP, 0, 0, 20, c.height, nullptr,
                                      nullptr, nullptr, nullptr);
        // The surface starts at 0 and matches the window, so every row read back was painted by
        // DrawGradient.
        auto surface = std::make_shared<aqx::Surface>(20, c.height, 0);
        HDC dc = aqx::CreateSurfaceDC(surface, {0, 0}, {0, 0, 20, c.height});
        auto before = aqx::GetGdiObjectCounts();
        DrawGradient(window, dc);
        EXPECT_EQ(aqx::GetGdiObjectCounts(), before);
        DeleteDC(dc);
        auto blue = [&](int y) { return static_cast<int>(surface->At(10, y) & 0xFF); };
        EXPECT_EQ(blue(0), 255) << c.height;
        EXPECT_EQ(blue(c.band - 1), 255) << c.height;
        // When the window is no taller than one band, such as the 1-pixel case, no row below the
        // band exists to compare.
        if (c.height > c.band) {
            EXPECT_LT(blue(c.band), 255) << c.height;
        }
        EXPECT_EQ(blue(c.height - 1), c.lastBlue) << c.height;
        DestroyWindow(window);
    }
}

// Name fills in the welcome text and License.txt is shown as it is, CRLFs included. The
// Destination value is offered unexpanded. What is typed is written back into the script.
TEST_F(SetupSequenceTest, TheDialogsShowTheScriptsTextsAndTheDestinationGoesBackIntoTheScript) {
    Script("[General]\nTitle=Acme Setup\nName=Acme\nLicense=1\nDestination=$(Windows)\\App\n");
    WriteFile("drive_c/dist/License.txt", "TERMS\r\nLine two\r\n");
    // A welcome dialog with the script's title is accepted with Enter.
    headless::AddStep(OnWindow("Acme Setup", [](HWND welcome) {
        EXPECT_EQ(headless::ControlText(welcome, IDC_WELCOME_TEXT),
                  "Welcome to the Acme installation program.\n\nThis will install the Acme "
                  "software on your computer.");
        Artefact("welcome");
        headless::PressKey(VK_RETURN);
    }));
    headless::AddStep(OnWindow("License Agreement", [](HWND license) {
        EXPECT_EQ(headless::ControlText(license, IDC_LICENSE_TEXT), "TERMS\r\nLine two\r\n");
        Artefact("license");
        headless::ClickControl(license, IDOK);
    }));
    headless::AddStep(OnWindow("Acme Setup", [](HWND destination) {
        EXPECT_EQ(headless::ControlText(destination, IDC_DESTINATION_PATH), "$(Windows)\\App");
        Artefact("destination");
        headless::Type("C:\\Acme");
        headless::PressKey(VK_RETURN);
    }));
    // Without a "Run", the end says where the files went, in both forms.
    headless::AddStep(OnWindow("setup", [&](HWND box) {
        // The message box text control has id 0xFFFF. The path is reported both as typed and as
        // the host folder standing for drive C:.
        EXPECT_EQ(headless::ControlText(box, 0xFFFF),
                  "Acme was installed into C:\\Acme (" + m_driveC + "/Acme).");
        headless::PressKey(VK_RETURN);
    }));
    Run();
    // The script now holds the typed folder in place of the $(Windows) form it started with.
    EXPECT_EQ(Destination(), "C:\\Acme");
}

TEST_F(SetupSequenceTest, EveryWayOutOfADialogEndsTheSequence) {
    struct Case {
        const char* name;
        std::string script;
        // This number of Return steps is queued before the step that leaves.
        int dialogsBeforeExit;  // dialogs accepted before the one that is left
        std::function<void(HWND)> leave;
    };
    auto esc = [](HWND) { headless::PressKey(VK_ESCAPE); };
    auto closeBox = [](HWND dialog) { headless::CloseBox(dialog); };
    auto exitButton = [](HWND dialog) { headless::ClickControl(dialog, IDCANCEL); };
    const Case cases[] = {
        {"Esc on welcome", "[General]\nTitle=T\n", 0, esc},
        {"close box on welcome", "[General]\nTitle=T\n", 0, closeBox},
        {"Exit on welcome", "[General]\nTitle=T\n", 0, exitButton},
        {"decline the license", "[General]\nTitle=T\nLicense=1\n", 1, exitButton},
        {"close box on the destination", "[General]\nTitle=T\nDestination=C:\\X\n", 1, closeBox},
    };
    // License.txt exists for all cases, so License=1 really shows the license dialog.
    WriteFile("drive_c/dist/License.txt", "terms");
    for (const auto& c : cases) {
        // Several sequences run in one test, so the script from the previous case is cleared
        // first.
        GetSetupScript().RemoveAll();
        Script(c.script);
        for (int i = 0; i < c.dialogsBeforeExit; ++i)
            headless::AddStep([] {
                HWND active = GetActiveWindow();
                if (!active || GetWindow(active, GW_OWNER) == nullptr)
                    return false;
                headless::PressKey(VK_RETURN);
                return true;
            });
        // The lambda captures c by reference, which holds because Run finishes within the same
        // iteration.
        headless::AddStep([&] {
            HWND active = GetActiveWindow();
            if (!active || GetWindow(active, GW_OWNER) == nullptr)
                return false;
            c.leave(active);
            return true;
        });
        Run();
        // No step is left over, so the sequence ended at the dialog that was meant to be left, not
        // sooner.
        EXPECT_EQ(headless::PendingSteps(), 0u) << c.name;
        // Leaving changes nothing in the script. Destination stays as the file gave it, C:\X, or
        // empty.
        EXPECT_EQ(Destination(), c.script.find("Destination") != std::string::npos ? "C:\\X" : "")
            << c.name;
        // Leaving makes nothing on drive C: (the distribution there is the test's own).
        for (const auto& entry : fs::directory_iterator(m_driveC))
            EXPECT_EQ(entry.path().filename(), "dist") << c.name;
    }
}

// The license is shown only for License=1 together with an existing License.txt. A value such as
// "abc" or "0" skips it.
TEST_F(SetupSequenceTest, TheLicenseStepIsSkippedUnlessAskedForAndPresent) {
    struct Case {
        const char* license;
        bool file;
        bool shown;
    };
    const Case cases[] = {
        {"1", true, true}, {"1", false, false}, {"abc", true, false}, {"0", true, false}};
    for (const auto& c : cases) {
        GetSetupScript().RemoveAll();
        // The previous case's file is removed. Removing a missing file is not an error.
        fs::remove(m_dist + "/License.txt");
        if (c.file)
            WriteFile("drive_c/dist/License.txt", "terms");
        Script(std::string("[General]\nTitle=T\nLicense=") + c.license + "\n");
        bool sawLicense = false;
        headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_RETURN); }));
        headless::AddStep([&] {
            // The dialog after the welcome: the license, or else the destination.
            HWND active = GetActiveWindow();
            // The second dialog is recognised by its title when it is the license, or by the
            // destination edit box.
            bool next = active && (GetWindowTextString(active) == "License Agreement" ||
                                   GetDlgItem(active, IDC_DESTINATION_PATH));
            if (!next)
                return false;
            sawLicense = GetWindowTextString(active) == "License Agreement";
            // Escape ends the sequence whichever dialog was reached.
            headless::PressKey(VK_ESCAPE);
            return true;
        });
        Run();
        EXPECT_EQ(sawLicense, c.shown)
            << "License=" << c.license << (c.file ? " with" : " without") << " the file";
    }
}

// A destination that may not be installed into is explained in a message box before
// anything is written, and the destination dialog comes again.
TEST_F(SetupSequenceTest, ARefusedDestinationIsExplainedAndAskedForAgain) {
    struct Case {
        const char* typed;
        const char* why;
    };
    // Each case types a refused value: empty, the root of C:, or a folder inside the distribution.
    // Each expects its reason in the message box.
    for (Case c :
         {Case{"", "no destination folder was given"}, Case{"C:\\", "the root of drive C:"},
          Case{"C:\\dist\\Sub", "inside the distribution folder"}}) {
        Script("[General]\nTitle=T\nDestination=C:\\Old\n");
        std::string told;
        headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_RETURN); }));
        headless::AddStep(OnWindow("T", [&](HWND destination) {
            // The text is set directly, so the empty case really leaves the box empty.
            headless::SetControlText(destination, IDC_DESTINATION_PATH, c.typed);
            headless::PressKey(VK_RETURN);
        }));
        headless::AddStep(OnWindow("setup", [&](HWND box) {
            told = headless::ControlText(box, 0xFFFF);
            headless::PressKey(VK_RETURN);
        }));
        headless::AddStep(OnWindow("T", [](HWND destination) {
            EXPECT_NE(GetDlgItem(destination, IDC_DESTINATION_PATH), nullptr);
            headless::PressKey(VK_ESCAPE);
        }));
        Run();
        // The message must contain the case's reason.
        EXPECT_NE(told.find(c.why), std::string::npos) << told;
        // The refusal leaves the script's earlier value and creates no folder under dist.
        EXPECT_EQ(Destination(), "C:\\Old");
        EXPECT_FALSE(fs::exists(m_dist + "/Sub"));
    }
}

// The chooser opens at C:\Program Files, since C:\Typed does not exist. Cancel keeps the typed
// text. OK takes the folder that is open, not the row that is only highlighted.
TEST_F(SetupSequenceTest, BrowseThenCancelKeepsTheTextAndSelectTakesTheOpenFolder) {
    fs::create_directories(m_driveC + "/Program Files/App/Sub");
    Script("[General]\nTitle=T\nDestination=C:\\Typed\n");
    headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_RETURN); }));
    headless::AddStep(
        OnWindow("T", [](HWND destination) { headless::ClickControl(destination, IDC_BROWSE); }));
    headless::AddStep(OnWindow("Select Application Folder", [](HWND chooser) {
        EXPECT_EQ(headless::ControlText(chooser, IDC_FOLDER_PATH), "C:\\Program Files");
        Artefact("browse");
        headless::PressKey(VK_ESCAPE);
    }));
    headless::AddStep(OnWindow("T", [](HWND destination) {
        EXPECT_EQ(headless::ControlText(destination, IDC_DESTINATION_PATH), "C:\\Typed");
        headless::ClickControl(destination, IDC_BROWSE);
    }));
    headless::AddStep(OnWindow("Select Application Folder", [](HWND chooser) {
        HWND list = GetDlgItem(chooser, IDC_FOLDER_LIST);
        // Open "App" (Enter in the list opens), then highlight "Sub" without opening it.
        SendMessageA(list, LB_SETCURSEL,
                     static_cast<WPARAM>(SendMessageA(list, LB_FINDSTRINGEXACT, 0,
                                                      reinterpret_cast<LPARAM>("App"))),
                     0);
        SetFocus(list);
        headless::PressKey(VK_RETURN);
    }));
    headless::AddStep(OnWindow("Select Application Folder", [](HWND chooser) {
        EXPECT_EQ(headless::ControlText(chooser, IDC_FOLDER_PATH), "C:\\Program Files\\App");
        HWND list = GetDlgItem(chooser, IDC_FOLDER_LIST);
        SendMessageA(list, LB_SETCURSEL,
                     static_cast<WPARAM>(SendMessageA(list, LB_FINDSTRINGEXACT, 0,
                                                      reinterpret_cast<LPARAM>("Sub"))),
                     0);
        // Sub is only highlighted, so the result stays C:\Program Files\App.
        headless::ClickControl(chooser, IDOK);
    }));
    headless::AddStep(OnWindow("T", [](HWND destination) {
        EXPECT_EQ(headless::ControlText(destination, IDC_DESTINATION_PATH),
                  "C:\\Program Files\\App");
        // The focus is back on Browse, so Enter would browse again: Continue is clicked.
        headless::ClickControl(destination, IDOK);
    }));
    // The closing message box that reports the destination is acknowledged.
    headless::AddStep(OnWindow("setup", [](HWND) { headless::PressKey(VK_RETURN); }));
    Run();
    EXPECT_EQ(Destination(), "C:\\Program Files\\App");
}

TEST_F(SetupSequenceTest, AfterBrowsingTheBorderIsOnTheButtonEnterPresses) {
    fs::create_directories(m_driveC + "/Program Files");
    Script("[General]\nTitle=T\nDestination=C:\\Typed\n");
    // bordered returns the id of the one button drawn as default. It returns 0 if none is, and -1
    // once a second one is found: with IDOK and IDC_BROWSE both default, found goes IDOK, then -1.
    // Being static, the captureless lambdas below can use it.
    static auto bordered = [](HWND destination) {
        int found = 0;
        for (int id : {IDOK, IDCANCEL, IDC_BROWSE})
            if ((GetWindowLongA(GetDlgItem(destination, id), GWL_STYLE) & BS_TYPEMASK) ==
                BS_DEFPUSHBUTTON)
                found = found ? -1 : id;
        return found;
    };
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> ways = {
        {"by keys",
         [](HWND destination) {
             EXPECT_EQ(bordered(destination), IDOK);
             // The test relies on three Tabs from the starting focus reaching Browse, which Space
             // then presses.
             for (int i = 0; i < 3; ++i)
                 headless::PressKey(VK_TAB);
             headless::PressKey(VK_SPACE);
         }},
        {"by a click", [](HWND destination) { headless::ClickControl(destination, IDC_BROWSE); }},
    };
    // Each way runs its own sequence on the same script. SCOPED_TRACE tags failures with the way
    // taken.
    for (const auto& [how, browse] : ways) {
        SCOPED_TRACE(how);
        headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_RETURN); }));
        headless::AddStep(OnWindow("T", browse));
        headless::AddStep(
            OnWindow("Select Application Folder", [](HWND) { headless::PressKey(VK_ESCAPE); }));
        headless::AddStep(OnWindow("T", [](HWND destination) {
            // The focus is back where it was; the border is on the button Enter presses.
            HWND focus = GetFocus();
            // Enter presses Browse when the focus is on Browse, and Continue otherwise.
            int expected = GetDlgCtrlID(focus) == IDC_BROWSE ? IDC_BROWSE : IDOK;
            EXPECT_EQ(bordered(destination), expected);
            headless::PressKey(VK_RETURN);
            // Enter has just opened the chooser again, so more steps are queued from inside this
            // step. They close the chooser, Tab to the edit box, check that the border is back on
            // Continue, and accept.
            if (expected == IDC_BROWSE) {
                headless::AddStep(OnWindow("Select Application Folder",
                                           [](HWND) { headless::PressKey(VK_ESCAPE); }));
                // From Browse to the edit box: the border goes back to Continue.
                headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_TAB); }));
                headless::AddStep(OnWindow("T", [](HWND destination) {
                    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_DESTINATION_PATH);
                    EXPECT_EQ(bordered(destination), IDOK);
                    headless::PressKey(VK_RETURN);
                }));
            }
            // The message box step is queued last, after any extra steps above.
            headless::AddStep(OnWindow("setup", [](HWND) { headless::PressKey(VK_RETURN); }));
        }));
        Run();
        // Every chooser was cancelled, so the typed destination stands.
        EXPECT_EQ(Destination(), "C:\\Typed");
    }
}

// Thirty folders make the list scroll. Fonts is an extra name that the typed prefix must not
// match.
TEST_F(SetupSequenceTest, TheChoosersListShowsWholeRowsAndFindsTypedNames) {
    for (int i = 0; i < 30; ++i)
        fs::create_directories(m_driveC + "/Program Files/Folder " + std::to_string(100 + i));
    fs::create_directories(m_driveC + "/Program Files/Fonts");
    Script("[General]\nTitle=T\n");
    headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_RETURN); }));
    headless::AddStep(
        OnWindow("T", [](HWND destination) { headless::ClickControl(destination, IDC_BROWSE); }));
    headless::AddStep(OnWindow("Select Application Folder", [](HWND chooser) {
        HWND list = GetDlgItem(chooser, IDC_FOLDER_LIST);
        RECT client;
        GetClientRect(list, &client);
        auto row = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        // The client height, less 4 pixels, holds a whole number of rows, so no row is cut off.
        EXPECT_EQ((client.bottom - 4) % row, 0);
        Artefact("chooser");
        SetFocus(list);
        // Typing lowercase "folder 12" selects "Folder 120", the first of Folder 120 to 129, and
        // scrolls it into view.
        headless::Type("folder 12");
    }));
    headless::AddStep(OnWindow("Select Application Folder", [](HWND chooser) {
        HWND list = GetDlgItem(chooser, IDC_FOLDER_LIST);
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(SendMessageA(list, LB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, "Folder 120");
        EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "scrolled to show it";
        headless::PressKey(VK_ESCAPE);
    }));
    // Escape on the destination dialog ends the sequence.
    headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_ESCAPE); }));
    Run();
}

TEST_F(SetupSequenceTest, TheChooserReachesDriveRoots) {
    Script("[General]\nTitle=T\n");
    headless::AddStep(OnWindow("T", [](HWND) { headless::PressKey(VK_RETURN); }));
    headless::AddStep(
        OnWindow("T", [](HWND destination) { headless::ClickControl(destination, IDC_BROWSE); }));
    headless::AddStep(OnWindow("Select Application Folder", [](HWND chooser) {
        HWND list = GetDlgItem(chooser, IDC_FOLDER_LIST);
        // The list offers drive roots as entries such as "[Z:]". Enter opens that drive, then OK
        // takes it as the folder.
        SendMessageA(list, LB_SETCURSEL,
                     static_cast<WPARAM>(SendMessageA(list, LB_FINDSTRINGEXACT, 0,
                                                      reinterpret_cast<LPARAM>("[Z:]"))),
                     0);
        SetFocus(list);
        headless::PressKey(VK_RETURN);
        headless::ClickControl(chooser, IDOK);
    }));
    headless::AddStep(OnWindow("T", [](HWND destination) {
        // Choosing the open drive gives its root, written with a trailing backslash.
        EXPECT_EQ(headless::ControlText(destination, IDC_DESTINATION_PATH), "Z:\\");
        headless::PressKey(VK_ESCAPE);
    }));
    Run();
}

}  // namespace
