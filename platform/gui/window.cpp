// Windows: creation, destruction, geometry, text, visibility, focus and capture.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/cstring.h"
#include "platform/gui/display.h"
#include "platform/gui/window_internal.h"

namespace aqx {
namespace {

// A registered class as kept here. CreateWindowExA copies name, procedure, background and cursor
// into each window, so re-registering does not change windows already made; the icon only comes
// back through GetClassInfoA.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    HICON icon = nullptr;
};

// All window state of the process, reached only through System().
struct WindowSystem {
    // Owns every live window, keyed by the handle's integer value; DestroyWindow erases the entry,
    // freeing the record, so Data() then gives null for that handle.
    std::map<std::uintptr_t, std::unique_ptr<WindowData>> windows;
    // Only ever incremented from 1, so no window gets a null handle and a destroyed window's
    // handle is not issued again.
    std::uintptr_t nextHandle = 1;
    // Registration and lookup both key through LowerCopy, so a lookup need not match the
    // registered case.
    std::map<std::string, WindowClass> classes;  // by lower-case name
    // Excludes the desktop; the last entry is topmost, which BringToTop, WindowFromPoint and
    // LastActivePopup rely on.
    std::vector<HWND> topLevels;                 // bottom to top
    // DestroyWindow resets focus, active and capture to null when they name the window it
    // destroys.
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND desktop = nullptr;
    bool builtInsRegistered = false;
};

WindowSystem& System() {
    static WindowSystem system;
    return system;
}

void RegisterBuiltIns();

// Enters the built-ins on first use, then finds the lower-cased name; the pointer is to a std::map
// node, which later insertions do not move, though re-registering overwrites its contents.
WindowClass* FindClass(const std::string& name) {
    RegisterBuiltIns();
    auto found = System().classes.find(LowerCopy(name));
    return found == System().classes.end() ? nullptr : &found->second;
}

// Runs its body once; built-ins get no icon, so GetClassInfoA reports a null icon for one unless
// the name is re-registered.
void RegisterBuiltIns() {
    WindowSystem& system = System();
    if (system.builtInsRegistered)
        return;
    system.builtInsRegistered = true;
    for (const BuiltInClass& builtIn : BuiltInClasses()) {
        WindowClass windowClass;
        windowClass.name = builtIn.name;
        windowClass.proc = builtIn.proc;
        windowClass.background = builtIn.background;
        windowClass.cursor = builtIn.cursor;
        system.classes[LowerCopy(builtIn.name)] = windowClass;
    }
}

RECT OffsetRectBy(RECT rect, LONG dx, LONG dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Reports only top-level windows other than the desktop, the same set CreateWindowExA announces to
// the display.
void NotifyDisplay(WindowData& window) {
    if (IsTopLevel(window) && window.handle != System().desktop)
        CurrentDisplay().WindowChanged(window.handle);
}

}  // namespace

// Null for a null, stale or never-issued handle; each API here rejects bad handles through it.
WindowData* Data(HWND window) {
    auto& windows = System().windows;
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(window));
    return found == windows.end() ? nullptr : found->second.get();
}

bool IsTopLevel(const WindowData& window) {
    return !(window.style & WS_CHILD);
}

// Climbs parent links to the first window without WS_CHILD; null for an unknown handle.
HWND TopLevelOf(HWND window) {
    WindowData* data = Data(window);
    while (data && !IsTopLevel(*data))
        data = Data(data->parent);
    return data ? data->handle : nullptr;
}

// Per-side non-client sizes: the frame on all four sides, the caption added on top, none for
// children. One frame kind counts, thick first; with frame metric 4 and caption 18,
// WS_CAPTION|WS_THICKFRAME gives {4,22,4,4}.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
    if (style & WS_CHILD)
        return {0, 0, 0, 0};
    int frame = 0;
    if (style & WS_THICKFRAME) {
        frame = GetSystemMetrics(SM_CXFRAME);
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        frame = 1;
    }
    // WS_CAPTION is WS_BORDER plus WS_DLGFRAME and needs both bits, so WS_BORDER alone gives a
    // 1-pixel frame and no caption, and a captioned window without WS_THICKFRAME gets the dialog
    // frame.
    int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    return {frame, frame + caption, frame, frame};
}

