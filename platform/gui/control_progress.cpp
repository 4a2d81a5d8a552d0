// The progress bar: a sunken well filled from the left with blocks of the highlight colour.
#include <algorithm>
#include <utility>

#include "platform/gui/control_common.h"

namespace aqx {
namespace {

// Range and position as the PBM_ messages set them. SetPosition keeps position inside the range,
// and step is the amount PBM_STEPIT adds.
struct Progress : ControlState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
};

void Paint(HWND control) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    if (!dc)
        return;
    const Progress& state = ControlData<Progress>(control);
    RECT rect;
    GetClientRect(control, &rect);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    InflateRect(&rect, -1, -1);
    // Nothing is filled when the range is empty or inverted (high <= low) or the well has no
    // width. The span > 0 test also guards the division below.
    int span = state.high - state.low;
    if (span > 0 && rect.right > rect.left) {
        long width = rect.right - rect.left;
        // The filled width is proportional to the position: a 200-pixel well with range 0..100 and
        // position 25 gives 200 * 25 / 100 = 50 pixels.
        long filled = width * (state.position - state.low) / span;
        // Blocks are two thirds of the well's height, at least 2 pixels, with 2-pixel gaps between
        // them. The last block is cut at the filled edge, so the fill never overshoots. A 15-pixel
        // height gives 10-pixel blocks starting every 12 pixels.
        int block = std::max<int>((rect.bottom - rect.top) * 2 / 3, 2);
        HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
        for (long x = 0; x < filled; x += block + 2) {
            RECT chunk{rect.left + static_cast<LONG>(x), rect.top,
                       rect.left + static_cast<LONG>(std::min<long>(x + block, filled)),
                       rect.bottom};
            FillRect(dc, &chunk, brush);
        }
    }
    EndPaint(control, &paint);
}

// Clamps the position to the range whichever way round low and high are. It repaints only when the
// value moved and returns the old position, which becomes the reply to PBM_SETPOS, PBM_DELTAPOS
// and PBM_STEPIT.
int SetPosition(HWND control, int position) {
    Progress& state = ControlData<Progress>(control);
    int previous = state.position;
    state.position =
        std::clamp(position, std::min(state.low, state.high), std::max(state.low, state.high));
    if (state.position != previous)
        InvalidateRect(control, nullptr, FALSE);
    return previous;
}

}  // namespace

LRESULT ProgressProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint(control);
            return 0;
        // Erasing is skipped because Paint fills the whole client area itself. The FALSE passed to
        // InvalidateRect likewise asks for no separate erase.
        case WM_ERASEBKGND:
            return 1;
        // The new range arrives as the two unsigned 16-bit halves of lParam, so each end lies in
        // 0..65535. The old range is returned packed the same way, and the current position is
        // re-clamped into the new range before repainting.
        case PBM_SETRANGE: {
            Progress& state = ControlData<Progress>(control);
            LRESULT previous = MAKELPARAM(state.low, state.high);
            state.low = LOWORD(static_cast<std::uintptr_t>(lParam));
            state.high = HIWORD(static_cast<std::uintptr_t>(lParam));
            SetPosition(control, state.position);
            InvalidateRect(control, nullptr, FALSE);
            return previous;
        }
        case PBM_SETPOS:
            return SetPosition(control, static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return SetPosition(control,
                               ControlData<Progress>(control).position + static_cast<int>(wParam));
        case PBM_SETSTEP:
            return std::exchange(ControlData<Progress>(control).step, static_cast<int>(wParam));
        case PBM_STEPIT:
            return SetPosition(control, ControlData<Progress>(control).position +
                                            ControlData<Progress>(control).step);
        case PBM_GETPOS:
            return ControlData<Progress>(control).position;
        case PBM_GETRANGE:
            // A nonzero wParam asks for the low end of the range, and zero asks for the high end.
            return wParam ? ControlData<Progress>(control).low
                          : ControlData<Progress>(control).high;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return DefWindowProcA(control, message, wParam, lParam);
    }
}

}  // namespace aqx
