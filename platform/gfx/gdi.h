// GDI: a software renderer over in-memory bitmaps, with the Win32 names and meanings.
//
// Every device bitmap holds 32-bit true-colour pixels; whatever depth a caller asks for,
// GetObject reports 32 bits per pixel and one plane. Palettes are kept: PALETTEINDEX
// colours take their entry from the device context's palette, PALETTERGB colours are the
// plain colour (output is always true colour).
//
// Handles name objects that this layer owns until DeleteObject or DeleteDC (ReleaseDC for
// device contexts from GetDC). A handle that was deleted, or that names an object of
// another kind, is refused like a null one; it never reaches freed memory. An object that
// is still selected into a device context cannot be deleted (DeleteObject returns FALSE),
// and a bitmap can be selected into one device context at a time. Stock objects are never
// deleted; DeleteObject on one does nothing and returns TRUE, as on Windows.
//
// Live objects are counted (aqx::GetGdiObjectCounts) so that tests can prove that a
// drawing function put back and deleted everything it selected and created.
//
// Coordinates: only MM_TEXT is supported, so logical and device units are the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/win32.h"

// ---------------------------------------------------------------------------------------
// Handles
struct HDC__;
struct HBITMAP__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HPALETTE__;
struct HICON__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HPALETTE = HPALETTE__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HGDIOBJ = void*;

// ---------------------------------------------------------------------------------------
// Colours: 0x00bbggrr. The top byte 1 marks a palette index, 2 a palette-relative colour.
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr COLORREF PALETTERGB(BYTE red, BYTE green, BYTE blue) {
    return 0x02000000 | RGB(red, green, blue);
}
constexpr COLORREF PALETTEINDEX(WORD index) {
    return 0x01000000 | index;
}
constexpr BYTE GetRValue(COLORREF color) {
    return static_cast<BYTE>(color);
}
constexpr BYTE GetGValue(COLORREF color) {
    return static_cast<BYTE>(color >> 8);
}
constexpr BYTE GetBValue(COLORREF color) {
    return static_cast<BYTE>(color >> 16);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---------------------------------------------------------------------------------------
// Structures
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} __attribute__((packed));

struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40 &&
              sizeof(BITMAPCOREHEADER) == 12 && sizeof(RGBQUAD) == 4);

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    std::uintptr_t lbHatch;
};

inline constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// ---------------------------------------------------------------------------------------
// Constants
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr DWORD CBM_INIT = 4;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// Ternary raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int DEFAULT_GUI_FONT = 17;

// GetCurrentObject kinds.
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_PAL = 5;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;

// Pens and brushes.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_PATTERN = 3;

// Background modes and mapping modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int MM_TEXT = 1;

// GetDeviceCaps indices.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_STRETCHBLT = 0x0800;

// Fonts.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FF_DONTCARE = 0x00;
inline constexpr DWORD FF_SWISS = 0x20;

// DrawText format flags.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// ---------------------------------------------------------------------------------------
// Device contexts
// GetDC(nullptr) is the screen's device context; a window's comes from the window system
// (aqx::SetWindowDCProvider). Release either with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// A memory device context with a 1 x 1 stock bitmap selected. dc may be null.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// Fills out (size bytes) with the object's description: BITMAP, LOGPEN, LOGBRUSH,
// LOGFONTA, or the WORD entry count of a palette. A null out asks for the size needed.
// Returns the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* out);
inline int GetObject(HGDIOBJ object, int size, void* out) {
    return GetObjectA(object, size, out);
}

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// Only MM_TEXT exists; SetMapMode with any other mode fails and returns 0.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);

// ---------------------------------------------------------------------------------------
// Bitmaps
// Initial bits, when given, are rows of 1 bit (0 black, 1 white) or 32 bits (blue, green,
// red, unused) per pixel, each row padded to 16 bits. Without bits the bitmap is black.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A device bitmap from a DIB: 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or with
// bit fields (16 and 32), bottom-up or top-down, with a BITMAPINFOHEADER, one of the
// longer later headers, or a BITMAPCOREHEADER. As on Windows, header, info and bits are
// trusted to hold what the header declares; callers check that against what they read.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop);
// Negative widths or heights mirror. Pixels are sampled from their nearest source pixel.
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// CLR_INVALID outside the device context's bitmap or clip.
COLORREF GetPixel(HDC dc, int x, int y);
// Returns the colour set, or CLR_INVALID when the point lies outside.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// ---------------------------------------------------------------------------------------
// Pens, brushes, lines and rectangles
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// The brush keeps its own copy of the bitmap's pixels; the bitmap may be deleted after.
HBRUSH CreatePatternBrush(HBITMAP bitmap);

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// Draws with the current pen from the current position to (x, y): the start point is
// painted, the end point is not. The end point becomes the current position.
BOOL LineTo(HDC dc, int x, int y);
// Outline with the pen on the rectangle's edge pixels, inside filled with the brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL IsRectEmpty(const RECT* rect);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);