// A top-level rect is in screen coordinates, a child's is relative to its parent's client area, so
// origins add up the chain: a top-level at (100,50) with insets {4,22,4,4} gives (104,72), its
// child at (10,10) gives (114,82).
POINT ClientOrigin(HWND window) {
    WindowData* data = Data(window);
    if (!data)
        return {0, 0};
    if (IsTopLevel(*data)) {
        RECT insets = NonClientInsets(data->style, data->exStyle);
        return {data->rect.left + insets.left, data->rect.top + insets.top};
    }
    POINT parent = ClientOrigin(data->parent);
    return {parent.x + data->rect.left, parent.y + data->rect.top};
}

const std::vector<HWND>& TopLevelWindows() {
    return System().topLevels;
}

// Moves the window to the end, then raises what it owns, recursively. Returns at once for a window
// not in the list, such as a child or the desktop, or one already topmost.
void BringToTop(HWND topLevel) {
    auto& list = System().topLevels;
    auto found = std::find(list.begin(), list.end(), topLevel);
    if (found == list.end() || found + 1 == list.end())
        return;
    list.erase(found);
    list.push_back(topLevel);
    // Owned windows stay above their owner.
    for (HWND other : std::vector<HWND>(list)) {
        WindowData* data = Data(other);
        if (data && data->owner == topLevel)
            BringToTop(other);
    }
}

}  // namespace aqx

using aqx::Data;
using aqx::WindowData;

// Fails without a name or procedure; a name already entered, whatever its case, is replaced, and
// windows already made keep what they copied.
BOOL RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return FALSE;
    aqx::FindClass("");  // the built-ins first, so a registration may replace one
    aqx::WindowClass entry;
    entry.name = windowClass->lpszClassName;
    entry.proc = windowClass->lpfnWndProc;
    entry.background = windowClass->hbrBackground;
    entry.cursor = windowClass->hCursor;
    entry.icon = windowClass->hIcon;
    aqx::System().classes[aqx::LowerCopy(entry.name)] = entry;
    return TRUE;
}

// The instance is ignored; the struct is reset so unfilled fields read as zero, and lpszClassName
// points into the stored entry's string.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
    aqx::WindowClass* found = aqx::FindClass(className ? className : "");
    if (!found || !windowClass)
        return FALSE;
    *windowClass = WNDCLASSA{};
    windowClass->lpfnWndProc = found->proc;
    windowClass->hbrBackground = found->background;
    windowClass->hCursor = found->cursor;
    windowClass->hIcon = found->icon;
    windowClass->lpszClassName = found->name.c_str();
    return TRUE;
}

// Enters the record before WM_CREATE so the procedure can use the handle; a -1 reply destroys the
// window and returns null. WS_VISIBLE is held back and applied through ShowWindow after WM_CREATE,
// so WM_SHOWWINDOW and activation follow creation.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE, void* param) {
    aqx::WindowClass* windowClass = aqx::FindClass(className ? className : "");
    if (!windowClass)
        return nullptr;
    // A child needs a live parent; other windows may pass a null or unknown parent, giving a null
    // owner.
    if ((style & WS_CHILD) && !Data(parent))
        return nullptr;

    auto& system = aqx::System();
    auto window = std::make_unique<WindowData>();
    // Handles are counter values cast to HWND, not addresses.
    HWND handle = reinterpret_cast<HWND>(system.nextHandle++);
    window->handle = handle;
    window->className = windowClass->name;
    window->proc = windowClass->proc;
    window->classBackground = windowClass->background;
    window->classCursor = windowClass->cursor;
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->text = text ? text : "";
    // Negative sizes clamp to zero: x=10 with width=-5 gives left and right both 10.
    window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // Taken before the unique_ptr moves into the map, which owns the record until DestroyWindow
    // erases it.
    WindowData& data = *window;
    system.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));

    if (style & WS_CHILD) {
        data.parent = parent;
        data.id = static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId));
        Data(parent)->children.push_back(handle);
    } else {
        // The owner is the top-level window of the parent given, so a popup made with a control as
        // parent is owned by that control's top-level window.
        data.owner = aqx::TopLevelOf(parent);
        // The desktop gets no z-order entry, surface or display notice.
        if (className && std::strcmp(className, "#desktop") == 0) {
            system.desktop = handle;
        } else {
            system.topLevels.push_back(handle);
            aqx::CreateSurface(data);
            aqx::CurrentDisplay().WindowCreated(handle);
        }
    }
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

