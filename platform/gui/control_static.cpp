// Static text: left, centred or right, wrapped at word boundaries, "&" marks a mnemonic.
#include "platform/gui/control_common.h"

namespace aqx {

// Window procedure for the STATIC class. It fills the client area with the button face colour,
// then draws the window text through DrawControlText, which embosses it when the control is
// disabled.
LRESULT StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(control, &paint);
            if (dc) {
                RECT client;
                GetClientRect(control, &client);
                FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
                DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
                // Only the low two style bits choose the alignment. SS_CENTER and SS_RIGHT map to
                // the matching DrawText flag, and every other value, SS_ICON included, is drawn
                // left-aligned.
                UINT align = (style & 3) == SS_CENTER  ? DT_CENTER
                             : (style & 3) == SS_RIGHT ? DT_RIGHT
                                                       : DT_LEFT;
                UINT format = align | DT_WORDBREAK | DT_EXPANDTABS |
                              ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
                DrawControlText(dc, control, GetWindowTextString(control), &client, format,
                                IsWindowEnabled(control));
            }
            EndPaint(control, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        // DLGC_STATIC tells IsDialogMessageA that the label takes no keys, so Tab, Enter and plain
        // letters stay with the dialog.
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return DefWindowProcA(control, message, wParam, lParam);
    }
}

}  // namespace aqx
