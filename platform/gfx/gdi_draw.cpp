// Pens, brushes, lines, rectangles and the rectangle helpers.
#include <algorithm>
#include <cstdlib>

#include "platform/gfx/gdi_objects.h"

using namespace aqx::gdi;

// ---------------------------------------------------------------------------------------
// Rectangle helpers

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    // Null fails with FALSE; the edges are stored as given, not sorted.
    if (!rect)
        return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

// Positive amounts grow the rectangle on both sides, negative ones shrink it; {10, 10, 20, 20}
// with dx = dy = 2 becomes {8, 8, 22, 22}.
BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
    // Null counts as empty; right and bottom are exclusive, so {5, 5, 5, 9} is empty.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b)
        return FALSE;
    // The overlap takes the larger left/top and smaller right/bottom: {0, 0, 10, 10} and {5, 5,
    // 20, 20} give {5, 5, 10, 10}. Disjoint inputs zero out and return FALSE.
    RECT result{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&result)) {
        *out = {0, 0, 0, 0};
        return FALSE;
    }
    *out = result;
    return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    // Left and top are inclusive, right and bottom exclusive, matching IsRectEmpty.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

// ---------------------------------------------------------------------------------------
// Pens and brushes

HPEN CreatePen(int style, int width, COLORREF color) {
    // Only solid and null pens exist; any other style fails with null.
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    // A width of 0 or less becomes 1, so a solid pen always plots at least one pixel.
    pen->width = std::max(width, 1);
    pen->color = color;
    return AddObject<HPEN>(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<Brush>();
    brush->style = BS_SOLID;
    brush->color = color;
    return AddObject<HBRUSH>(std::move(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmapHandle) {
    // A handle that is not a live bitmap fails with null.
    const Bitmap* bitmap = LookupBitmap(bitmapHandle);
    if (!bitmap)
        return nullptr;
    auto brush = std::make_unique<Brush>();
    brush->style = BS_PATTERN;
    brush->pattern = bitmap->surface;
    return AddObject<HBRUSH>(std::move(brush));
}

namespace {

const Pen* SelectedPen(const DeviceContext& dc) {
    // Null when the context's pen handle does not look up as a pen; callers then draw no outline.
    return Lookup<Pen>(ToHandle<HPEN>(dc.pen), Kind::pen);
}

const Brush* SelectedBrush(const DeviceContext& dc) {
    return Lookup<Brush>(ToHandle<HBRUSH>(dc.brush), Kind::brush);
}

// A pen point: one pixel, or a square of the pen's width centred on it.
void PlotPen(const Canvas& canvas, int x, int y, int width, std::uint32_t pixel) {
    // from centres the square: width 3 covers offsets -1 to 1, width 4 covers -1 to 2, so even
    // widths reach one pixel further right and down.
    int from = -(width - 1) / 2;
    for (int dy = from; dy < from + width; ++dy) {
        for (int dx = from; dx < from + width; ++dx) {
            if (canvas.Contains(x + dx, y + dy))
                canvas.At(x + dx, y + dy) = pixel;
        }
    }
}

// Bresenham from (x1, y1) towards (x2, y2), leaving out the last point as GDI does.
void DrawPenLine(const DeviceContext& dc, int x1, int y1, int x2, int y2) {
    const Pen* pen = SelectedPen(dc);
    // A missing or null pen draws nothing.
    if (!pen || pen->style == PS_NULL)
        return;
    Canvas canvas = CanvasOf(dc);
    if (!canvas.surface)
        return;
    std::uint32_t pixel = ResolveColor(dc, pen->color);
    // Differences are taken in long long so that far-apart int coordinates cannot overflow.
    long long dx = std::llabs(static_cast<long long>(x2) - x1);
    long long dy = -std::llabs(static_cast<long long>(y2) - y1);
    int stepX = x1 < x2 ? 1 : -1;
    int stepY = y1 < y2 ? 1 : -1;
    long long error = dx + dy;
    int x = x1;
    int y = y1;
    // The loop stops on reaching (x2, y2) before plotting it; from (0, 0) to (3, 1) it plots (0,
    // 0), (1, 0), (2, 1). Equal endpoints draw nothing.
    while (x != x2 || y != y2) {
        PlotPen(canvas, x, y, pen->width, pixel);
        long long doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// Corners given in any order describe the same area.
RECT Normalized(int left, int top, int right, int bottom) {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lines and rectangles

BOOL MoveToEx(HDC dcHandle, int x, int y, POINT* previous) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dcHandle, int x, int y) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return FALSE;
    // The position moves to the end point even when nothing is drawn.
    DrawPenLine(*dc, dc->position.x, dc->position.y, x, y);
    dc->position = {x, y};
    return TRUE;
}

BOOL Rectangle(HDC dcHandle, int left, int top, int right, int bottom) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return FALSE;
    RECT area = Normalized(left, top, right, bottom);
    const Pen* pen = SelectedPen(*dc);
    const Brush* brush = SelectedBrush(*dc);
    if (!pen || pen->style == PS_NULL) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        if (brush)
            FillWithBrush(*dc, {area.left, area.top, area.right - 1, area.bottom - 1}, *brush);
        return TRUE;
    }
    // With a pen, an area under one pixel wide or tall draws nothing but still succeeds.
    if (area.right - area.left < 1 || area.bottom - area.top < 1)
        return TRUE;
    if (brush) {
        // The fill stays inside the one-pixel border the pen draws.
        FillWithBrush(*dc, {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1}, *brush);
    }
    int lastX = area.right - 1;
    int lastY = area.bottom - 1;
    // Each edge ends one past its last pixel because DrawPenLine omits its end point; {0, 0, 4, 3}
    // outlines x 0 to 3 and y 0 to 2.
    DrawPenLine(*dc, area.left, area.top, lastX + 1, area.top);
    DrawPenLine(*dc, area.left, lastY, lastX + 1, lastY);
    DrawPenLine(*dc, area.left, area.top, area.left, lastY + 1);
    DrawPenLine(*dc, lastX, area.top, lastX, lastY + 1);
    return TRUE;
}

int FillRect(HDC dcHandle, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    const auto* brush = Lookup<Brush>(brushHandle, Kind::brush);
    if (!dc || !rect || !brush)
        return 0;
    // The rectangle is filled as given, right and bottom exclusive; FillWithBrush handles its
    // placement on the context.
    FillWithBrush(*dc, *rect, *brush);
    return 1;
}

int FrameRect(HDC dcHandle, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    const auto* brush = Lookup<Brush>(brushHandle, Kind::brush);
    if (!dc || !rect || !brush)
        return 0;
    // An empty rectangle succeeds without drawing.
    if (IsRectEmpty(rect))
        return 1;
    const RECT& r = *rect;
    // Four one-pixel strips inside the rectangle; the corners are painted twice.
    FillWithBrush(*dc, {r.left, r.top, r.right, r.top + 1}, *brush);
    FillWithBrush(*dc, {r.left, r.bottom - 1, r.right, r.bottom}, *brush);
    FillWithBrush(*dc, {r.left, r.top, r.left + 1, r.bottom}, *brush);
    FillWithBrush(*dc, {r.right - 1, r.top, r.right, r.bottom}, *brush);
    return 1;
}
