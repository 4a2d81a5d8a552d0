// Dialogs: creation from templates, the modal loop and the dialog keyboard interface.
#include "platform/gui/dialog.h"

#include <cctype>
#include <map>

#include "platform/core/cstring.h"
#include "platform/gui/display.h"
#include "platform/gui/window_internal.h"

namespace aqx {
namespace {

// A function-local static map, so it exists before any registration uses it. Registering an
// existing id replaces the earlier template.
std::map<int, DialogTemplate>& Templates() {
    static std::map<int, DialogTemplate> templates;
    return templates;
}

// Returns null for windows that were not created as dialogs here, so callers treat a missing state
// as "not a dialog".
DialogState* StateOf(HWND dialog) {
    WindowData* window = Data(dialog);
    return window ? window->dialog.get() : nullptr;
}

// 0xFFFF means "not a button", and callers compare against it to tell buttons from other controls.
// The class name is compared case-insensitively.
DWORD ButtonType(HWND control) {
    WindowData* window = Data(control);
    if (!window || !EqualsNoCase(window->className, "BUTTON"))
        return 0xFFFF;
    return window->style & BS_TYPEMASK;
}

bool IsPushButton(HWND control) {
    DWORD type = ButtonType(control);
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsEdit(HWND control) {
    WindowData* window = Data(control);
    return window && EqualsNoCase(window->className, "EDIT");
}

// A control is a tab stop and a mnemonic target only while it has WS_TABSTOP and is both visible
// and enabled.
bool CanTakeFocus(HWND control) {
    WindowData* window = Data(control);
    return window && (window->style & WS_TABSTOP) && IsWindowVisible(control) &&
           IsWindowEnabled(control);
}

// The dialog's child that holds control, or null.
HWND DialogChildOf(HWND dialog, HWND control) {
    // Climbs the parent chain from control until it reaches a top-level window, returning the
    // first window whose parent is the dialog. A null control, or one outside the dialog, yields
    // null.
    for (WindowData* window = Data(control); window && !IsTopLevel(*window);
         window = Data(window->parent))
        if (window->parent == dialog)
            return window->handle;
    return nullptr;
}

// Push buttons show which one Enter presses: the focused one, else the dialog's default.
void ShowDefaultButton(HWND dialog, HWND focus) {
    DialogState* state = StateOf(dialog);
    if (!state)
        return;
    // When the focus is not a push button (an edit or check box, say), the marking falls back to
    // the default id. If no control has that id, no button is marked.
    HWND chosen = IsPushButton(focus) ? focus : GetDlgItem(dialog, state->defaultId);
    for (HWND child : Data(dialog)->children) {
        if (!IsPushButton(child))
            continue;
        DWORD wanted = child == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // Only buttons whose type differs are sent BM_SETSTYLE, because its TRUE argument asks for
        // a redraw.
        if (ButtonType(child) != wanted)
            SendMessageA(child, BM_SETSTYLE, wanted, TRUE);
    }
}

void FocusControl(HWND dialog, HWND control, bool selectText) {
    if (!control)
        return;
    SetFocus(control);
    // Focusing an edit selects all its text, the way Tab, label mnemonics and reactivation expect.
    // A mnemonic on a button passes false here.
    if (selectText && IsEdit(control))
        SendMessageA(control, EM_SETSEL, 0, -1);
    ShowDefaultButton(dialog, control);
}

// Disabled buttons ignore the click. A real button gets BM_CLICK, so its own click handling and
// notification run. Otherwise, with no control or a non-button, the dialog gets WM_COMMAND with
// BN_CLICKED directly, so an id still reaches the dialog procedure without a control.
void Click(HWND dialog, HWND button, int id) {
    if (button && !IsWindowEnabled(button))
        return;
    if (button && ButtonType(button) != 0xFFFF) {
        SendMessageA(button, BM_CLICK, 0, 0);
    } else {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
}

// The letter after a single "&" in a control's text, lower-cased; 0 when there is none.
char Mnemonic(const std::string& text) {
    // "&&" is an escaped ampersand and is skipped as a pair, and a trailing "&" gives nothing. For
    // example, "Save && E&xit" yields 'x'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Scans children in creation order and the first visible, enabled match wins. The comparison is
// case-insensitive because both sides are lower-cased.
bool HandleMnemonic(HWND dialog, char ch) {
    char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const auto& children = Data(dialog)->children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        HWND child = children[i];
        WindowData* window = Data(child);
        if (!IsWindowVisible(child) || !IsWindowEnabled(child) || Mnemonic(window->text) != wanted)
            continue;
        if (EqualsNoCase(window->className, "STATIC")) {
            // A label gives the focus to the control that follows it.
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                if (CanTakeFocus(children[j])) {
                    FocusControl(dialog, children[j], true);
                    return true;
                }
            }
            return false;
        }
        // A button is focused without selecting text and then clicked, so a check box toggles and
        // a push button fires.
        if (ButtonType(child) != 0xFFFF) {
            FocusControl(dialog, child, false);
            Click(dialog, child, window->id);
            return true;
        }
        if (CanTakeFocus(child)) {
            FocusControl(dialog, child, true);
            return true;
        }
    }
    return false;
}

// A focused push button takes Enter itself. Otherwise the default id is clicked, which still sends
// WM_COMMAND with that id when no such control exists. The dialog must have dialog state here,
// because it is dereferenced unchecked.
void PressDefault(HWND dialog) {
    HWND focus = DialogChildOf(dialog, GetFocus());
    if (IsPushButton(focus)) {
        Click(dialog, focus, GetDlgCtrlID(focus));
        return;
    }
    int id = StateOf(dialog)->defaultId;
    Click(dialog, GetDlgItem(dialog, id), id);
}

// Centres over the owner when it is visible and not minimized, otherwise over the desktop. The
// result is then clamped so the dialog stays on screen where it fits: on an 800-pixel-wide screen,
// a 300-pixel dialog whose centring gives x = 600 is moved to x = 500.
void CenterOver(HWND dialog, HWND owner) {
    RECT area;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    } else {
        GetWindowRect(GetDesktopWindow(), &area);
    }
    RECT rect;
    GetWindowRect(dialog, &rect);
    LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    SIZE screen = CurrentDisplay().ScreenSize();
    LONG x = std::clamp<LONG>(area.left + (area.right - area.left - width) / 2, 0,
                              std::max<LONG>(screen.cx - width, 0));
    LONG y = std::clamp<LONG>(area.top + (area.bottom - area.top - height) / 2, 0,
                              std::max<LONG>(screen.cy - height, 0));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height, each truncated separately. With base units {6, 13}, x = 10 and cx = 40 give left 15 and
// width 60.
RECT ToPixels(SIZE units, short x, short y, short cx, short cy) {
    LONG left = x * units.cx / 4, top = y * units.cy / 8;
    return {left, top, left + cx * units.cx / 4, top + cy * units.cy / 8};
}

}  // namespace

void RegisterDialogTemplate(int id, DialogTemplate dialog) {
    Templates()[id] = std::move(dialog);
}

const DialogTemplate* FindDialogTemplate(int id) {
    auto found = Templates().find(id);
    return found == Templates().end() ? nullptr : &found->second;
}

// Windows without dialog state report ended, so a modal loop on them stops instead of spinning.
// result is written whenever state exists, even before the end.
bool DialogEnded(HWND dialog, std::intptr_t* result) {
    DialogState* state = StateOf(dialog);
    if (!state)
        return true;
    if (result)
        *result = state->result;
    return state->ended;
}

// The {4, 8} fallback makes dialog units equal to pixels.
SIZE DialogBaseUnits(HWND dialog) {
    DialogState* state = StateOf(dialog);
    return state ? state->baseUnits : SIZE{4, 8};
}

// For a control that gained focus, this finds the nearest ancestor that is a dialog and refreshes
// which push button shows as the default.
void NoteDialogFocus(HWND control) {
    for (WindowData* window = Data(control); window && !IsTopLevel(*window);
         window = Data(window->parent)) {
        if (StateOf(window->parent)) {
            ShowDefaultButton(window->parent, window->handle);
            return;
        }
    }
}

}  // namespace aqx

using aqx::Data;

HWND CreateDialogIndirectParamA(HINSTANCE, const DialogTemplate* dialog, HWND owner,
                                DLGPROC procedure, LPARAM param) {
    if (!dialog)
        return nullptr;
    // The dialog's font and base units both come from the template face, or "MS Sans Serif" when
    // none is given, at the template point size.
    std::string face = dialog->fontName.empty() ? "MS Sans Serif" : dialog->fontName;
    HFONT font = aqx::CreateDialogFont(face, dialog->pointSize);
    SIZE units = aqx::MeasureBaseUnits(face, dialog->pointSize);
    RECT client = aqx::ToPixels(units, dialog->x, dialog->y, dialog->cx, dialog->cy);
    // WS_CHILD is removed so the dialog is a top-level window. WS_VISIBLE is removed so it stays
    // hidden until the controls exist and WM_INITDIALOG has run; it is shown at the end if the
    // template asked.
    DWORD style = (dialog->style & ~(WS_CHILD | WS_VISIBLE));
    if (dialog->style & DS_MODALFRAME)
        style |= WS_DLGFRAME;
    // The frame insets are added so the template's cx and cy describe the client area.
    RECT insets = aqx::NonClientInsets(style, dialog->exStyle);
    HWND window = CreateWindowExA(
        dialog->exStyle, "#32770", dialog->caption.c_str(), style, client.left, client.top,
        client.right - client.left + insets.left + insets.right,
        client.bottom - client.top + insets.top + insets.bottom, owner, nullptr, nullptr, nullptr);
    if (!window) {
        DeleteObject(font);
        return nullptr;
    }
    auto state = std::make_unique<aqx::DialogState>();
    state->procedure = procedure;
    state->font = font;
    state->baseUnits = units;
    // A reference is kept before the move so the item loop can set defaultId. Moving the
    // unique_ptr leaves the object where it was.
    aqx::DialogState& dialogState = *state;
    Data(window)->dialog = std::move(state);
    Data(window)->font = font;
    aqx::CenterOver(window, aqx::TopLevelOf(owner));

    for (const DialogItemTemplate& item : dialog->items) {
        RECT rect = aqx::ToPixels(units, item.x, item.y, item.cx, item.cy);
        // Each child is created hidden and shown only after WM_SETFONT, so it first paints with
        // the dialog font.
        HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                       (item.style | WS_CHILD) & ~WS_VISIBLE, rect.left, rect.top,
                                       rect.right - rect.left, rect.bottom - rect.top, window,
                                       reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)),
                                       nullptr, nullptr);
        if (!control)
            continue;
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The last BS_DEFPUSHBUTTON item in template order becomes the default.
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && aqx::IsPushButton(control))
            dialogState.defaultId = item.id;
        if (item.style & WS_VISIBLE)
            ShowWindow(control, SW_SHOW);
    }
    // The first tab stop is passed as WM_INITDIALOG's wParam. A nonzero return, or having no
    // procedure, lets the focus go to the first tab stop here.
    HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    std::intptr_t setFocus =
        procedure ? procedure(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) : TRUE;
    // The procedure may destroy the dialog during WM_INITDIALOG, in which case null is returned.
    if (!IsWindow(window))
        return nullptr;
    if (setFocus)
        aqx::FocusControl(window, GetNextDlgTabItem(window, nullptr, FALSE), true);
    // A dialog that already called EndDialog during initialisation is never shown.
    if ((dialog->style & WS_VISIBLE) && !aqx::DialogEnded(window))
        ShowWindow(window, SW_SHOW);
    return window;
}

