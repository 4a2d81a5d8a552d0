// Bitmap button window texts: the parse never fails badly whatever the text, and the caption
// it describes (panel, colours, font) draws on a small face without trouble. Images are left
// out: their names reach the file system, which is not what is under test here.
#include <cstdint>
#include <string>

#include "platform/display/headless.h"
#include "platform/gui/runtime_class.h"
#include "ui/bmp_button.h"
#include "ui/button_attributes.h"
#include "ui/button_face.h"

namespace {

struct Stage {
    HWND host = nullptr;
    CBmpBtn* button = nullptr;
    HDC dc = nullptr;

    Stage() {
        aqx::headless::Install(320, 200);
        WNDCLASSA hostClass{};
        hostClass.lpfnWndProc = DefWindowProcA;
        hostClass.lpszClassName = "FuzzHost";
        RegisterClassA(&hostClass);
        host = CreateWindowExA(0, "FuzzHost", "Fuzz", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
        HWND control =
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 80, 40,
                            host, reinterpret_cast<HMENU>(100), nullptr, nullptr);
        button = static_cast<CBmpBtn*>(CRuntimeClass::FromName("CBmpBtn")->CreateObject());
        button->SubclassWindow(control);
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        SelectObject(dc, CreateCompatibleBitmap(screen, 80, 40));
        ReleaseDC(nullptr, screen);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stage stage;
    // A window text ends at its first NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    SetWindowTextA(stage.button->m_hWnd, text.c_str());
    ButtonAttributes attributes;
    FaceStyle style;
    ParseButtonText(*stage.button, attributes, style);
    RECT face = {0, 0, 79, 39};
    DrawFaceCaption(stage.dc, attributes, style, face);
    return 0;
}