// Order: owned top-levels, hide, WM_DESTROY, children depth first, WM_NCDESTROY, then shared state
// and the record. The destroying flag makes a nested call for the same window, from a handler,
// return FALSE instead of running twice.
BOOL DestroyWindow(HWND handle) {
    WindowData* window = Data(handle);
    if (!window || window->destroying)
        return FALSE;
    window->destroying = true;
    auto& system = aqx::System();

    // Owned top-level windows go first, as on Windows.
    if (aqx::IsTopLevel(*window)) {
        // Copy, since each nested call removes its window from topLevels.
        for (HWND other : std::vector<HWND>(system.topLevels)) {
            WindowData* owned = Data(other);
            if (owned && owned->owner == handle)
                DestroyWindow(other);
        }
    }
    // Hiding first marks the covered area for repaint and drops focus inside the window before
    // WM_DESTROY.
    if (IsWindowVisible(handle))
        ShowWindow(handle, SW_HIDE);
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // Copy, since each child's DestroyWindow erases it from this vector.
    for (HWND child : std::vector<HWND>(window->children))
        DestroyWindow(child);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);

    aqx::ForgetTimers(handle);
    if (window->dialog && window->dialog->font)
        DeleteObject(window->dialog->font);
    if (system.focus == handle)
        system.focus = nullptr;
    if (system.capture == handle)
        system.capture = nullptr;
    if (system.active == handle)
        system.active = nullptr;
    if (window->parent) {
        auto& siblings = Data(window->parent)->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    if (aqx::IsTopLevel(*window) && handle != system.desktop) {
        auto& list = system.topLevels;
        list.erase(std::remove(list.begin(), list.end(), handle), list.end());
        aqx::CurrentDisplay().WindowDestroyed(handle);
        aqx::DestroySurface(*window);
        // If nothing is active now, activation passes to a live, enabled owner.
        if (!system.active && Data(window->owner) && IsWindowEnabled(window->owner))
            SetActiveWindow(window->owner);
    }
    // Frees the record; window dangles from here and the handle is stale.
    system.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return Data(window) != nullptr;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// Unknown handle or index gives 0, the same as a stored 0, so 0 alone does not show failure.
LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    WindowData* window = Data(handle);
    if (!window)
        return 0;
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->proc);
        case GWL_ID:
            return window->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(window->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(window->exStyle);
        case GWL_USERDATA:
            return window->userData;
        default:
            return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    WindowData* window = Data(handle);
    if (!window)
        return 0;
    // Read through the getter so it matches GetWindowLongPtrA; unknown indices return 0 and change
    // nothing.
    LONG_PTR previous = GetWindowLongPtrA(handle, index);
    switch (index) {
        case GWL_WNDPROC:
            window->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_ID:
            window->id = static_cast<int>(value);
            break;
        case GWL_STYLE:
            // Stores the bits as given, WS_VISIBLE and WS_DISABLED included, without the
            // invalidation, messages or focus changes of ShowWindow and EnableWindow.
            window->style = static_cast<DWORD>(value);
            aqx::NotifyDisplay(*window);
            break;
        case GWL_EXSTYLE:
            window->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            window->userData = value;
            break;
        default:
            break;
    }
    return previous;
}

