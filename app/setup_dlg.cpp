#include "app/setup_dlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "app/registrations.h"
#include "app/run_log.h"
#include "app/say.h"
#include "app/sequence_dialogs.h"
#include "engine/interrupt.h"
#include "install/post_install.h"
#include "install/progress_dlg.h"
#include "lzhuf/qx10_file.h"
#include "platform/core/bundle.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/desktop/shell.h"
#include "platform/gfx/resource.h"
#include "platform/gui/display.h"
#include "res/resource_ids.h"
#include "script/paths.h"
#include "script/progman.h"
#include "script/setup_script.h"

namespace {

// A picture of the billboard at a whole multiple of its size, each pixel a square block (as
// sharp on a high-density screen as it was drawn), with its transparency.
void DrawPicture(HDC dc, CTransparentBitmap& picture, int x, int y, int factor) {
    if (factor <= 1) {
        picture.Draw(dc, x, y, 0, 0, -1, -1);
        return;
    }
    BITMAP size{};
    GetObject(picture.m_bitmap.image, sizeof size, &size);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, picture.m_bitmap.mask);
    int width = size.bmWidth * factor, height = size.bmHeight * factor;
    StretchBlt(dc, x, y, width, height, memory, 0, 0, size.bmWidth, size.bmHeight, SRCAND);
    SelectObject(memory, picture.m_bitmap.image);
    StretchBlt(dc, x, y, width, height, memory, 0, 0, size.bmWidth, size.bmHeight, SRCINVERT);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

}  // namespace

CSetupDlg::CSetupDlg(CWnd* parent)
    : CDialog(IDD_SETUP, parent),
      m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

CString CSetupDlg::ExpandMacros(const CString& text) {
    return ExpandScriptMacros(text);
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Over the whole of a small desktop; three quarters of a larger one, centred.
    RECT desktop;
    ::GetWindowRect(GetDesktopWindow(), &desktop);
    int width = desktop.right - desktop.left, height = desktop.bottom - desktop.top;
    int x = 0, y = 0;
    if (width > 800) {
        int cx = 3 * width / 4, cy = 3 * height / 4;
        x = (desktop.right - cx - desktop.left) / 2;
        y = (desktop.bottom - cy - desktop.top) / 2;
        width = cx;
        height = cy;
    }
    m_nWidth = width;
    m_nHeight = height;
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);

    CString source;
    GetSourceFolder(source);
    // The distribution may carry its script compressed; its magic tells.
    m_strScriptPath = source + "Setup.ini";
    BOOL compressed = aqx::IsQx10File(m_strScriptPath) ? TRUE : FALSE;
    m_bScriptMissing = !GetSetupScript().Load(m_strScriptPath, compressed);

    HDC screen = ::GetDC(nullptr);
    if (FileExists(source + "App.bmp"))
        m_bmpApp.Load(screen, source + "App.bmp", 0, 0, FALSE);
    if (FileExists(source + "Company.bmp"))
        m_bmpCompany.Load(screen, source + "Company.bmp", 0, 0, FALSE);
    ::ReleaseDC(nullptr, screen);

    SetTimer(kSequenceTimer, 10, nullptr);
    return TRUE;
}

void CSetupDlg::OnTimer(std::uintptr_t) {
    KillTimer(kSequenceTimer);
    Default();
    if (m_bScriptMissing) {
        auto host = aqx::ToHostPath(m_strScriptPath.str());
        aqx::Log(aqx::LogLevel::error, "the setup script %s is missing or cannot be read",
                 m_strScriptPath.GetString());
        Tell("The setup script " + m_strScriptPath.str() + " (" + host.value_or("?") +
                 ") is missing or cannot be read, so there is nothing to install.",
             MB_ICONERROR);
        OnCancel();
        return;
    }
    CString title;
    GetSetupScript().GetValue("General", "Title", title);
    SetWindowText(title);
    RunSequence();
    OnCancel();
}

void CSetupDlg::RunSequence() {
    OwnedTransaction transaction;
    if (!(m_bRepair ? BeginRepair(transaction) : AskAndBegin(transaction)))
        return;

    // A relative destination has become absolute: every later step sees the same folder.
    m_strDestination = transaction->Destination();
    CProgressDlg progress;
    progress.m_strDestination = m_strDestination;
    GetSetupScript().SetValue("General", "Destination", m_strDestination);
    aqx::Log(aqx::LogLevel::info, "destination: %s", m_strDestination.GetString());
    if (progress.DoModal() != IDOK) {
        transaction.RollBack();
        ReportFailure(progress.m_strFailure.str());
        return;
    }
    RunPostInstall(transaction);
}

