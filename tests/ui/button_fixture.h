// Bitmap buttons on the headless display: a framework window that hosts them and keeps
// the commands they send, with a desktop of the test's own (files, PATH) around it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gui/framework.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/pictures.h"
#include "ui/bmp_button.h"

namespace aqx::test {

// The colours the faces are made of, and plain ones for pictures.
namespace colors {
inline constexpr COLORREF kBlack = 0x000000;
inline constexpr COLORREF kWhite = 0xFFFFFF;
inline constexpr COLORREF kGrey = 0x808080;
inline constexpr COLORREF kSilver = 0xC0C0C0;
inline constexpr COLORREF kRed = 0x0000FF;
inline constexpr COLORREF kGreen = 0x00FF00;
inline constexpr COLORREF kBlue = 0xFF0000;
}  // namespace colors

// A WM_COMMAND as the host heard it.
struct HeardCommand {
    int id;
    int code;
    LPARAM lParam;
};

class ButtonTest : public HeadlessFolderTest<DesktopTest> {
  protected:
    ButtonTest();
    ~ButtonTest() override;
    void SetUp() override;
    void TearDown() override;

    // A visible owner-drawn button with the text, made by class name and attached to a
    // CBmpBtn; it lives until the test ends.
    CBmpBtn& MakeButton(const std::string& text, int id = 100, RECT rect = {10, 10, 90, 40},
                        DWORD style = 0);
    // The face drawn alone on a canvas of the size, as DrawItem gets it.
    std::unique_ptr<Canvas> DrawFaceOn(CBmpBtn& button, int face, int width, int height,
                                       COLORREF background = 0xFFFFFF);
    // The colour of a button's pixel as it is on screen now.
    static COLORREF ScreenPixel(const CBmpBtn& button, int x, int y);
    // The commands heard with this notification code.
    int CountCommands(int code) const;

    HWND m_host = nullptr;
    std::vector<HeardCommand> m_commands;

  private:
    class Host;
    std::unique_ptr<Host> m_hostWindow;
    std::vector<std::unique_ptr<CBmpBtn>> m_buttons;
};

// A packed DIB (a bitmap resource's bytes) of 32-bit pixels, one colour per pixel.
std::vector<BYTE> PackedDib(int width, int height, COLORREF (*color)(int x, int y));
// The same with a file header: a .bmp file's bytes.
std::string BmpFile(int width, int height, COLORREF (*color)(int x, int y));

// The smallest rectangle around the pixels of canvas that have the colour (empty if none).
RECT BoundsOf(const Canvas& canvas, int width, int height, bool (*match)(COLORREF));

}  // namespace aqx::test

// Rectangles compared and printed in test expectations.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& rect) {
    return out << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom
               << ")";
}
