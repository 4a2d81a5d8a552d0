#include "ui/bmp_button.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx/resource.h"
#include "platform/gfx/sysdraw.h"
#include "ui/button_face.h"
#include "ui/drawing.h"

namespace {

constexpr int kSiblingReach = 17;

CObject* CreateBmpBtn() {
    return new CBmpBtn;
}

const AFX_CLASSINIT kEnterCBmpBtn(&CBmpBtn::classCBmpBtn);

// The CBmpBtn attached to a control, or null for any other control.
CBmpBtn* BmpBtnOf(HWND control) {
    return dynamic_cast<CBmpBtn*>(CWnd::FromHandlePermanent(control));
}

bool HasGroupStyle(HWND control) {
    return (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & WS_GROUP) != 0;
}

void Uncheck(CBmpBtn& sibling) {
    if (sibling.m_chState != 'C')
        return;
    sibling.m_chState = 'U';
    sibling.InvalidateRect(nullptr, FALSE);
}

// A face, and the keyboard focus over it shown the standard way: a dotted rectangle a little
// inside the face's bevel, so that a user who tabs through a row of picture buttons sees
// which one Space would press. The dots invert, so they go on a freshly drawn face only.
// Returns DrawFace's outer width.
int DrawFaceWithFocus(CBmpBtn& button, int face, const DRAWITEMSTRUCT& item) {
    int outerWidth = DrawFace(button, face, item);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = item.rcItem;
        int inset = std::max(outerWidth, 0) + 2;
        InflateRect(&focus, -inset, -inset);
        DrawFocusRect(item.hDC, &focus);
    }
    return outerWidth;
}

// Signed milliseconds from now until due, correct across the tick count's wrap.
long Until(DWORD due, DWORD now) {
    return static_cast<std::int32_t>(due - now);
}

}  // namespace

const CRuntimeClass CBmpBtn::classCBmpBtn{"CBmpBtn", 1, CreateBmpBtn};

void CBmpBtn::DrawItem(LPDRAWITEMSTRUCT item) {
    // A focus change redraws the resting face, with or without the dots.
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_FOCUS)) {
        int face = kFaceUp;
        if (item->itemState & ODS_DISABLED) {
            face = kFaceDisabled;
        } else if (m_chState == 'C') {
            face = kFaceDown;
        }
        DrawFaceWithFocus(*this, face, *item);
        return;
    }
    // A selection change without the focus draws nothing.
    if (!(item->itemAction & ODA_SELECT) || !(item->itemState & ODS_FOCUS))
        return;
    if (item->itemState & ODS_SELECTED) {
        Press(*item);
    } else {
        Release(*item);
    }
}

void CBmpBtn::Press(const DRAWITEMSTRUCT& item) {
    // A check box shows, while pressed, the face of the state it is about to take.
    int face = m_chType == 'C' && m_chState == 'C' ? kFaceUp : kFaceDown;
    if (DrawFaceWithFocus(*this, face, item) > 0) {
        RECT frame = item.rcItem;
        InflateRect(&frame, -1, -1);
        HBRUSH black = CreateSolidBrush(0x000000);
        FrameRect(item.hDC, &frame, black);
        DeleteObject(black);
    }
    if (m_chType == 'S') {
        RepeatWhileHeld(item);
        return;
    }
    if (!m_strSound.IsEmpty())
        PlayClickSound(m_strSound);
}

void CBmpBtn::Release(const DRAWITEMSTRUCT& item) {
    bool inside = false;
    bool down = false;
    ReadMouse(item.rcItem, inside, down);
    // Dragged off with the button still held: no click. A key press ends with the mouse
    // button up wherever the cursor is, and counts.
    bool cancel = !inside && down;
    switch (m_chType) {
        case 'C':
            if (cancel) {
                DrawFaceWithFocus(*this, m_chState == 'C' ? kFaceDown : kFaceUp, item);
            } else {
                // The pressed face already shows the new state.
                m_chState = m_chState == 'C' ? 'U' : 'C';
            }
            break;
        case 'P':
        case 'S':
            DrawFaceWithFocus(*this, kFaceUp, item);
            break;
        case 'R':
            if (!cancel) {
                m_chState = 'C';
                UncheckRadioSiblings(*this);
            } else if (m_chState != 'C') {
                DrawFaceWithFocus(*this, kFaceUp, item);
            }
            break;
        default:
            break;
    }
}