// ---------------------------------------------------------------------------------------
// Palettes
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Output is true colour, so nothing is mapped; returns the palette's entry count.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// ---------------------------------------------------------------------------------------
// Fonts and text
// Faces come from fontconfig and are drawn anti-aliased with FreeType. A positive height
// is the cell height (ascent plus descent), a negative one the character height (the em
// size), 0 a default cell of 16 pixels. "MS Sans Serif" and the other Windows interface
// faces resolve to the installed sans-serif face. Width, escapement and orientation are
// ignored. Text is UTF-8 where it is valid UTF-8 and Windows-1252 otherwise.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
// Text with its cell's top-left corner at (x, y).
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
// Supports DT_LEFT, DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER, DT_BOTTOM (the last two with
// DT_SINGLELINE), DT_SINGLELINE, DT_WORDBREAK, DT_CALCRECT, DT_NOCLIP, DT_NOPREFIX; lines end at CR
// LF, LF or CR; "&x" underlines x and "&&" stands for "&". A length of -1 takes the text up to its
// terminator. Returns the height of the text (with DT_VCENTER or DT_BOTTOM the offset from
// rect->top to the bottom of the text), 0 on failure.
int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);

// ---------------------------------------------------------------------------------------
// This platform's own
namespace aqx {

// Pixels of a drawing surface, 0x00RRGGBB each, rows top-down.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

constexpr std::uint32_t PixelFromColor(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
constexpr COLORREF ColorFromPixel(std::uint32_t pixel) {
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

// A device context drawing on a surface that the caller keeps (a window's backing store):
// device point (0, 0) lies at origin on the surface and drawing is clipped to clip (in
// surface coordinates). Release it with ReleaseDC or DeleteDC.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip);

// The screen that GetDC(nullptr) draws on: 1024 x 768 until another is set.
std::shared_ptr<Surface> GetScreenSurface();
void SetScreenSurface(std::shared_ptr<Surface> surface);

// How the window system hands out a window's device context to GetDC.
using WindowDCProvider = std::function<HDC(HWND)>;
void SetWindowDCProvider(WindowDCProvider provider);

// The pixels of a bitmap, or null for a handle that names none.
const Surface* GetBitmapSurface(HBITMAP bitmap);

struct GdiObjectCounts {
    int deviceContexts = 0;
    int bitmaps = 0;
    int pens = 0;
    int brushes = 0;
    int fonts = 0;
    int palettes = 0;
    int icons = 0;  // icons and cursors
    bool operator==(const GdiObjectCounts&) const = default;
};
// The live objects of each kind; stock objects are not counted.
GdiObjectCounts GetGdiObjectCounts();

// A solid brush that lives as long as the process, like a stock object: the system-colour
// brushes of the window system. DeleteObject leaves it alone and it is not counted.
HBRUSH CreateStockBrush(COLORREF color);
std::string DescribeGdiObjectCounts(const GdiObjectCounts& counts);

// The PNG file of a surface or a bitmap, written whole or not at all (the target is
// replaced only when complete). On failure error says why.
bool WritePng(const Surface& surface, LPCSTR path, std::string* error = nullptr);
bool WriteBitmapPng(HBITMAP bitmap, LPCSTR path, std::string* error = nullptr);
// The PNG bytes of a surface, with an alpha value a pixel when alpha is given (8-bit RGBA)
// and without (8-bit RGB) otherwise; false for an empty surface or when the encoder fails.
bool EncodePng(const Surface& surface, const std::vector<std::uint8_t>* alpha,
               std::vector<BYTE>& out);

// The face file that fontconfig chooses for a face name, weight and italic flag (empty
// when none is installed): for tests and diagnostics.
std::string ResolveFontFile(const std::string& faceName, int weight, bool italic);

}  // namespace aqx
