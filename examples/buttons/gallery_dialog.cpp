/*
 * Builds and registers a dialog template of owner-drawn buttons, each with "~"-separated attribute
 * text, and runs it as a gallery. Registration happens during static initialisation. When the
 * dialog opens, OnInitDialog replaces each owner-drawn child with a CBmpBtn object that
 * CRuntimeClass creates by name, and keeps it in m_buttons. OnCommand keeps a counter and a status
 * line current and prints both to stdout as "count=" and "status=" lines.
 */
#include "examples/buttons/gallery_dialog.h"

#include <cstdio>

#include "platform/gui/dialog.h"
#include "platform/gui/runtime_class.h"
#include "ui/button_attributes.h"

namespace {

constexpr int IDC_HOVER = 1003;
constexpr int IDC_LESS = 1301;
constexpr int IDC_COUNT = 1303;
constexpr int IDC_STATUS = 1701;

// The controls that start checked.
constexpr int kCheckedAtStart[] = {1102, 1202, 1204};

// BS_OWNERDRAW is the style OnInitDialog looks for when it picks children to subclass.
constexpr DWORD kBitmapButton = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;

// The extra style is ORed in, as WS_DISABLED or WS_GROUP in the template.
DialogItemTemplate Button(const std::string& text, int id, short x, short y, short cx, short cy,
                          DWORD style = 0) {
    return {"BUTTON", text, id, kBitmapButton | style, 0, x, y, cx, cy};
}

// A group frame: a disabled bitmap button with its caption on the frame's top edge. It
// comes before the buttons it holds, which are drawn over it.
DialogItemTemplate Frame(const char* caption, int id, short x, short y, short cx, short cy) {
    // The frame is owner-drawn without WS_TABSTOP, so it is subclassed like the buttons but cannot
    // be reached with Tab.
    return {"BUTTON", std::string("C:") + caption + "~s:G~",
            id,       WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW,
            0,        x,
            y,        cx,
            cy};
}

// Check boxes and radio buttons: the presets, with the gallery's own pictures.
std::string CheckBox(const char* caption) {
    // CheckBox("Sound") gives "C:Sound~s:C~U:<CHECK0~D:<CHECK1~P:<CHECK0~".
    return std::string("C:") + caption + "~s:C~U:<CHECK0~D:<CHECK1~P:<CHECK0~";
}
std::string Radio(const char* caption) {
    return std::string("C:") + caption + "~s:R~U:<RADIO0~D:<RADIO1~P:<RADIO0~";
}

DialogTemplate GalleryTemplate() {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    // Sizes and positions here are in dialog units.
    dialog.cx = 328;
    dialog.cy = 238;
    dialog.caption = kGalleryCaption;
    dialog.fontName = "MS Sans Serif";
    dialog.items = {
        Frame("Push buttons", 1901, 6, 4, 100, 76),
        Button("C:Push me~", IDC_GALLERY_PUSH, 14, 16, 84, 16),
        Button("C:Disabled~", 1002, 14, 36, 84, 16, WS_DISABLED),
        Button("C:Hover me~u:HAND~", IDC_HOVER, 14, 56, 84, 16),

        Frame("Check boxes", 1902, 114, 4, 100, 76),
        Button(CheckBox("Sound"), IDC_GALLERY_SOUND, 120, 16, 88, 14),
        Button(CheckBox("Music"), 1102, 120, 34, 88, 14),
        Button(CheckBox("Locked"), 1103, 120, 52, 88, 14, WS_DISABLED),

        // Two radio groups with neighbouring identifiers: WS_GROUP keeps them apart.
        Frame("Radio groups", 1903, 222, 4, 100, 76),
        Button(Radio("Small"), 1201, 228, 16, 44, 14, WS_GROUP),
        Button(Radio("Medium"), 1202, 228, 34, 44, 14),
        Button(Radio("Large"), 1203, 228, 52, 44, 14),
        Button(Radio("Red"), 1204, 274, 16, 44, 14, WS_GROUP),
        Button(Radio("Green"), 1205, 274, 34, 44, 14),
        Button(Radio("Blue"), 1206, 274, 52, 44, 14),

        // "T:S" makes a flat auto-repeat button; the later items give it back its edge.
        Frame("Auto-repeat", 1904, 6, 84, 100, 76),
        Button("C:Hold -~T:Sx5~L:2~O:1~", IDC_LESS, 14, 98, 40, 20),
        Button("C:Hold +~T:Sx2~L:2~O:1~", IDC_GALLERY_MORE, 58, 98, 40, 20),
        {"STATIC", "Count: 0", IDC_COUNT, WS_VISIBLE | SS_CENTER, 0, 14, 126, 84, 10},
        {"STATIC", "- every 0.5 s, + every 0.2 s", -1, WS_VISIBLE | SS_CENTER, 0, 10, 140, 92, 10},

        Frame("Images", 1905, 114, 84, 100, 76),
        Button("C:Left~U:<GEM~D:<GEMDOWN~B:L~J:R~", 1401, 120, 96, 88, 18),
        Button("U:<GEM~D:<GEMDOWN~", 1402, 120, 116, 28, 18),
        Button("C:Right~U:<GEM~D:<GEMDOWN~B:R~J:L~", 1403, 152, 116, 56, 18),
        Button("U:<PHOTO~", 1404, 120, 136, 88, 20),

        Frame("Panels", 1906, 222, 84, 100, 76),
        Button("C:Double~S:D2131~", 1501, 228, 96, 44, 26),
        Button("C:Inset~S:T~L:3~", 1502, 274, 96, 44, 26),
        Button("N:1~U:<BRICKS~D:<BRICKSD~", 1503, 228, 126, 44, 26),
        Button("C:Etched~S:R~", 1504, 274, 126, 44, 26),

        Frame("Colours and fonts", 1907, 6, 164, 316, 50),
        Button("C:Teal~c:2001~", 1601, 14, 178, 56, 28),
        Button("C:Sunny~c:2002~", 1602, 74, 178, 56, 28),
        Button("C:Bold italic~F:14,1,1,Times New Roman~W:R255G240B200~", 1603, 134, 178, 60, 28),
        Button("C:Two\nlines~F:d~f:5#4~", 1604, 198, 178, 56, 28),
        Button("C:Red~F:D~f:5#9~o:0~", 1605, 258, 178, 56, 28),

        {"STATIC", "Move the mouse over the buttons.", IDC_STATUS,
         WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 8, 222, 248, 10},
        Button("C:Close~", IDCANCEL, 266, 218, 56, 16),
    };
    return dialog;
}

// Registers the template during static initialisation, before any code constructs the dialog.
const bool kRegistered = [] {
    aqx::RegisterDialogTemplate(IDD_BUTTON_GALLERY, GalleryTemplate());
    return true;
}();

}  // namespace

