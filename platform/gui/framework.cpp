/*
 * Wraps window handles in C++ objects whose virtual handlers receive each window's messages.
 * Attach or SubclassWindow records a handle in the permanent map, and AfxWndProc finds the object
 * there, dispatches through WindowProc to the On* handlers and passes anything unhandled to
 * DefWindowProc. FromHandle hands out owned temporary wrappers for handles that no object claims.
 * CDialog builds a modal dialog from a registered template and attaches itself on WM_INITDIALOG,
 * then moves control values in and out through DoDataExchange. CWinApp holds the single
 * application pointer and the wait-cursor count, and AfxMessageBox lays out a template sized to
 * its text.
 */
#include "platform/gui/framework.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/core/path.h"
#include "platform/gfx/resource.h"
#include "platform/gui/window_internal.h"

namespace {

// Handles mapped to the objects attached to them. Nothing here owns the objects; Detach and the
// destructor remove their entries.
std::map<HWND, CWnd*>& Permanent() {
    static std::map<HWND, CWnd*> map;
    return map;
}

// Wrappers that FromHandle made and owns, for handles with no attached object.
std::map<HWND, std::unique_ptr<CWnd>>& Temporary() {
    static std::map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

// The one application object, set by CWinApp's constructor and cleared by its destructor.
CWinApp*& TheApp() {
    static CWinApp* app = nullptr;
    return app;
}

POINT PointOf(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CWnd

CWnd::~CWnd() {
    // The window is destroyed only when this object is still the one mapped to it, so a wrapper
    // that was detached or replaced leaves the window alone.
    if (m_hWnd && IsWindow(m_hWnd) && Permanent().count(m_hWnd) && Permanent()[m_hWnd] == this) {
        ::DestroyWindow(m_hWnd);
    }
    // m_hWnd is already null here when WM_NCDESTROY detached the object during the destroy above.
    if (m_hWnd)
        Permanent().erase(m_hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    auto found = Permanent().find(window);
    return found == Permanent().end() ? nullptr : found->second;
}

// An attached object wins. Otherwise one temporary wrapper is made per handle and reused while the
// window exists.
CWnd* CWnd::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    auto& temporary = Temporary();
    // Each call first drops the wrappers whose windows are gone, so a pointer from an earlier call
    // lasts no longer than its window.
    std::erase_if(temporary, [](const auto& entry) { return !IsWindow(entry.first); });
    auto& slot = temporary[window];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = window;
    }
    return slot.get();
}

// Fails on a null handle or when this object already holds one. A handle already in the map is
// taken over by this object.
BOOL CWnd::Attach(HWND window) {
    if (!window || m_hWnd)
        return FALSE;
    m_hWnd = window;
    Permanent()[window] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    if (window)
        Permanent().erase(window);
    m_hWnd = nullptr;
    return window;
}

// Installs AfxWndProc and keeps the replaced procedure for DefWindowProc. When the window already
// ran AfxWndProc, nothing is kept, so unhandled messages go to the system default.
BOOL CWnd::SubclassWindow(HWND window) {
    if (!Attach(window))
        return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    if (previous != AfxWndProc)
        m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return control && SubclassWindow(control);
}

// Restores the kept procedure before detaching, so later messages skip this object.
HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper)
        SetWindowLongPtrA(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::DestroyWindow() {
    // FALSE when no handle is attached.
    return m_hWnd && ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
void CWnd::SetWindowText(LPCSTR text) {
    ::SetWindowTextA(m_hWnd, text);
}
void CWnd::GetWindowText(CString& text) const {
    text = GetWindowTextString(m_hWnd);
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}
CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
void CWnd::GetClientRect(RECT* rect) const {
    ::GetClientRect(m_hWnd, rect);
}
void CWnd::GetWindowRect(RECT* rect) const {
    ::GetWindowRect(m_hWnd, rect);
}
void CWnd::ClientToScreen(POINT* point) const {
    ::ClientToScreen(m_hWnd, point);
}
void CWnd::ScreenToClient(POINT* point) const {
    ::ScreenToClient(m_hWnd, point);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, width, height,
                          flags);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}
HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
std::uintptr_t CWnd::SetTimer(std::uintptr_t id, UINT milliseconds, TIMERPROC callback) {
    return ::SetTimer(m_hWnd, id, milliseconds, callback);
}
BOOL CWnd::KillTimer(std::uintptr_t id) {
    return ::KillTimer(m_hWnd, id);
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
HDC CWnd::GetDC() {
    return ::GetDC(m_hWnd);
}
int CWnd::ReleaseDC(HDC dc) {
    return ::ReleaseDC(m_hWnd, dc);
}

// Centers on the given window, else the parent, else the desktop. For example, an area spanning 0
// to 800 with a 200-wide window gives x = 0 + (800 - 200) / 2 = 300.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT area, rect;
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    ::GetWindowRect(owner ? owner : GetDesktopWindow(), &area);
    ::GetWindowRect(m_hWnd, &rect);
    int x = area.left + (area.right - area.left - (rect.right - rect.left)) / 2;
    int y = area.top + (area.bottom - area.top - (rect.bottom - rect.top)) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The result is TRUE whatever DoDataExchange does.
BOOL CWnd::UpdateData(BOOL save) {
    CDataExchange exchange(this, save);
    DoDataExchange(&exchange);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

// Forwards to the procedure SubclassWindow replaced, else to the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_pfnSuper ? CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam)
                      : ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Re-sends the message AfxWndProc is delivering now, so it means something only inside a handler.
LRESULT CWnd::Default() {
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

// Most handled messages return 0. WM_COMMAND falls back to Default when OnCommand declines it, and
// unlisted messages go to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return OnCommand(wParam, lParam) ? 0 : Default();
        // Owner-draw goes first to the control's own attached object. The parent's OnDrawItem runs
        // only when no such object claims it.
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
            LRESULT result = 0;
            CWnd* control = item ? FromHandlePermanent(item->hwndItem) : nullptr;
            if (control && control->OnChildNotify(message, wParam, lParam, &result))
                return result;
            OnDrawItem(static_cast<int>(wParam), item);
            return TRUE;
        }
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(OnQueryDragIcon());
        case WM_SETCURSOR:
            return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)),
                               LOWORD(static_cast<std::uintptr_t>(lParam)),
                               HIWORD(static_cast<std::uintptr_t>(lParam)));
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_KEYDOWN:
            // The repeat count is always 1 and the flags 0; lParam is not read.
            OnKeyDown(static_cast<UINT>(wParam), 1, 0);
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), 1, 0);
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam), 1, 0);
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
                   HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_CAPTURECHANGED:
            OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
            return 0;
        default:
            return DefWindowProc(message, wParam, lParam);
    }
}