// Runs inside the press: the messages dispatched here bring, among others, this button's
// own release. Between messages it waits for the next one or for the next notification's
// time rather than polling without pause: the same to the user, without keeping the
// processor busy, and the headless clock can jump ahead.
void CBmpBtn::RepeatWhileHeld(const DRAWITEMSTRUCT& item) {
    HWND window = m_hWnd;
    const WPARAM repeat = MAKEWPARAM(GetDlgCtrlID(), BN_DOUBLECLICKED);
    NotifyParent(repeat, reinterpret_cast<LPARAM>(window));
    // A character below '0' would give a negative interval: then every tick repeats.
    DWORD interval = static_cast<DWORD>(std::max(m_chState - '0', 0)) * 100;
    DWORD deadline = GetTickCount() + interval;
    for (;;) {
        // A dispatched message may have closed the dialog and the button with it.
        if (!IsWindow(window))
            return;
        bool inside = false;
        bool down = false;
        ReadMouse(item.rcItem, inside, down);
        if (!inside || !down)
            return;
        MSG message;
        bool dispatched = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        if (dispatched) {
            if (message.message == WM_QUIT) {
                // Left for the loop that waits for it.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        DWORD now = GetTickCount();
        if (Until(deadline, now) < 0) {
            NotifyParent(repeat, reinterpret_cast<LPARAM>(window));
            deadline = now + interval;
        } else if (!dispatched) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                      static_cast<DWORD>(Until(deadline, now) + 1), QS_ALLINPUT);
        }
    }
}

void CBmpBtn::ReadMouse(const RECT& rect, bool& inside, bool& down) const {
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    inside = PtInRect(&rect, cursor);
    down = GetKeyState(VK_LBUTTON) < 0;
}

void CBmpBtn::NotifyParent(WPARAM wParam, LPARAM lParam) const {
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, WM_COMMAND, wParam, lParam);
}

BOOL CBmpBtn::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    if (m_hCursor) {
        SetCursor(m_hCursor);
        NotifyParent(static_cast<WPARAM>(GetDlgCtrlID() + kHoverCommandOffset), 0);
        return FALSE;
    }
    if (m_chType == 'P')
        NotifyParent(MAKEWPARAM(GetDlgCtrlID(), BN_DOUBLECLICKED),
                     reinterpret_cast<LPARAM>(m_hWnd));
    return CButton::OnSetCursor(window, hitTest, message);
}

BOOL CBmpBtn::OnEraseBkgnd(HDC) {
    // The faces cover every pixel.
    return TRUE;
}

void CBmpBtn::OnClose() {
    if (m_hCursor) {
        DestroyCursor(m_hCursor);
        m_hCursor = nullptr;
    }
    Default();
}

void UncheckRadioSiblings(CBmpBtn& button) {
    HWND self = button.m_hWnd;
    HWND parent = ::GetParent(self);
    if (!parent)
        return;
    int id = ::GetDlgCtrlID(self);
    // Below: a sibling with WS_GROUP starts the group and is the last one looked at.
    if (!HasGroupStyle(self)) {
        for (int n = id - 1; n >= id - kSiblingReach; --n) {
            HWND control = ::GetDlgItem(parent, n);
            if (!control)
                continue;
            CBmpBtn* sibling = BmpBtnOf(control);
            if (!sibling)
                break;
            Uncheck(*sibling);
            if (HasGroupStyle(control))
                break;
        }
    }
    // Above: a sibling with WS_GROUP starts the next group.
    for (int n = id + 1; n <= id + kSiblingReach; ++n) {
        HWND control = ::GetDlgItem(parent, n);
        if (!control)
            continue;
        CBmpBtn* sibling = BmpBtnOf(control);
        if (!sibling || HasGroupStyle(control))
            break;
        Uncheck(*sibling);
    }
}
