// Windows, messages and the message loop: the stand-in for the Win32 user interface.
//
// One thread, one queue. SendMessage calls the window procedure at once; PostMessage
// queues. GetMessage hands out posted and input messages first, then WM_PAINT for windows
// with an invalid area, then WM_TIMER for timers that are due. A modal dialog disables its
// owner and runs a nested loop until EndDialog. Window handles are table indices, so a
// stale handle is detected (IsWindow) instead of pointing into freed memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using SHORT = std::int16_t;
using HMENU = HWND__*;  // for child windows: the control id
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, std::uintptr_t, DWORD);

inline constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// Each argument is cut to 16 bits, low in bits 0-15 and high in 16-31; a negative value keeps its
// low word, which GET_X_LPARAM and GET_Y_LPARAM sign-extend back: the x of MAKELPARAM(-3, 5) reads
// back as -3, while LOWORD gives 0xFFFD.
inline constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(high & 0xFFFF) << 16) |
                               static_cast<DWORD>(low & 0xFFFF));
}
// Same packing as MAKELPARAM, converted to WPARAM.
inline constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>(MAKELPARAM(low, high));
}
// Signed, unlike LOWORD: the low word is read as a short, so coordinates left of or above an
// origin come back negative.
inline constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<short>(LOWORD(value));
}
inline constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<short>(HIWORD(value));
}

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt = {0, 0};
};

// ---------------------------------------------------------------------------------------
// Messages (with their Win32 values)
inline constexpr UINT WM_NULL = 0x0000;
// A -1 reply makes CreateWindowExA destroy the window and return null.
inline constexpr UINT WM_CREATE = 0x0001;
// Sent by DestroyWindow before the children are destroyed; WM_NCDESTROY follows after them and is
// the last message DestroyWindow sends the window.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
// lParam: new client width low, height high; sent by SetWindowPos only when the size changes.
inline constexpr UINT WM_SIZE = 0x0005;
// wParam 1 to the window activated and 0 to the one losing activation; lParam names the other
// window.
inline constexpr UINT WM_ACTIVATE = 0x0006;
// wParam names the window that lost focus; for WM_KILLFOCUS, the one gaining it.
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
// wParam TRUE when enabled, FALSE when disabled; sent only on a change.
inline constexpr UINT WM_ENABLE = 0x000A;
// SetWindowTextA sends it, a null text replaced by an empty string.
inline constexpr UINT WM_SETTEXT = 0x000C;
// wParam is the buffer size, terminator included; the reply is taken as the count copied.
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
// Sent by ShowWindow with wParam TRUE, only when a hidden window becomes visible.
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// lParam names the new capture window, null on release; sent to the old holder.
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_USER = 0x0400;

// Window styles
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
// The one bit that makes a child; any window without it is top-level here, WS_POPUP or not.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
// Cleared by CreateWindowExA until WM_CREATE has run; after that ShowWindow sets and clears it.
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// WS_BORDER plus WS_DLGFRAME; NonClientInsets gives a caption only when both bits are set.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, and WS_MAXIMIZEBOX with WS_TABSTOP, as in Win32; which one is
// meant depends on the window.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_CENTER = 0x0800;

// ShowWindow
inline constexpr int SW_HIDE = 0;
// ShowWindow changes minimized and maximized only for SW_SHOWNORMAL, SW_SHOWMINIMIZED,
// SW_SHOWMAXIMIZED, SW_MINIMIZE and SW_RESTORE; SW_SHOW keeps them.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos
inline const HWND HWND_TOP = nullptr;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
// Without it SetWindowPos brings a top-level window to the top of the z order; insertAfter is not
// looked at.
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Applied after the move through ShowWindow, with ShowWindow's messages and activation.
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Dialog results and standard ids
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDC_STATIC = -1;

// WM_SYSCOMMAND
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// WM_SETICON
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// WM_GETDLGCODE results
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Virtual keys
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;

// Mouse key state in wParam
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

// Window long indices
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_ID = -12;
// SetWindowLongPtrA stores it without ShowWindow's or EnableWindow's side effects.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int DWL_MSGRESULT = 0;

