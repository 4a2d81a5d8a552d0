// Dialogs: templates measured in dialog units, modeless and modal creation, and the
// keyboard interface every dialog has (Tab, Shift+Tab, Enter, Esc, Alt+letter, Space).
#pragma once

#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/window.h"

using DLGPROC = std::intptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct DialogItemTemplate {
    std::string
        className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "msctls_progress32" or registered
    std::string text;
    int id = 0;
    DWORD style = 0;  // WS_CHILD is implied
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string caption;
    std::string fontName;
    int pointSize = 8;
    std::vector<DialogItemTemplate> items;
};

namespace aqx {
// The program's dialog templates, by resource id.
void RegisterDialogTemplate(int id, DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(int id);
}  // namespace aqx

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner,
                                DLGPROC procedure, LPARAM param);
// Runs the dialog modally: the owner is disabled until EndDialog. Returns EndDialog's result,
// or -1 when the dialog could not be made.
std::intptr_t DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner,
                                      DLGPROC procedure, LPARAM param);
BOOL EndDialog(HWND dialog, std::intptr_t result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, MSG* message);
BOOL MapDialogRect(HWND dialog, RECT* rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

namespace aqx {
// Runs messages for a dialog until EndDialog (or until it is destroyed); returns the result.
std::intptr_t RunModalLoop(HWND dialog);
// Whether EndDialog has been called for a modal or modeless dialog, and with what result.
bool DialogEnded(HWND dialog, std::intptr_t* result = nullptr);
// The dialog's font and base units (pixels per 4 horizontal and 8 vertical dialog units).
SIZE DialogBaseUnits(HWND dialog);
// A control took the focus. When it lies in a dialog, the default border moves to the push
// button Enter now presses: the control itself if it is one, else the dialog's default.
// Controls call it from WM_SETFOCUS, so a click, Tab, a mnemonic or a SetFocus of the
// program all keep the border honest.
void NoteDialogFocus(HWND control);
}  // namespace aqx