// The procedure that every subclassed window runs. A handle with no attached object gets default
// handling.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* target = CWnd::FromHandlePermanent(window);
    if (!target)
        return DefWindowProcA(window, message, wParam, lParam);
    // While the application waits, every window shows the wait cursor.
    CWinApp* app = AfxGetApp();
    // While the count is positive, WM_SETCURSOR is answered here with the wait cursor, before the
    // window's own handler sees it.
    if (message == WM_SETCURSOR && app && app->m_nWaitCursorCount > 0) {
        app->DoWaitCursor(0);
        return TRUE;
    }
    // Saving and restoring m_current keeps Default correct after a handler sends another message
    // to the same window.
    CWnd::CurrentMessage saved = target->m_current;
    target->m_current = {message, wParam, lParam};
    LRESULT result = target->WindowProc(message, wParam, lParam);
    // When the handler detached this object or another took the handle, target is left untouched,
    // because it may no longer exist.
    if (CWnd::FromHandlePermanent(window) != target)
        return result;
    target->m_current = saved;
    // After the last message the object releases the handle and the procedure, then PostNcDestroy
    // runs last, so nothing here touches target afterwards.
    if (message == WM_NCDESTROY) {
        target->Detach();
        target->m_pfnSuper = nullptr;
        target->PostNcDestroy();
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Data exchange

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    // A missing control leaves value as it was.
    HWND control = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate) {
        value = GetWindowTextString(control);
    } else {
        ::SetWindowTextA(control, value);
    }
}