namespace aqx {

// Pumps messages for the whole thread until the dialog ends or is destroyed. On WM_QUIT it posts
// the quit again so an outer loop also sees it, and returns -1.
std::intptr_t RunModalLoop(HWND dialog) {
    std::intptr_t result = -1;
    while (IsWindow(dialog) && !DialogEnded(dialog, &result)) {
        MSG message;
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return -1;
        }
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return result;
}

}  // namespace aqx

std::intptr_t DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner,
                                      DLGPROC procedure, LPARAM param) {
    HWND top = aqx::TopLevelOf(owner);
    // The owner is re-enabled afterwards only if this call disabled it, so nesting modal dialogs
    // leaves an already-disabled owner disabled.
    bool reenable = top && IsWindowEnabled(top);
    if (reenable)
        EnableWindow(top, FALSE);
    HWND window = CreateDialogIndirectParamA(instance, dialog, top, procedure, param);
    std::intptr_t result = -1;
    if (window) {
        if (!aqx::DialogEnded(window))
            ShowWindow(window, SW_SHOW);
        result = aqx::RunModalLoop(window);
    }
    // The owner comes back before the dialog goes, so activation returns to it.
    if (reenable) {
        EnableWindow(top, TRUE);
        SetActiveWindow(top);
    }
    if (IsWindow(window))
        DestroyWindow(window);
    return result;
}