// System metrics
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// ---------------------------------------------------------------------------------------
// Window classes and windows

struct WNDCLASSA {
    // RegisterClassA keeps only the procedure, icon, cursor, background brush and class name;
    // style, the extra byte counts, instance and menu name are ignored.
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    // Required, like lpfnWndProc; compared through the lower-cased key.
    LPCSTR lpszClassName = nullptr;
};

// The built-in classes: "STATIC", "BUTTON", "EDIT", "LISTBOX", "msctls_progress32" and
// the dialog class "#32770" are registered before the first window is made.
BOOL RegisterClassA(const WNDCLASSA* windowClass);
// The instance is ignored; the returned lpszClassName points into the registered entry.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);

// parent: for a WS_CHILD window, its parent, which must exist; for others, a window whose
// top-level window becomes the owner.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     void* param);
// Also destroys owned top-level windows and every child; FALSE for a stale handle or one already
// being destroyed.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// Casts to LONG, so a value wider than LONG loses its high bits; GetWindowLongPtrA keeps the full
// value.
inline LONG GetWindowLongA(HWND window, int index) {
    return static_cast<LONG>(GetWindowLongPtrA(window, index));
}
inline LONG SetWindowLongA(HWND window, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}
BOOL GetClassNameA(HWND window, LPSTR buffer, int size);

// The owner for a top-level window, the parent for a child.
HWND GetParent(HWND window);
BOOL IsChild(HWND parent, HWND window);
// GW_HWNDNEXT and GW_HWNDPREV step among a child's siblings in creation order and give null for a
// top-level window.
HWND GetWindow(HWND window, UINT relation);
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
// Made on first call and resized to the current screen on each call.
HWND GetDesktopWindow();
// Searches direct children only; the earliest child with the id wins.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);

BOOL SetWindowTextA(HWND window, LPCSTR text);
// size counts the terminator; the buffer is emptied before WM_GETTEXT is sent.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);
// This platform's own: the whole text, however long.
std::string GetWindowTextString(HWND window);

// Returns whether the window was visible before, not success.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// insertAfter is ignored.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// repaint is ignored; never changes the z order.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// A null window means the screen; the return packs the x shift low and the y shift high.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest visible window under the screen point, never the desktop; null if no top-level
// window holds it.
HWND WindowFromPoint(POINT point);
// point is in parent's client coordinates; returns parent when no visible direct child holds it.
HWND ChildWindowFromPoint(HWND parent, POINT point);
int GetSystemMetrics(int index);

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* rect, void* region, UINT flags);
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint = {0, 0, 0, 0};
};
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A device context on the window's client area (the screen's for a null window).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// Also activates the new focus's top-level window; returns the old focus, or null for an unknown
// window.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
// Activates the top-level window of any window given; null deactivates.
HWND SetActiveWindow(HWND window);
// Only activates; the result just says whether the handle is live.
BOOL SetForegroundWindow(HWND window);
// An unknown window releases capture; returns the previous holder.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(POINT* point);
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
inline constexpr int VK_LBUTTON = 0x01;

HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---------------------------------------------------------------------------------------
// Messages and the loop

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT milliseconds, TIMERPROC callback);
BOOL KillTimer(HWND window, std::uintptr_t id);
DWORD GetTickCount();
// Waits until a message or input is there for the thread, a timer is due, or milliseconds
// have passed (INFINITE: no limit); what was drawn outside painting is shown first. Only
// the wait for messages exists here: count must be 0 and handles, waitAll and wakeMask
// are not looked at. WAIT_OBJECT_0 when a message is there, else WAIT_TIMEOUT.
using HANDLE = void*;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);

// Unsuffixed names forward to the A functions.
inline LRESULT SendMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return SendMessageA(w, m, wp, lp);
}
inline BOOL PostMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return PostMessageA(w, m, wp, lp);
}

namespace aqx {

// Runs one message (or waits for one); used by modal loops and tests. False after WM_QUIT.
bool PumpMessage();
// Runs messages until the queue, the paints and the due timers are all done.
void PumpPending();

}  // namespace aqx