bool CSetupDlg::BeginRepair(OwnedTransaction& transaction) {
    CString name;
    GetSetupScript().GetValue("General", "Name", name);
    std::string why;
    auto registration = FindRegistration(name.str(), m_strRepairFolder, why);
    if (registration && transaction.Begin(registration->destination, why, aqx::Purpose::repair))
        return true;
    aqx::Log(aqx::LogLevel::error, "nothing repaired: %s", why.c_str());
    Tell(why, MB_ICONERROR);
    return false;
}

bool CSetupDlg::AskAndBegin(OwnedTransaction& transaction) {
    CWelcomeDlg welcome;
    if (welcome.DoModal() != IDOK)
        return false;

    short license = 0;
    GetSetupScript().GetShort("General", "License", license);
    if (license != 0) {
        CString path;
        GetSourceFolder(path);
        path += "License.txt";
        if (FileExists(path)) {
            CLicenseDlg agreement(path);
            if (agreement.DoModal() != IDOK)
                return false;
        }
    }

    // The destination is checked before anything is written; a user may choose again.
    for (;;) {
        CDestinationDlg destination;
        if (destination.DoModal() != IDOK)
            return false;
        // Typed as a host path ("/opt/app", "~/apps", "out") or a Windows one: from here on
        // it is the Windows path it names, so every macro and action sees one form.
        std::string typed = destination.m_strPath.str();
        std::string why;
        if (transaction.Begin(aqx::TypedPathToWindows(typed).value_or(typed), why))
            return true;
        aqx::Log(aqx::LogLevel::error, "destination refused: %s", why.c_str());
        Tell(why, MB_ICONERROR);
        if (m_bUnattended)
            return false;
    }
}

void CSetupDlg::ReportFailure(const std::string& why) {
    std::string text = "The installation failed and everything it had done was undone.";
    if (aqx::InterruptSignal())
        text = "The installation was interrupted and everything it had done was undone.";
    if (!why.empty())
        text += "\n\n" + why;
    if (std::string log = RunLogPath(); !log.empty())
        text += "\n\nThe log is " + log + ".";
    if (aqx::InterruptSignal()) {
        Say(stderr, text);
        return;  // the user stopped it: no box to wait on
    }
    Tell(text, MB_ICONERROR);
}

void CSetupDlg::Tell(const std::string& text, UINT icon) {
    ::Tell(text, icon, !m_bUnattended);
}

BOOL CSetupDlg::OnEraseBkgnd(HDC dc) {
    BOOL result = static_cast<BOOL>(Default());
    DrawGradient(m_hWnd, dc);
    // On a high-density screen the pictures and their margins grow by the whole factor
    // nearest the display's scale.
    int factor = aqx::WholeScale(aqx::CurrentDisplay().Scale());
    if (m_bmpApp.m_bitmap.image)
        DrawPicture(dc, m_bmpApp, 10 * factor, 10 * factor, factor);
    if (m_bmpCompany.m_bitmap.image) {
        BITMAP picture{};
        GetObject(m_bmpCompany.m_bitmap.image, sizeof picture, &picture);
        // From the window's outer size, whose margins also cover the frame and the caption:
        // the current one, so that the picture keeps to the bottom-right corner when the
        // billboard is resized or maximised.
        RECT outer;
        GetWindowRect(&outer);
        int width = outer.right - outer.left, height = outer.bottom - outer.top;
        DrawPicture(dc, m_bmpCompany, width - (picture.bmWidth + 20) * factor,
                    height - (picture.bmHeight + 40) * factor, factor);
    }
    return result;
}

void CSetupDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(&client);
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
}

HCURSOR CSetupDlg::OnQueryDragIcon() {
    return m_hIcon;
}

namespace {

// What the command's file is decides how it starts: a program runs (a Windows one through
// wine), a document opens with the application associated with its type. Returns the
// sentence that says why nothing started, empty when something did.
std::string StartProgramOrDocument(const CString& command) {
    std::string failure = aqx::StartCommandLine(command.str()).failure;
    if (!failure.empty())
        aqx::Log(aqx::LogLevel::warning, "%s", failure.c_str());
    return failure;
}

}  // namespace