CButtonGallery::CButtonGallery() : CDialog(IDD_BUTTON_GALLERY) {}

BOOL CButtonGallery::OnInitDialog() {
    // Every owner-drawn button becomes a CBmpBtn, made by its class name as a dialog
    // editor's custom control would be.
    const CRuntimeClass* buttonClass = CRuntimeClass::FromName("CBmpBtn");
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child && buttonClass;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Skips children that are not owner-drawn, such as the two STATIC items.
        if ((GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) != BS_OWNERDRAW)
            continue;
        std::unique_ptr<CObject> object(buttonClass->CreateObject());
        auto* button = dynamic_cast<CBmpBtn*>(object.get());
        // When the cast or the subclassing fails, the unique_ptr deletes the new object.
        if (!button || !button->SubclassWindow(child))
            continue;
        // Ownership passes to m_buttons only after the subclassing has succeeded.
        object.release();
        m_buttons.emplace_back(button);
    }
    for (int id : kCheckedAtStart)
        if (CBmpBtn* button = ButtonOf(id))
            button->m_chState = 'C';
    return CDialog::OnInitDialog();
}

BOOL CButtonGallery::OnCommand(WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam);
    WORD code = HIWORD(wParam);
    if (id == IDC_HOVER + kHoverCommandOffset) {
        ShowStatus("Over a button with a cursor of its own");
        return TRUE;
    }
    // A BN_DOUBLECLICKED from IDC_LESS moves the count down by one, and one from IDC_GALLERY_MORE
    // moves it up by one.
    if (code == BN_DOUBLECLICKED && (id == IDC_LESS || id == IDC_GALLERY_MORE)) {
        m_nCount += id == IDC_GALLERY_MORE ? 1 : -1;
        CString count;
        count.Format("Count: %d", m_nCount);
        SetDlgItemTextA(m_hWnd, IDC_COUNT, count);
        std::printf("count=%d\n", m_nCount);
        std::fflush(stdout);
        return TRUE;
    }
    CBmpBtn* button = ButtonOf(id);
    // On any other button, BN_DOUBLECLICKED shows which button the status refers to.
    if (button && code == BN_DOUBLECLICKED) {
        ShowStatus("Over \"" + CaptionOf(id) + "\"");
        return TRUE;
    }
    // IDCANCEL is excluded so the Close button passes straight to CDialog::OnCommand. For a check
    // box, m_chState is read after the click.
    if (button && code == BN_CLICKED && id != IDCANCEL) {
        CString caption = CaptionOf(id);
        if (button->m_chType == 'C') {
            ShowStatus(caption + (button->m_chState == 'C' ? ": checked" : ": unchecked"));
        } else if (button->m_chType == 'R') {
            ShowStatus(caption + ": chosen");
        } else if (!caption.IsEmpty()) {
            ShowStatus(caption + ": clicked");
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

CBmpBtn* CButtonGallery::ButtonOf(int id) const {
    // A linear search of the subclassed buttons by control ID; a child that was not subclassed
    // gives nullptr.
    for (const auto& button : m_buttons)
        if (button->GetDlgCtrlID() == id)
            return button.get();
    return nullptr;
}

CString CButtonGallery::CaptionOf(int id) const {
    CBmpBtn* button = ButtonOf(id);
    if (!button)
        return {};
    ButtonAttributes attributes;
    FaceStyle style;
    ParseButtonText(*button, attributes, style);
    // "Two\nlines" shows as "Two lines", so the status stays on one line.
    attributes.caption.Replace("\n", " ");
    return attributes.caption;
}

void CButtonGallery::ShowStatus(const CString& text) {
    SetDlgItemTextA(m_hWnd, IDC_STATUS, text);
    std::printf("status=%s\n", text.GetString());
    std::fflush(stdout);
}