// Copies the name as registered, not lower-cased; snprintf cuts it to size-1 characters and
// terminates it, and a cut name still returns TRUE.
BOOL GetClassNameA(HWND handle, LPSTR buffer, int size) {
    WindowData* window = Data(handle);
    if (!window || !buffer || size <= 0)
        return FALSE;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", window->className.c_str());
    return TRUE;
}

HWND GetParent(HWND handle) {
    WindowData* window = Data(handle);
    if (!window)
        return nullptr;
    return aqx::IsTopLevel(*window) ? window->owner : window->parent;
}

// GW_HWNDNEXT and GW_HWNDPREV step through the parent's children in creation order; a top-level
// window has no parent record, so they give null for it rather than walking the z order.
HWND GetWindow(HWND handle, UINT relation) {
    WindowData* window = Data(handle);
    if (!window)
        return nullptr;
    if (relation == GW_OWNER)
        return window->owner;
    if (relation == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    WindowData* parent = Data(window->parent);
    if (!parent)
        return nullptr;
    auto& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), handle);
    if (relation == GW_HWNDNEXT)
        return at + 1 < siblings.end() ? *(at + 1) : nullptr;
    if (relation == GW_HWNDPREV)
        return at != siblings.begin() ? *(at - 1) : nullptr;
    return nullptr;
}

// Makes the desktop once, with a class whose procedure is DefWindowProcA.
HWND GetDesktopWindow() {
    auto& system = aqx::System();
    if (!system.desktop) {
        SIZE screen = aqx::CurrentDisplay().ScreenSize();
        WNDCLASSA desktopClass;
        desktopClass.lpfnWndProc = DefWindowProcA;
        desktopClass.lpszClassName = "#desktop";
        RegisterClassA(&desktopClass);
        CreateWindowExA(0, "#desktop", "", WS_POPUP, 0, 0, screen.cx, screen.cy, nullptr, nullptr,
                        nullptr, nullptr);
    }
    // The desktop is as large as the display now in use.
    SIZE screen = aqx::CurrentDisplay().ScreenSize();
    Data(system.desktop)->rect = {0, 0, screen.cx, screen.cy};
    return system.desktop;
}

// Direct children only, in creation order, so with a duplicate id the earliest wins; a child made
// with a null menu argument has id 0.
HWND GetDlgItem(HWND dialog, int id) {
    WindowData* window = Data(dialog);
    if (!window)
        return nullptr;
    for (HWND child : window->children)
        if (Data(child)->id == id)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND handle) {
    WindowData* window = Data(handle);
    return window ? window->id : 0;
}

// Goes through WM_SETTEXT so the procedure decides how text is kept; null is sent as an empty
// string, and TRUE needs a live handle and a nonzero reply.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    return Data(window) &&
           SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Emptied first so a procedure that copies nothing still leaves a terminated string; the reply
    // is taken as the count copied.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// Allocates length+1 for the terminator, then shrinks to the count copied: length 5 gives 6 bytes,
