/*
 * Runs owner-drawn CBmpBtn buttons inside a popup host window on the headless display and records
 * the WM_COMMAND messages they send to it. SetUp registers a plain window class, creates the
 * visible host and subclasses it with Host, whose OnCommand appends the control id, notification
 * code and lParam to the fixture's m_commands. MakeButton creates each child window by the BUTTON
 * class and attaches a CBmpBtn made from its runtime-class record, and the fixture owns that
 * object until TearDown. TearDown releases the buttons first, then the host wrapper, then the base
 * fixture. The free helpers build 32-bit DIBs and .bmp files from a colour function and find the
 * bounding box of matching canvas pixels.
 */
#include "tests/ui/button_fixture.h"

#include <cstring>

#include "platform/gui/runtime_class.h"
#include "ui/button_face.h"

namespace aqx::test {

class ButtonTest::Host : public CWnd {
  public:
    // The vector belongs to the fixture, which also owns this object, so the reference stays valid
    // for as long as the window is subclassed.
    explicit Host(std::vector<HeardCommand>& commands) : m_commands(commands) {}

  protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // For WM_COMMAND, LOWORD of wParam is the control id and HIWORD the notification code;
        // lParam carries the sending control's window handle.
        m_commands.push_back({LOWORD(wParam), HIWORD(wParam), lParam});
        return TRUE;
    }

  private:
    std::vector<HeardCommand>& m_commands;
};

ButtonTest::ButtonTest() : HeadlessFolderTest(640, 480) {}
ButtonTest::~ButtonTest() = default;

void ButtonTest::SetUp() {
    HeadlessFolderTest::SetUp();
    WNDCLASSA host{};
    // DefWindowProcA gives the class only default behaviour; the handling the tests rely on comes
    // from subclassing the window with Host afterwards.
    host.lpfnWndProc = DefWindowProcA;
    host.lpszClassName = "ButtonHost";
    RegisterClassA(&host);
    m_host = CreateWindowExA(0, "ButtonHost", "Buttons", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                             400, 300, nullptr, nullptr, nullptr, nullptr);
    m_hostWindow = std::make_unique<Host>(m_commands);
    // From here on the host's messages pass through Host, so a child button's WM_COMMAND reaches
    // OnCommand and lands in m_commands.
    m_hostWindow->SubclassWindow(m_host);
}

void ButtonTest::TearDown() {
    // The CBmpBtn objects go first, then the host's wrapper, and the base fixture tears down last.
    m_buttons.clear();
    m_hostWindow.reset();
    HeadlessFolderTest::TearDown();
}

CBmpBtn& ButtonTest::MakeButton(const std::string& text, int id, RECT rect, DWORD style) {
    // The id travels in the HMENU slot, as it does for any child window, and width and height come
    // from the rect: the default {10, 10, 90, 40} gives an 80 by 30 button at (10, 10).
    HWND window =
        CreateWindowExA(0, "BUTTON", text.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | style,
                        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_host,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    const CRuntimeClass* record = CRuntimeClass::FromName("CBmpBtn");
    EXPECT_NE(record, nullptr);
    auto* button = dynamic_cast<CBmpBtn*>(record->CreateObject());
    button->SubclassWindow(window);
    // The fixture takes ownership, so the returned reference stays valid until TearDown clears
    // m_buttons.
    m_buttons.emplace_back(button);
    return *button;
}

std::unique_ptr<Canvas> ButtonTest::DrawFaceOn(CBmpBtn& button, int face, int width, int height,
                                               COLORREF background) {
    auto canvas = std::make_unique<Canvas>(width, height, background);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = button.m_hWnd;
    // The request targets the canvas DC, so the face lands on the canvas rather than on the
    // button's window.
    item.hDC = canvas->dc();
    item.rcItem = {0, 0, width, height};
    DrawFace(button, face, item);
    return canvas;
}

COLORREF ButtonTest::ScreenPixel(const CBmpBtn& button, int x, int y) {
    // Reads through the button's own window DC, so the colour is whatever is on screen now, and
    // releases that DC before returning.
    HDC dc = GetDC(button.m_hWnd);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(button.m_hWnd, dc);
    return color;
}

int ButtonTest::CountCommands(int code) const {
    int count = 0;
    for (const HeardCommand& command : m_commands)
        count += command.code == code;
    return count;
}

std::vector<BYTE> PackedDib(int width, int height, COLORREF (*color)(int x, int y)) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;  // top-down
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // The header is followed directly by the pixels, with no colour table, at 4 bytes each: 3 by 2
    // pixels make 40 + 24 bytes.
    std::vector<BYTE> bytes(sizeof header + static_cast<std::size_t>(width) * height * 4);
    std::memcpy(bytes.data(), &header, sizeof header);
    BYTE* pixel = bytes.data() + sizeof header;
    for (int y = 0; y < height; ++y) {
        // Bytes go blue, green, red, the order DIB pixels use; the fourth byte stays zero from the
        // vector's initialisation.
        for (int x = 0; x < width; ++x, pixel += 4) {
            COLORREF value = color(x, y);
            pixel[0] = GetBValue(value);
            pixel[1] = GetGValue(value);
            pixel[2] = GetRValue(value);
        }
    }
    return bytes;
}

std::string BmpFile(int width, int height, COLORREF (*color)(int x, int y)) {
    std::vector<BYTE> dib = PackedDib(width, height, color);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    header.bfSize = static_cast<DWORD>(sizeof header + dib.size());
    // The pixels start right after both headers because PackedDib puts no colour table between the
    // info header and the pixels.
    header.bfOffBits = sizeof header + sizeof(BITMAPINFOHEADER);
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file.append(reinterpret_cast<const char*>(dib.data()), dib.size());
    return file;
}

RECT BoundsOf(const Canvas& canvas, int width, int height, bool (*match)(COLORREF)) {
    // Starts inverted, with left at width and right at 0, so the first match sets all four edges;
    // right and bottom are exclusive, so one match at (2, 3) gives {2, 3, 3, 4}.
    RECT bounds{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!match(canvas.At(x, y)))
                continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    // If right is still 0, nothing matched, and the empty rectangle is returned instead of the
    // inverted start.
    if (bounds.right == 0)
        return {0, 0, 0, 0};
    return bounds;
}

}  // namespace aqx::test
