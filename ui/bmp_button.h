// CBmpBtn: an owner-drawn button whose every pixel comes from the description in its own
// window text (button_attributes.h). It draws an up, a down and a disabled face, each a
// panel with a caption and an optional image, and behaves as a push button, a check box,
// a radio button that unchecks the others of its group, or an auto-repeat button that
// keeps notifying its parent while it is held. It can tell its parent that the mouse is
// over it, show a cursor of its own there and play a sound when it is pressed. With the
// keyboard focus it shows a dotted rectangle inside its face.
//
// Its window must be a button with BS_OWNERDRAW whose parent is a framework window (so
// that WM_DRAWITEM reaches DrawItem). The class can be created by its name "CBmpBtn".
//
// Notifications to the parent, besides the button control's own BN_CLICKED:
// - WM_COMMAND (id, BN_DOUBLECLICKED) with the button's handle: while the mouse moves
//   over a push button without hover cursor, and for an auto-repeat button at the press
//   and then once per interval while it is held;
// - WM_COMMAND id + kHoverCommandOffset with lParam 0: while the mouse moves over a
//   button that has a hover cursor.
#pragma once

#include "platform/gui/framework.h"
#include "platform/gui/runtime_class.h"

inline constexpr int kHoverCommandOffset = 1024;

class CBmpBtn : public CButton {
  public:
    static const CRuntimeClass classCBmpBtn;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCBmpBtn; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // 'C' checked, 'U' unchecked; an auto-repeat button's interval digit (tenths of a second).
    char m_chState = 'U';
    // The type of the last parse: 'P' until the first draw.
    char m_chType = 'P';
    // Loaded by the first draw that finds a "u" item; destroyed at WM_CLOSE.
    HCURSOR m_hCursor = nullptr;
    CString m_strSound;

  protected:
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    BOOL OnEraseBkgnd(HDC dc) override;
    void OnClose() override;

  private:
    void Press(const DRAWITEMSTRUCT& item);
    void Release(const DRAWITEMSTRUCT& item);
    void RepeatWhileHeld(const DRAWITEMSTRUCT& item);
    // Whether the cursor lies in rect and whether the left mouse button is down now.
    void ReadMouse(const RECT& rect, bool& inside, bool& down) const;
    void NotifyParent(WPARAM wParam, LPARAM lParam) const;
};

// Unchecks the checked CBmpBtn siblings of the button's group: up to 17 identifiers below
// and above its own, bounded by WS_GROUP and by the first control that is not a CBmpBtn.
void UncheckRadioSiblings(CBmpBtn& button);
