// The installer's dialog templates, in dialog units of their font ("MS Sans Serif", 8).
// They are registered before main, with the rest of the program's resources.
#include "platform/gui/dialog.h"
#include "res/resource_ids.h"

namespace {

// Without WS_VISIBLE the modal dialogs start hidden; DS_SETFONT makes each template's font name
// and size apply.
constexpr DWORD kModalDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
// The default push button is the one Enter presses; in every dialog below that has buttons, it is
// the IDOK button.
constexpr DWORD kDefaultButton = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;

// Every template gets the same font, so all sizes and positions below are in that font's dialog
// units; exStyle is none unless given.
DialogTemplate Dialog(DWORD style, short cx, short cy, const char* caption,
                      std::vector<DialogItemTemplate> items, DWORD exStyle = 0) {
    DialogTemplate dialog;
    dialog.style = style;
    dialog.exStyle = exStyle;
    dialog.cx = cx;
    dialog.cy = cy;
    dialog.caption = caption;
    dialog.fontName = "MS Sans Serif";
    dialog.pointSize = 8;
    dialog.items = std::move(items);
    return dialog;
}

// The lambda runs during static initialization, so every template is registered before main
// starts; the bool only holds that call.
const bool kRegistered = [] {
    // The billboard is the only template that is visible, resizable and minimizable, with
    // WS_EX_APPWINDOW for a taskbar entry, and it has no controls.
    aqx::RegisterDialogTemplate(
        IDD_SETUP, Dialog(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                              WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT,
                          68, 9, "Setup", {}, WS_EX_APPWINDOW));
    // The last four numbers of an item are x, y, width and height: Continue spans 43 to 93 and
    // Exit 98 to 148, five units apart in a dialog 187 wide.
    aqx::RegisterDialogTemplate(
        IDD_WELCOME,
        Dialog(kModalDialog, 187, 86, "Dialog",
               {
                   {"BUTTON", "&Continue", IDOK, kDefaultButton, 0, 43, 67, 50, 14},
                   {"BUTTON", "&Exit", IDCANCEL, kButton, 0, 98, 67, 50, 14},
                   {"STATIC", "Static", IDC_WELCOME_TEXT, WS_VISIBLE | SS_LEFT, 0, 11, 8, 165, 53},
               }));
    // The edit spans 3 to 172 and Browse spans 175 to 225 on the same row, inside the width of
    // 227.
    aqx::RegisterDialogTemplate(
        IDD_DESTINATION,
        Dialog(
            kModalDialog, 227, 60, "Dialog",
            {
                {"STATIC", "Please select the directory to install the software to:", IDC_STATIC,
                 WS_VISIBLE | SS_LEFT, 0, 17, 5, 160, 8},
                {"EDIT", "", IDC_DESTINATION_PATH,
                 WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL, 0, 3, 18, 169, 12},
                {"BUTTON", "&Continue", IDOK, kDefaultButton, 0, 61, 38, 50, 14},
                {"BUTTON", "&Exit", IDCANCEL, kButton, 0, 117, 38, 50, 14},
                {"BUTTON", "&Browse....", IDC_BROWSE, kButton, 0, 175, 18, 50, 12},
            }));
    // Without WS_SYSMENU the progress dialog has no close box, and it has no buttons; SS_NOPREFIX
    // shows an "&" in a file name as itself, not as a mnemonic.
    aqx::RegisterDialogTemplate(
        IDD_PROGRESS,
        Dialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 186, 43, "Installing...",
               {
                   {"STATIC", "File:", IDC_STATIC, WS_VISIBLE | SS_LEFT, 0, 4, 5, 14, 8},
                   {"STATIC", "Progress:", IDC_STATIC, WS_VISIBLE | SS_LEFT, 0, 4, 19, 30, 8},
                   {"STATIC", "", IDC_PROGRESS_FILE, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 21, 5,
                    162, 9},
                   {"msctls_progress32", "Progress1", IDC_PROGRESS_BAR, WS_VISIBLE | WS_BORDER, 0,
                    4, 30, 179, 9},
               }));
    // The two buttons, 3 to 132 and 135 to 264, sit below the read-only text, which ends at 134,
    // in a dialog 266 wide.
    aqx::RegisterDialogTemplate(
        IDD_LICENSE, Dialog(kModalDialog, 266, 155, "License Agreement",
                            {
                                {"BUTTON", "I accept the license agreement", IDOK, kDefaultButton,
                                 0, 3, 138, 129, 14},
                                {"BUTTON", "I do not accept the license agreement", IDCANCEL,
                                 kButton, 0, 135, 138, 129, 14},
                                {"EDIT", "", IDC_LICENSE_TEXT,
                                 WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                                     ES_READONLY | ES_AUTOHSCROLL,
                                 0, 3, 3, 261, 131},
                            }));
    // The list ends at 132 and the buttons start at 139, inside a height of 160; LBS_NOTIFY makes
    // the list report clicks to its dialog.
    aqx::RegisterDialogTemplate(
        IDD_FOLDER,
        Dialog(
            kModalDialog, 200, 160, "Select Folder",
            {
                {"STATIC", "&Folders:", IDC_STATIC, WS_VISIBLE | SS_LEFT, 0, 7, 7, 186, 8},
                {"STATIC", "", IDC_FOLDER_PATH, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 17, 186,
                 8},
                {"LISTBOX", "", IDC_FOLDER_LIST,
                 WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 28, 186, 104},
                {"BUTTON", "Select", IDOK, kDefaultButton, 0, 89, 139, 50, 14},
                {"BUTTON", "Cancel", IDCANCEL, kButton, 0, 143, 139, 50, 14},
            }));
    return true;
}();

}  // namespace
