#include "platform/gfx/sysdraw.h"

#include <array>

namespace {

// The classic grey scheme.
constexpr std::array<COLORREF, 25> kSystemColors = {
    RGB(0xC0, 0xC0, 0xC0),  // scroll bar
    RGB(0x00, 0x80, 0x80),  // desktop
    RGB(0x00, 0x00, 0x80),  // active caption
    RGB(0x80, 0x80, 0x80),  // inactive caption
    RGB(0xC0, 0xC0, 0xC0),  // menu
    RGB(0xFF, 0xFF, 0xFF),  // window
    RGB(0x00, 0x00, 0x00),  // window frame
    RGB(0x00, 0x00, 0x00),  // menu text
    RGB(0x00, 0x00, 0x00),  // window text
    RGB(0xFF, 0xFF, 0xFF),  // caption text
    RGB(0xC0, 0xC0, 0xC0),  // active border
    RGB(0xC0, 0xC0, 0xC0),  // inactive border
    RGB(0x80, 0x80, 0x80),  // application workspace
    RGB(0x00, 0x00, 0x80),  // highlight
    RGB(0xFF, 0xFF, 0xFF),  // highlight text
    RGB(0xC0, 0xC0, 0xC0),  // button face
    RGB(0x80, 0x80, 0x80),  // button shadow
    RGB(0x80, 0x80, 0x80),  // grey text
    RGB(0x00, 0x00, 0x00),  // button text
    RGB(0xC0, 0xC0, 0xC0),  // inactive caption text
    RGB(0xFF, 0xFF, 0xFF),  // button highlight
    RGB(0x00, 0x00, 0x00),  // 3-D dark shadow
    RGB(0xDF, 0xDF, 0xDF),  // 3-D light
    RGB(0x00, 0x00, 0x00),  // tooltip text
    RGB(0xFF, 0xFF, 0xE1),  // tooltip background
};

void Line(HDC dc, LONG left, LONG top, LONG right, LONG bottom, int color) {
    RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, GetSysColorBrush(color));
}

// One ring of an edge: top and left in one colour, bottom and right in another.
void Ring(HDC dc, const RECT& r, int topLeft, int bottomRight) {
    Line(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
    Line(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Line(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

}  // namespace

COLORREF GetSysColor(int index) {
    return index >= 0 && index < static_cast<int>(kSystemColors.size())
               ? kSystemColors[static_cast<std::size_t>(index)]
               : 0;
}

HBRUSH GetSysColorBrush(int index) {
    static std::array<HBRUSH, kSystemColors.size()> brushes{};
    if (index < 0 || index >= static_cast<int>(brushes.size()))
        return nullptr;
    HBRUSH& brush = brushes[static_cast<std::size_t>(index)];
    if (!brush)
        brush = aqx::CreateStockBrush(GetSysColor(index));
    return brush;
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!rect)
        return FALSE;
    RECT r = *rect;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (edge & BDR_RAISEDOUTER) {
            Ring(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        } else {
            Ring(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        }
        InflateRect(&r, -1, -1);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (edge & BDR_RAISEDINNER) {
            Ring(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        } else {
            Ring(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        }
        InflateRect(&r, -1, -1);
    }
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    auto invert = [&](int x, int y) { SetPixel(dc, x, y, GetPixel(dc, x, y) ^ 0x00FFFFFF); };
    for (LONG x = rect->left; x < rect->right; x += 2) {
        invert(x, rect->top);
        if (rect->bottom - 1 > rect->top)
            invert(x, rect->bottom - 1);
    }
    for (LONG y = rect->top + 2; y < rect->bottom - 1; y += 2) {
        invert(rect->left, y);
        if (rect->right - 1 > rect->left)
            invert(rect->right - 1, y);
    }
    return TRUE;
}