// Subclasses the control on the first exchange only. Later exchanges find it attached and do
// nothing.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    if (!control.m_hWnd)
        control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd);
}

// ---------------------------------------------------------------------------------------
// CDialog

std::intptr_t AfxDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    // Only WM_INITDIALOG is handled. Its lParam is the CDialog that DoModal passed, and
    // subclassing routes every later message through AfxWndProc to that object.
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->SubclassWindow(window);
    return dialog->OnInitDialog();
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// Returns -1 when no template is registered under m_nIDTemplate.
std::intptr_t CDialog::DoModal() {
    const DialogTemplate* dialog = aqx::FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (!dialog)
        return -1;
    // Without a parent the dialog belongs to the main window's last active popup (a dialog
    // opened from another dialog sits on that one), unless it is the main window itself.
    CWnd* main = AfxGetMainWnd();
    HWND owner =
        m_pParentWnd ? m_pParentWnd->m_hWnd : (main && main != this ? main->m_hWnd : nullptr);
    owner = aqx::TopLevelOf(owner);
    // With no explicit parent, an active window owned by the chosen owner, directly or up its
    // owner chain, becomes the owner, so a dialog opened from a dialog sits on it.
    if (!m_pParentWnd && owner) {
        HWND active = GetActiveWindow();
        for (HWND up = active; up; up = ::GetWindow(up, GW_OWNER)) {
            if (up == owner) {
                owner = active;
                break;
            }
        }
    }
    // Only an owner that was enabled is disabled and later re-enabled, so an owner that an outer
    // modal disabled stays disabled when this one closes.
    bool reenable = owner && ::IsWindowEnabled(owner);
    if (reenable)
        ::EnableWindow(owner, FALSE);
    // Stays -1 when the dialog cannot be made or ends without CDialog::EndDialog.
    m_nModalResult = -1;
    HWND window = CreateDialogIndirectParamA(nullptr, dialog, owner, AfxDlgProc,
                                             reinterpret_cast<LPARAM>(this));
    // OnInitDialog may already have ended the dialog, and then it is neither shown nor run.
    if (window && !aqx::DialogEnded(window)) {
        ::ShowWindow(window, SW_SHOW);
        aqx::RunModalLoop(window);
    }
    if (reenable) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    // A handle still attached means the window survives. Destroying it sends WM_NCDESTROY, which
    // detaches this object.
    if (m_hWnd)
        DestroyWindow();
    return m_nModalResult;
}

// The result is also stored here because DoModal returns m_nModalResult, not the loop's value.
void CDialog::EndDialog(std::intptr_t result) {
    m_nModalResult = result;
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// Reads the control values back into the members before closing.
void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Only clicks on IDOK or IDCANCEL are handled here. WindowProc passes every other command to
// Default.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}

// ---------------------------------------------------------------------------------------
// CButton

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Claims WM_DRAWITEM sent to the parent, so the parent's OnDrawItem does not run, and the parent
// returns TRUE.
BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// CWinApp

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName ? appName : "") {
    // The most recently constructed application becomes current.
    TheApp() = this;
}

CWinApp::~CWinApp() {
    if (TheApp() == this)
        TheApp() = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

// A positive code counts up and a negative one counts down, never below 0. Zero only reapplies the
// cursor, which is how AfxWndProc uses it.
void CWinApp::DoWaitCursor(int code) {
    if (code > 0)
        ++m_nWaitCursorCount;
    if (code < 0)
        m_nWaitCursorCount = std::max(m_nWaitCursorCount - 1, 0);
    SetCursor(LoadCursorA(nullptr, m_nWaitCursorCount > 0 ? IDC_WAIT : IDC_ARROW));
}

CWinApp* AfxGetApp() {
    return TheApp();
}

CWnd* AfxGetMainWnd() {
    return TheApp() ? TheApp()->m_pMainWnd : nullptr;
}

// Returns 1 when no application exists. ExitInstance runs even when InitInstance fails; otherwise
// messages are pumped until PumpMessage returns false.
int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (app->InitInstance())
        while (aqx::PumpMessage()) {
        }
    return app->ExitInstance();
}

