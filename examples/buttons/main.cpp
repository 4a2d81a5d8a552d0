// aqx-buttons: the gallery of bitmap buttons. In a window on the X display, or, with
// --screenshot=FILE.png, drawn on the headless display and saved as a PNG picture.
#include <cstdio>
#include <string>
#include <string_view>

#include "examples/buttons/gallery_dialog.h"
#include "platform/core/product.h"
#include "platform/display/backends.h"
#include "platform/display/headless.h"

namespace headless = aqx::headless;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: aqx-buttons [--screenshot=FILE.png]\n";

// The point in the middle of a dialog's control, in the dialog's client coordinates.
POINT CenterOf(HWND dialog, int id) {
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(dialog, &center);
    return center;
}

// Opens the gallery headless, counts three presses of "Hold +", rests the mouse on
// "Push me" (so the status line has something to say), saves the dialog's picture and
// closes it.
int SaveScreenshot(const std::string& path) {
    headless::Install();
    std::string error;
    bool saved = false;
    headless::AddStep([] {
        HWND dialog = headless::FindWindowByCaption(kGalleryCaption);
        if (!dialog)
            return false;
        for (int press = 0; press < 3; ++press)
            headless::ClickControl(dialog, IDC_GALLERY_MORE);
        headless::MouseMove(dialog, CenterOf(dialog, IDC_GALLERY_PUSH));
        return true;
    });
    headless::AddStep([&] {
        HWND dialog = headless::FindWindowByCaption(kGalleryCaption);
        saved = aqx::WritePng(headless::WindowShot(dialog), path.c_str(), &error);
        headless::ClickControl(dialog, IDCANCEL);
        return true;
    });
    CButtonGallery gallery;
    gallery.DoModal();
    if (!saved) {
        std::fprintf(stderr, "aqx-buttons: cannot write %s: %s\n", path.c_str(), error.c_str());
        return kExitFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    aqx::SetProductName("aqx");
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        constexpr std::string_view option = "--screenshot=";
        if (argument.starts_with(option) && argument.size() > option.size()) {
            screenshot = argument.substr(option.size());
        } else {
            std::fprintf(stderr, "aqx-buttons: unknown argument '%s'\n%s", argv[i], kUsage);
            return kExitUsage;
        }
    }
    if (!screenshot.empty())
        return SaveScreenshot(screenshot);
    if (!aqx::UserDisplayAvailable()) {
        std::fprintf(stderr,
                     "aqx-buttons: there is no display to show the gallery on (DISPLAY is not "
                     "set, the X server cannot be reached, or AQX_DISPLAY=headless); "
                     "--screenshot=FILE.png draws it without one\n");
        return kExitUsage;
    }
    aqx::OpenDisplay();
    CButtonGallery gallery;
    gallery.DoModal();
    return 0;
}
