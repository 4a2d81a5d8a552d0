// The window system's own state, shared by the windows, the loop, the dialogs, the
// controls and the display backends. Nothing above platform/ includes this.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/window.h"

namespace aqx {

// What a control keeps beyond the window itself (text caret, scroll position, range, ...).
struct ControlState {
    virtual ~ControlState() = default;
};

using DialogProcedure = std::intptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct DialogState {
    DialogProcedure procedure = nullptr;
    bool ended = false;
    std::intptr_t result = 0;
    HFONT font = nullptr;
    SIZE baseUnits{4, 8};
    int defaultId = IDOK;
    HWND savedFocus = nullptr;
    LRESULT messageResult = 0;
};

struct WindowData {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;  // child windows
    HWND owner = nullptr;   // top-level windows
    std::vector<HWND> children;
    RECT rect{};  // child: in the parent's client coordinates; top-level: on the screen
    std::string text;
    LONG_PTR userData = 0;
    HFONT font = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HBRUSH classBackground = nullptr;
    HCURSOR classCursor = nullptr;
    std::unique_ptr<ControlState> control;
    std::unique_ptr<DialogState> dialog;
    bool destroying = false;
    bool maximized = false;
    bool minimized = false;
    RECT restoreRect{};
    // Top-level windows: the invalid part of the client area, in client coordinates.
    std::optional<RECT> invalid;
    bool eraseBackground = false;
    std::shared_ptr<Surface> surface;  // top-level windows: the pixels of the client area
    void* native = nullptr;            // the display backend's own handle
};

WindowData* Data(HWND window);  // null for a stale or null handle
bool IsTopLevel(const WindowData& window);
HWND TopLevelOf(HWND window);
// The client area's origin on the screen.
POINT ClientOrigin(HWND window);
// Frame thickness and caption height a top-level window's style gives it.
RECT NonClientInsets(DWORD style, DWORD exStyle);
// All live top-level windows, bottom to top.
const std::vector<HWND>& TopLevelWindows();
void BringToTop(HWND topLevel);

// Input from a display backend, in the client coordinates of a top-level window.
enum class MouseAction { move, leftDown, leftUp, rightDown, rightUp, wheelUp, wheelDown };
void InputMouse(HWND topLevel, MouseAction action, POINT client);
// Virtual key pressed or released, with the modifier state at that moment.
void InputKey(HWND topLevel, UINT virtualKey, bool down, bool shift, bool control, bool alt);
void InputChar(HWND topLevel, char ch);
// The control character Windows types with an editing key (Return, Tab, Esc, Backspace);
// 0 for any other key.
char EditingKeyCharacter(UINT virtualKey);
void InputClose(HWND topLevel);
// The backend changed a top-level window's size (a user resize or maximise).
void InputResized(HWND topLevel, int clientWidth, int clientHeight);

// The classic frame and caption of a top-level window, for a display that has no window
// manager to draw them: drawn with the window's top-left corner at `at` of dc, the caption in
// the active or inactive colours as the window is or is not the active one.
void DrawWindowFrame(HDC dc, HWND window, POINT at);
// What lies at a point of a top-level window, relative to its top-left corner.
enum class FrameArea { outside, client, caption, closeBox, border };
FrameArea FrameAreaAt(HWND window, POINT point);

// Input from a display backend that asks for no message: the window got the keyboard focus
// (a window manager gave it, the user clicked its frame). It activates the window, or, when
// the window is disabled as the owner of a modal dialog, that dialog again.
void InputActivate(HWND topLevel);
// The enabled pop-up owned by owner that had the activation last (the active window when
// owner owns it), else the topmost visible enabled one it owns, through disabled owned
// windows; owner itself when there is none.
HWND LastActivePopup(HWND owner);

// Paints every invalid part of a top-level window into its surface and presents it.
void PaintTopLevel(HWND topLevel);

// Shows what was drawn through GetDC outside a paint cycle.
void PresentPending();

// A top-level window's surface: made with the window, resized with it, freed with it.
void CreateSurface(WindowData& window);
void ResizeSurface(WindowData& window);
void DestroySurface(WindowData& window);

// The classes every process has: the controls and the dialog class.
struct BuiltInClass {
    const char* name;
    WNDPROC proc;
    HBRUSH background;
    HCURSOR cursor;
};
std::vector<BuiltInClass> BuiltInClasses();

// The shape a cursor handle stands for on the displays.
enum class CursorShape;
CursorShape ShapeOfCursor(HCURSOR cursor);

// The dialog font of a template ("MS Sans Serif" resolves to the installed sans face) and
// its base units: the average width of the letters and the height of a line. Both grow with
// the display's scale.
HFONT CreateDialogFont(const std::string& faceName, int pointSize);
SIZE MeasureBaseUnits(const std::string& faceName, int pointSize);

// Drops the timers of a window that is going away.
void ForgetTimers(HWND window);

}  // namespace aqx