// ---------------------------------------------------------------------------------------
// AfxMessageBox

namespace {

// Control id of the message text.
constexpr int kMessageTextId = 0xFFFF;

// Any button click ends the box, with that button's id as the result.
std::intptr_t MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The caption of message boxes: the application's name, else the program file's title.
std::string MessageCaption() {
    if (CWinApp* app = AfxGetApp(); app && !app->m_pszAppName.IsEmpty())
        return app->m_pszAppName.str();
    // With no application name, the title of the running program's file is used.
    char module[4096] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    return aqx::SplitPath(module).title;
}

}  // namespace

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    // Sized in dialog units from the text's extent in the dialog font.
    std::string body = text ? text : "";
    HFONT font = aqx::CreateDialogFont("MS Sans Serif", 8);
    SIZE units = aqx::MeasureBaseUnits("MS Sans Serif", 8);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    // Wraps the text at 60 horizontal base units, which toUnitsX turns into 240 dialog units.
    RECT extent{0, 0, 60 * units.cx, 0};
    DrawTextA(dc, body.c_str(), static_cast<int>(body.size()), &extent,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    // Pixels to dialog units, rounded up. For example, with units.cx = 6, 100 pixels give (400 +
    // 5) / 6 = 67.
    auto toUnitsX = [&](LONG pixels) {
        return static_cast<short>((pixels * 4 + units.cx - 1) / units.cx);
    };
    auto toUnitsY = [&](LONG pixels) {
        return static_cast<short>((pixels * 8 + units.cy - 1) / units.cy);
    };

    std::vector<std::pair<int, const char*>> buttons;
    // The low four bits choose the buttons; any other type gets a single OK.
    if ((type & 0xF) == MB_YESNO) {
        buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}};
    } else if ((type & 0xF) == MB_OKCANCEL) {
        buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    } else {
        buttons = {{IDOK, "OK"}};
    }
    // The text area is at least 40 by 8 units, even for an empty message.
    short textWidth = std::max<short>(toUnitsX(extent.right), 40);
    short textHeight = std::max<short>(toUnitsY(extent.bottom), 8);
    // Buttons are 50 units wide with 6-unit gaps, so two give 106. The extra 20 in width is the
    // 10-unit margin on each side of the text.
    short buttonsWidth = static_cast<short>(buttons.size() * 50 + (buttons.size() - 1) * 6);
    short width = static_cast<short>(std::max<short>(textWidth, buttonsWidth) + 20);

    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = width;
    // The text starts at y 8, and the 14-high buttons start at textHeight + 18, which leaves 8
    // units below them.
    dialog.cy = static_cast<short>(textHeight + 40);
    dialog.caption = MessageCaption();
    dialog.fontName = "MS Sans Serif";
    dialog.items.push_back({"STATIC", body, kMessageTextId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                            10, 8, textWidth, textHeight});
    // Centers the row of buttons across the box.
    short x = static_cast<short>((width - buttonsWidth) / 2);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The first button is the default, which Enter presses.
        DWORD style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        dialog.items.push_back({"BUTTON", buttons[i].second, buttons[i].first, style, 0, x,
                                static_cast<short>(textHeight + 18), 50, 14});
        x = static_cast<short>(x + 56);
    }
    // The box belongs to the active window, else to the main window.
    HWND owner = GetActiveWindow();
    if (!owner && AfxGetMainWnd())
        owner = AfxGetMainWnd()->m_hWnd;
    std::intptr_t result = DialogBoxIndirectParamA(nullptr, &dialog, owner, MessageBoxProc, 0);
    // Closing the box without a Cancel button counts as its first button, but a question's as
    // "No": a box closed is no consent.
    if (result == IDCANCEL && buttons.front().first != IDCANCEL && buttons.back().first != IDCANCEL)
        result = (type & 0xF) == MB_YESNO ? IDNO : buttons.front().first;
    return static_cast<int>(result);
}
