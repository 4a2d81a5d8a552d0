// A small program for the X11 display tests: a top-level window painted in one colour and a
// modal dialog over it with an edit box (1008), OK and Cancel.
//
//   x11_probe [--stay] [--dialogs N]
//
// Prints, a line each as they happen: "display=<backend>", "cancel=<x>,<y>" (the screen
// point in the middle of the Cancel button), then "rect=<left>,<top>" (where the dialog's
// window lies), "result=<dialog result>" and "text=<edit text>" when the dialog ends. --dialogs
// shows the dialog N times, one after the other. With --stay the main window stays until it is
// closed ("closed"). A watchdog ends the program with status 4 after 20 seconds, so a test that
// goes wrong never hangs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/backends.h"
#include "platform/gfx/resource.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

namespace {

constexpr COLORREF kProbeColor = RGB(0x20, 0x90, 0x40);
constexpr COLORREF kIconColor = RGB(0xC0, 0x20, 0x20);
constexpr int kEditId = 1008;

std::string g_text;

LRESULT MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            HBRUSH brush = CreateSolidBrush(kProbeColor);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

std::intptr_t DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        RECT cancel;
        GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
        std::printf("cancel=%d,%d\n", static_cast<int>((cancel.left + cancel.right) / 2),
                    static_cast<int>((cancel.top + cancel.bottom) / 2));
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    if (id != IDOK && id != IDCANCEL)
        return FALSE;
    g_text = GetWindowTextString(GetDlgItem(dialog, kEditId));
    RECT rect;
    GetWindowRect(dialog, &rect);
    std::printf("rect=%d,%d\n", static_cast<int>(rect.left), static_cast<int>(rect.top));
    EndDialog(dialog, id);
    return TRUE;
}

// A 32 x 32 icon file: an opaque disc in the icon colour, transparent around it.
std::vector<BYTE> MakeIconFile() {
    constexpr unsigned kSize = 32, kPixelBytes = kSize * kSize * 3, kMaskBytes = kSize * 4;
    std::vector<BYTE> file;
    auto word = [&](unsigned value) {
        file.push_back(static_cast<BYTE>(value & 0xFF));
        file.push_back(static_cast<BYTE>(value >> 8 & 0xFF));
    };
    auto dword = [&](unsigned value) {
        word(value & 0xFFFF);
        word(value >> 16);
    };
    word(0), word(1), word(1);                                         // an icon file of one image
    file.insert(file.end(), {kSize, kSize, 0, 0}), word(1), word(24);  // 32 x 32, 24 bits
    dword(40 + kPixelBytes + kMaskBytes), dword(6 + 16);
    dword(40), dword(kSize), dword(kSize * 2), word(1),
        word(24);  // the DIB header: colour rows and mask
    dword(0), dword(kPixelBytes), dword(0), dword(0), dword(0), dword(0);
    auto inside = [](int x, int y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 144; };
    for (int y = 0; y < static_cast<int>(kSize); ++y) {
        for (int x = 0; x < static_cast<int>(kSize); ++x) {
            if (inside(x, y)) {
                file.insert(file.end(),
                            {GetBValue(kIconColor), GetGValue(kIconColor), GetRValue(kIconColor)});
            } else {
                file.insert(file.end(), {0, 0, 0});  // black under the mask leaves the background
            }
        }
    }
    for (int y = 0; y < static_cast<int>(kSize); ++y) {
        unsigned bits = 0;
        for (int x = 0; x < static_cast<int>(kSize); ++x)
            if (!inside(x, y))
                bits |= 0x80000000u >> x;
        file.insert(file.end(), {static_cast<BYTE>(bits >> 24), static_cast<BYTE>(bits >> 16),
                                 static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits)});
    }
    return file;
}

DialogTemplate ProbeDialog() {
    DialogTemplate dialog;
    dialog.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.cx = 180;
    dialog.cy = 60;
    dialog.caption = "Probe Dialog";
    dialog.fontName = "MS Sans Serif";
    dialog.items = {
        {"EDIT", "", kEditId, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 160,
         14},
        {"BUTTON", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 35, 36, 50, 14},
        {"BUTTON", "&Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 95, 36, 50, 14},
    };
    return dialog;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool stay = false;
    int dialogs = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stay") == 0)
            stay = true;
        if (std::strcmp(argv[i], "--dialogs") == 0 && i + 1 < argc)
            dialogs = std::atoi(argv[++i]);
    }
    std::printf("display=%s\n", aqx::OpenDisplay().Name());
    SetTimer(nullptr, 0, 20000, [](HWND, UINT, std::uintptr_t, DWORD) {
        std::fprintf(stderr, "x11_probe: timed out\n");
        std::_Exit(4);
    });

    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = MainProcedure;
    windowClass.lpszClassName = "ProbeMain";
    RegisterClassA(&windowClass);
    HWND main =
        CreateWindowExA(0, "ProbeMain", "Probe Main",
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0,
                        0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    aqx::AddResource(RT_GROUP_ICON, MAKEINTRESOURCEA(128), MakeIconFile());
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
    SendMessageA(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    // Moved and resized once shown, so that the X window has to follow.
    SetWindowPos(main, nullptr, 60, 40, 500, 400, SWP_NOZORDER);

    DialogTemplate dialog = ProbeDialog();
    for (int shown = 0; shown < dialogs; ++shown) {
        std::intptr_t result = DialogBoxIndirectParamA(nullptr, &dialog, main, DialogProcedure, 0);
        std::printf("result=%ld\ntext=%s\n", static_cast<long>(result), g_text.c_str());
    }
    if (!stay)
        return 0;

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::printf("closed\n");
    return 0;
}