// and a reply of 5 leaves 5 characters. A negative length counts as 0.
std::string GetWindowTextString(HWND window) {
    std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Visible only when the window and each ancestor up to its top-level window have WS_VISIBLE; a
// broken parent chain gives FALSE.
BOOL IsWindowVisible(HWND handle) {
    for (WindowData* window = Data(handle); window; window = Data(window->parent)) {
        if (!(window->style & WS_VISIBLE))
            return FALSE;
        if (aqx::IsTopLevel(*window))
            return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND handle) {
    WindowData* window = Data(handle);
    return window && window->minimized;
}

BOOL IsZoomed(HWND handle) {
    WindowData* window = Data(handle);
    return window && window->maximized;
}

namespace {

// A top-level window invalidates its whole client area; a child invalidates its rect in the
// parent's client coordinates, with erase, so the parent repaints there.
void InvalidateWindowArea(WindowData& window) {
    // A child's old and new places both need painting: the parent shows through the old one.
    if (aqx::IsTopLevel(window)) {
        InvalidateRect(window.handle, nullptr, TRUE);
    } else {
        RECT area = window.rect;
        InvalidateRect(window.parent, &area, TRUE);
    }
}

// Top-level windows only, and only on a change. Maximizing saves the rect in restoreRect and fills
// the screen; restoring puts it back. The flag changes after SetWindowPos, so a WM_SIZE handler
// still sees the old state.
void SetMaximized(WindowData& window, bool maximize) {
    if (window.maximized == maximize || !aqx::IsTopLevel(window))
        return;
    if (maximize) {
        window.restoreRect = window.rect;
        SIZE screen = aqx::CurrentDisplay().ScreenSize();
        SetWindowPos(window.handle, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER);
    } else {
        RECT old = window.restoreRect;
        SetWindowPos(window.handle, nullptr, old.left, old.top, old.right - old.left,
                     old.bottom - old.top, SWP_NOZORDER);
    }
    window.maximized = maximize;
}

}  // namespace

// Returns the previous visibility; SW_HIDE on a hidden window does nothing and returns FALSE.
// Every other command sets WS_VISIBLE, and SW_SHOW leaves minimized and maximized as they are.
BOOL ShowWindow(HWND handle, int command) {
    WindowData* window = Data(handle);
    if (!window)
        return FALSE;
    BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        // Invalidated while still visible, so the area it covered gets repainted.
        InvalidateWindowArea(*window);
        window->style &= ~WS_VISIBLE;
        // Focus on the window or any descendant is dropped, so keys do not go to a hidden window.
        if (GetFocus() && (GetFocus() == handle || IsChild(handle, GetFocus())))
            SetFocus(nullptr);
        aqx::NotifyDisplay(*window);
        return TRUE;
    }
    window->style |= WS_VISIBLE;
    if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE) {
        window->minimized = true;
    } else if (command == SW_SHOWMAXIMIZED) {
        window->minimized = false;
        SetMaximized(*window, true);
    } else if (command == SW_RESTORE || command == SW_SHOWNORMAL) {
        window->minimized = false;
        SetMaximized(*window, false);
    }
    // Only on hidden to visible, not on a re-show.
    if (!wasVisible)
        SendMessageA(handle, WM_SHOWWINDOW, TRUE, 0);
    InvalidateWindowArea(*window);
    aqx::NotifyDisplay(*window);
    // Showing a top-level window activates it, as on Windows.
    if (aqx::IsTopLevel(*window) && !window->minimized && IsWindowEnabled(handle))
        SetActiveWindow(handle);
    return wasVisible;
}

// True for any ancestor on the child chain, not just the direct parent; the walk stops at the
// first top-level window, so ownership never counts.
BOOL IsChild(HWND parent, HWND window) {
    for (WindowData* data = Data(window); data && !aqx::IsTopLevel(*data);
         data = Data(data->parent))
        if (data->parent == parent)
            return TRUE;
    return FALSE;
}

// Returns whether the window was disabled before; no change sends nothing. Disabling also releases
// capture this window holds.
BOOL EnableWindow(HWND handle, BOOL enable) {
    WindowData* window = Data(handle);
    if (!window)
        return FALSE;
    BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable == !wasDisabled)
        return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        if (GetCapture() == handle)
            ReleaseCapture();
    }
    SendMessageA(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(handle, nullptr, TRUE);
    aqx::NotifyDisplay(*window);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
    WindowData* window = Data(handle);
    return window && !(window->style & WS_DISABLED);
}