void CSetupDlg::RunPostInstall(OwnedTransaction& transaction) {
    CWinApp* app = AfxGetApp();
    m_actionFailures.clear();
    app->DoWaitCursor(1);
    // A repair puts back files; it deletes nothing, and the INI files and the menu stay as
    // they are.
    CopyListedFiles();
    if (!m_bRepair)
        DeleteListedFiles();
    CopyUninstaller(transaction);
    app->DoWaitCursor(0);
    if (!m_bRepair)
        ApplyIniAndGroup();

    if (!m_actionFailures.empty()) {
        transaction.RollBack();
        app->DoWaitCursor(-1);
        std::string list;
        for (const std::string& failure : m_actionFailures)
            list += "\n" + failure;
        ReportFailure("These post-install actions failed:" + list);
        return;
    }
    std::string why;
    if (!transaction.Commit(why)) {
        app->DoWaitCursor(-1);
        ReportFailure(why);
        return;
    }
    m_bInstalled = true;

    CString command;
    bool runs =
        !m_bRepair && GetSetupScript().GetValue("General", "Run", command) && !command.IsEmpty();
    if (!runs && !m_bUnattended) {
        // Nothing starts to show that it worked: say where the files went.
        CString name;
        GetSetupScript().GetValue("General", "Name", name);
        auto host = aqx::ToHostPath(m_strDestination.str());
        Tell((name.IsEmpty() ? std::string("The application") : name.str()) +
                 (m_bRepair ? " was repaired in " : " was installed into ") +
                 m_strDestination.str() + (host ? " (" + *host + ")." : "."),
             MB_ICONINFORMATION);
    }
    if (!m_bStartProgram) {
        aqx::Log(aqx::LogLevel::info, "the installed program is not started, as asked");
    } else if (runs) {
        // Not lower-cased: names are found whatever their case, and arguments reach the
        // program as the script wrote them.
        command = ExpandMacros(command);
        // The installation is complete whatever becomes of the start; the user is told.
        if (std::string failure = StartProgramOrDocument(command); !failure.empty())
            Tell(failure, MB_ICONWARNING);
    }
    app->DoWaitCursor(-1);
}

void CSetupDlg::AddFailures(std::vector<std::string> failures) {
    m_actionFailures.insert(m_actionFailures.end(), std::make_move_iterator(failures.begin()),
                            std::make_move_iterator(failures.end()));
}

void CSetupDlg::CopyListedFiles() {
    AddFailures(RunCopyList(ExpandMacros));
}

void CSetupDlg::DeleteListedFiles() {
    AddFailures(RunDeleteList(ExpandMacros));
}

void CSetupDlg::CopyUninstaller(OwnedTransaction& transaction) {
    std::string why;
    // Of a bundle, the program only: the remover needs none of the files it installed.
    const aqx::BundleIndex* bundle = aqx::ProgramBundle();
    if (!transaction->CopyHostFile(aqx::ProgramFile(), UninstallerPath().str(), why,
                                   bundle ? bundle->programSize : UINT64_MAX))
        AddFailures({"cannot put the remover " + UninstallerPath().str() + " in place: " + why});
}

CString CSetupDlg::UninstallerPath() const {
    return m_strDestination + "\\" + kUninstallerName;
}

bool CSetupDlg::ApplyIniAndGroup() {
    AddFailures(RunIniList(ExpandMacros));
    ProgramGroupResult group = RunProgramGroupStep(ExpandMacros, UninstallerPath());
    AddFailures(std::move(group.failures));
    if (!group.sent)
        return false;
    // Program Manager comes to the front when it shows the group: the billboard goes back on
    // top of it.
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return true;
}

void DrawGradient(HWND window, HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    int height = client.bottom - client.top;
    if (height <= 0)
        return;
    // Bands of equal height, no more than 180 of them, each a step darker.
    int band = std::max(1, static_cast<int>(height / 180.0));
    while (height / band > 180)
        ++band;
    int count = std::max(height / band, 1);
    int step = 180 / count;
    for (int i = 0, top = client.top; top < client.bottom; ++i, top += band) {
        RECT rect{client.left, top, client.right, std::min<LONG>(top + band, client.bottom)};
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, static_cast<BYTE>(255 - i * step)));
        HGDIOBJ previous = SelectObject(dc, brush);
        FillRect(dc, &rect, brush);
        SelectObject(dc, previous);
        DeleteObject(brush);
    }
}