// Only records the result and hides the window; EndDialog itself destroys nothing.
// DialogBoxIndirectParamA destroys the window after its loop sees the end.
BOOL EndDialog(HWND dialog, std::intptr_t result) {
    aqx::DialogState* state = aqx::StateOf(dialog);
    if (!state)
        return FALSE;
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    aqx::DialogState* state = aqx::StateOf(dialog);
    // The dialog procedure sees every message except WM_INITDIALOG, which creation sends it
    // directly. A nonzero return means handled, and the reply is messageResult, which is reset to
    // 0 before each call.
    if (state && state->procedure && message != WM_INITDIALOG) {
        state->messageResult = 0;
        if (state->procedure(dialog, message, wParam, lParam))
            return state->messageResult;
    }
    switch (message) {
        // Closing the window acts like pressing Cancel, whether or not an IDCANCEL control exists.
        case WM_CLOSE:
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case WM_ACTIVATE:
            if (!state)
                break;
            // On activation, focus returns to the saved control, or to the first tab stop, unless
            // it is already inside the dialog. On deactivation, the focused child is remembered.
            if (wParam) {
                HWND restore = IsWindow(state->savedFocus)
                                   ? state->savedFocus
                                   : GetNextDlgTabItem(dialog, nullptr, FALSE);
                if (restore && aqx::DialogChildOf(dialog, GetFocus()) == nullptr)
                    aqx::FocusControl(dialog, restore, true);
            } else if (HWND focus = aqx::DialogChildOf(dialog, GetFocus())) {
                state->savedFocus = focus;
            }
            return 0;
        case DM_GETDEFID:
            return state ? MAKELPARAM(state->defaultId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            if (state) {
                state->defaultId = static_cast<int>(wParam);
                aqx::ShowDefaultButton(dialog, aqx::DialogChildOf(dialog, GetFocus()));
            }
            return TRUE;
        case WM_NEXTDLGCTL: {
            // A nonzero lParam means wParam is the control to focus. Otherwise a nonzero wParam
            // steps backward through the tab order and zero steps forward.
            HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(dialog, aqx::DialogChildOf(dialog, GetFocus()),
                                                     wParam != 0);
            aqx::FocusControl(dialog, target, true);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

// The tab order is creation order among focusable children, and it wraps around. A null or unknown
// control gives the first stop, or the last when going backward. With 3 stops, going back from
// index 0 gives (0 + 3 - 1) % 3 = 2.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    aqx::WindowData* window = Data(dialog);
    if (!window)
        return nullptr;
    std::vector<HWND> stops;
    for (HWND child : window->children)
        if (aqx::CanTakeFocus(child))
            stops.push_back(child);
    if (stops.empty())
        return nullptr;
    auto at = std::find(stops.begin(), stops.end(), control);
    if (at == stops.end())
        return previous ? stops.back() : stops.front();
    std::size_t index = static_cast<std::size_t>(at - stops.begin());
    std::size_t count = stops.size();
    return stops[previous ? (index + count - 1) % count : (index + 1) % count];
}

// Messages for other windows return FALSE for the caller to dispatch. Every message for the dialog
// or its descendants is handled or dispatched here and returns TRUE.
BOOL IsDialogMessageA(HWND dialog, MSG* message) {
    if (!Data(dialog) || !message->hwnd ||
        (message->hwnd != dialog && !IsChild(dialog, message->hwnd)))
        return FALSE;
    HWND target = message->hwnd;
    auto dispatch = [&] {
        TranslateMessage(message);
        DispatchMessageA(message);
        return TRUE;
    };
    switch (message->message) {
        case WM_KEYDOWN: {
            LRESULT code = SendMessageA(target, WM_GETDLGCODE, message->wParam,
                                        reinterpret_cast<LPARAM>(message));
            // The control under the message can claim all keys, or just Tab, through WM_GETDLGCODE
            // before the dialog acts on them.
            if (code & DLGC_WANTALLKEYS)
                return dispatch();
            switch (message->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB)
                        return dispatch();
                    // A negative GetKeyState means Shift is down, so Shift+Tab moves backward.
                    aqx::FocusControl(
                        dialog,
                        GetNextDlgTabItem(dialog, aqx::DialogChildOf(dialog, GetFocus()),
                                          GetKeyState(VK_SHIFT) < 0),
                        true);
                    return TRUE;
                case VK_RETURN:
                    aqx::PressDefault(dialog);
                    return TRUE;
                case VK_ESCAPE:
                    // Without a Cancel button the dialog still hears IDCANCEL.
                    aqx::Click(dialog, GetDlgItem(dialog, IDCANCEL), IDCANCEL);
                    return TRUE;
                default:
                    return dispatch();
            }
        }
        case WM_CHAR: {
            char ch = static_cast<char>(message->wParam);
            // The characters that Tab, Enter and Escape produce are swallowed, since their
            // WM_KEYDOWN already acted, unless the control asks for them.
            if (ch == '\t' || ch == '\r' || ch == '\n' || ch == 27) {
                LRESULT code = SendMessageA(target, WM_GETDLGCODE, message->wParam,
                                            reinterpret_cast<LPARAM>(message));
                if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS)))
                    return TRUE;
                return dispatch();
            }
            LRESULT code = SendMessageA(target, WM_GETDLGCODE, message->wParam,
                                        reinterpret_cast<LPARAM>(message));
            // Where the focus takes no typing (a button), a letter alone acts as Alt+letter.
            if (!(code & DLGC_WANTCHARS) && std::isalnum(static_cast<unsigned char>(ch)) &&
                aqx::HandleMnemonic(dialog, ch))
                return TRUE;
            return dispatch();
        }
        case WM_SYSCHAR:
            // Alt+letter tries a mnemonic first and dispatches normally when none matches.
            if (aqx::HandleMnemonic(dialog, static_cast<char>(message->wParam)))
                return TRUE;
            return dispatch();
        default:
            return dispatch();
    }
}

// Uses the same scaling as template items: x divided by 4 and y by 8 in base units.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect || !Data(dialog))
        return FALSE;
    SIZE units = aqx::DialogBaseUnits(dialog);
    *rect = {rect->left * units.cx / 4, rect->top * units.cy / 8, rect->right * units.cx / 4,
             rect->bottom * units.cy / 8};
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, size));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    return SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0) == 0 && GetDlgItem(dialog, id);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