// insertAfter is ignored; without SWP_NOZORDER a top-level window goes to the top. A child's old
// area is invalidated before the change, the new one after. A 100x50 window at (0,0) given x=10,
// y=20 and SWP_NOSIZE becomes {10,20,110,70}: moved, not resized, so no WM_SIZE.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    WindowData* window = Data(handle);
    if (!window)
        return FALSE;
    RECT old = window->rect;
    RECT rect = old;
    if (!(flags & SWP_NOMOVE))
        rect = aqx::OffsetRectBy(rect, x - rect.left, y - rect.top);
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max(width, 0);
        rect.bottom = rect.top + std::max(height, 0);
    }
    bool moved = rect.left != old.left || rect.top != old.top;
    bool resized = (rect.right - rect.left) != (old.right - old.left) ||
                   (rect.bottom - rect.top) != (old.bottom - old.top);
    if (moved || resized) {
        if (!aqx::IsTopLevel(*window))
            InvalidateWindowArea(*window);
        window->rect = rect;
        if (aqx::IsTopLevel(*window) && resized)
            aqx::ResizeSurface(*window);
        InvalidateWindowArea(*window);
        if (resized) {
            RECT client;
            GetClientRect(handle, &client);
            SendMessageA(handle, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
        }
    }
    if (aqx::IsTopLevel(*window) && !(flags & SWP_NOZORDER))
        aqx::BringToTop(handle);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(handle, SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(handle, SW_HIDE);
    aqx::NotifyDisplay(*window);
    return TRUE;
}

// The repaint flag is ignored and the window is never raised.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    WindowData* window = Data(handle);
    if (!window || !rect)
        return FALSE;
    if (aqx::IsTopLevel(*window)) {
        *rect = window->rect;
    } else {
        POINT origin = aqx::ClientOrigin(window->parent);
        *rect = aqx::OffsetRectBy(window->rect, origin.x, origin.y);
    }
    return TRUE;
}

// Size only, origin 0,0: the window rect less the insets, clamped at 0; a 200x100 top-level window
// with insets {4,22,4,4} gives {0,0,192,74}.
BOOL GetClientRect(HWND handle, RECT* rect) {
    WindowData* window = Data(handle);
    if (!window || !rect)
        return FALSE;
    RECT insets = aqx::NonClientInsets(window->style, window->exStyle);
    LONG width = window->rect.right - window->rect.left - insets.left - insets.right;
    LONG height = window->rect.bottom - window->rect.top - insets.top - insets.bottom;
    *rect = {0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!Data(window) || !point)
        return FALSE;
    POINT origin = aqx::ClientOrigin(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!Data(window) || !point)
        return FALSE;
    POINT origin = aqx::ClientOrigin(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// A null or unknown window counts as origin 0,0, the screen. Points move by from's client origin
// minus to's, and the return packs that shift, x low, y high: from (104,72) to (100,50) adds
// (4,22).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a = from ? aqx::ClientOrigin(from) : POINT{0, 0};
    POINT b = to ? aqx::ClientOrigin(to) : POINT{0, 0};
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return MAKELPARAM(a.x - b.x, a.y - b.y);
}

// point is in parent's client coordinates and is tested against its visible direct children;
// parent itself comes back when none holds it.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    WindowData* window = Data(parent);
    if (!window)
        return nullptr;
    // Later siblings are drawn over earlier ones, so they are hit first.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
        WindowData* child = Data(*it);
        const RECT& r = child->rect;
        if ((child->style & WS_VISIBLE) && point.x >= r.left && point.x < r.right &&
            point.y >= r.top && point.y < r.bottom)
            return *it;
    }
    return parent;
}

// Takes the topmost visible top-level window whose rect holds the screen point, then descends,
// making the point client-relative at each level, until no child is hit. The desktop is never
// returned, being outside the list.
HWND WindowFromPoint(POINT point) {
    const auto& list = aqx::TopLevelWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        WindowData* window = Data(*it);
        const RECT& r = window->rect;
        if (!(window->style & WS_VISIBLE) || point.x < r.left || point.x >= r.right ||
            point.y < r.top || point.y >= r.bottom)
            continue;
        HWND found = *it;
        for (;;) {
            POINT client = point;
            ScreenToClient(found, &client);
            HWND deeper = ChildWindowFromPoint(found, client);
            if (deeper == found)
                return found;
            found = deeper;
        }
    }
    return nullptr;
}

int GetSystemMetrics(int index) {
    // The frame and the caption grow with the display's scale, as the dialogs inside do; the
    // one-pixel border and the icons' sizes (their pictures have those) stay.
    using aqx::ScaledPixels;
    switch (index) {
        case SM_CXSCREEN:
            return aqx::CurrentDisplay().ScreenSize().cx;
        case SM_CYSCREEN:
            return aqx::CurrentDisplay().ScreenSize().cy;
        case SM_CXVSCROLL:
            return ScaledPixels(16);
        case SM_CYCAPTION:
            return ScaledPixels(18);
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return ScaledPixels(3);
        case SM_CXFRAME:
        case SM_CYFRAME:
            return ScaledPixels(4);
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}

// Returns the old focus; null clears focus, and an unknown handle returns null and changes
// nothing. Focus is stored before WM_KILLFOCUS goes out, and the new focus's top-level window is
// activated before WM_SETFOCUS.
HWND SetFocus(HWND handle) {
    auto& system = aqx::System();
    HWND previous = system.focus;
    if (handle == previous)
        return previous;
    if (handle && !Data(handle))
        return nullptr;
    system.focus = handle;
    if (Data(previous))
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // Skipped if the WM_KILLFOCUS handler moved focus elsewhere, so the overridden window gets no
    // WM_SETFOCUS.
    if (handle && system.focus == handle) {
        HWND top = aqx::TopLevelOf(handle);
        if (system.active != top)
            SetActiveWindow(top);
        SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    return aqx::System().focus;
}

HWND GetActiveWindow() {
    return aqx::System().active;
}

// Activation is per top-level window, so a child's handle activates its top-level; a null or
// unknown handle leaves nothing active. The old window gets WM_ACTIVATE 0 naming the new, then the
// new is raised and gets 1 naming the old.
HWND SetActiveWindow(HWND handle) {
    auto& system = aqx::System();
    HWND previous = system.active;
    HWND top = aqx::TopLevelOf(handle);
    if (top == previous)
        return previous;
    system.active = top;
    if (WindowData* data = Data(previous)) {
        SendMessageA(previous, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(top));
        // Its caption turns inactive on a display that draws the frames itself.
        aqx::NotifyDisplay(*data);
    }
    if (top) {
        aqx::BringToTop(top);
        SendMessageA(top, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(previous));
        aqx::NotifyDisplay(*Data(top));
    }
    return previous;
}

namespace aqx {
namespace {

// True when owner is anywhere on window's owner chain, so a popup of a popup counts; a window does
// not own itself.
bool Owns(HWND owner, HWND window) {
    for (WindowData* data = Data(window); data && data->owner; data = Data(data->owner))
        if (data->owner == owner)
            return true;
    return false;
}

}  // namespace

// Prefers the active window when owner owns it, directly or not, and it is enabled and visible;
// else the topmost such window; else owner. Null for an unknown owner.
HWND LastActivePopup(HWND owner) {
    if (!Data(owner))
        return nullptr;
    HWND active = GetActiveWindow();
    if (Owns(owner, active) && IsWindowEnabled(active) && IsWindowVisible(active))
        return active;
    // Topmost first: a modal dialog's own message box lies above the dialog it disabled.
    const auto& windows = TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (Owns(owner, *it) && IsWindowEnabled(*it) && IsWindowVisible(*it))
            return *it;
    return owner;
}

}  // namespace aqx

BOOL SetForegroundWindow(HWND window) {
    SetActiveWindow(window);
    return IsWindow(window);
}

// An unknown handle releases capture; the old holder gets WM_CAPTURECHANGED naming the new one
// only if capture changed and it still lives.
HWND SetCapture(HWND handle) {
    auto& system = aqx::System();
    HWND previous = system.capture;
    system.capture = Data(handle) ? handle : nullptr;
    if (previous && previous != system.capture && Data(previous))
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(system.capture));
    return previous;
}

BOOL ReleaseCapture() {
    SetCapture(nullptr);
    return TRUE;
}

HWND GetCapture() {
    return aqx::System().capture;
}
