/*
 * Sends an image name to the loader its extension picks and turns that loader's failure into a
 * sentence. The four-argument overload does all the loading; the three-argument one calls it and
 * logs the reason as a warning.
 */
#include "image/load_image.h"

#include <string>

#include "image/dib.h"
#include "image/pcx.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/gfx/resource.h"

namespace {

// The last component's extension without its dot, upper-cased; empty when it has none.
std::string UpperExtension(LPCSTR name) {
    // The first character is erased below on the assumption that the extension begins with its
    // dot, as the function's comment says.
    std::string extension = aqx::SplitPath(name).extension;
    if (!extension.empty())
        extension.erase(0, 1);
    // Upper-cases ASCII letters only, without the locale, so ".Bmp" and ".BMP" both give "BMP".
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return extension;
}

// The same cannot-open code comes back from LoadPcxResource when the resource is missing, so
// resource picks the wording.
std::string PcxReason(int code, bool resource) {
    switch (code) {
        case kPcxCannotOpen:
            return resource ? "the program has no such PCX resource (PCX error -1)"
                            : "the file cannot be opened (PCX error -1)";
        case kPcxNoData:
            return "the image data ends early (PCX error -3)";
        case kPcxNoMemory:
            return "not enough memory (PCX error -26)";
        case kPcxBitmapFailed:
            return "the bitmap cannot be made (PCX error -999)";
        case kPcxBadHeader:
            return "not a PCX image of a supported layout and size, or its bytes per line do not "
                   "fit its width (PCX error -3000)";
        default:
            return "PCX error " + std::to_string(code);
    }
}

}  // namespace

BOOL LoadImageByName(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette, std::string& reason) {
    if (!name) {
        reason = "no image name";
        return FALSE;
    }
    std::string extension = UpperExtension(name);
    if (extension == "BMP" || extension == "DIB") {
        DibFileError error = DibFileError::none;
        BOOL loaded = LoadDibImage(name, bitmap, palette, &error);
        if (!loaded)
            reason = DibFileErrorText(error);
        return loaded;
    }
    if (extension == "PCX" || extension == "P") {
        // The screen DC is what ToBitmap selects the palette into and makes the bitmap on; it is
        // released whatever the result.
        HDC screen = GetDC(nullptr);
        bool resource = extension == "P";
        int result =
            resource ? PcxResourceToBitmap(screen, GetModuleHandleA(nullptr), name, bitmap, palette)
                     : PcxFileToBitmap(screen, name, bitmap, palette);
        ReleaseDC(nullptr, screen);
        if (result != kPcxSuccess)
            reason = PcxReason(result, resource);
        return result == kPcxSuccess ? TRUE : FALSE;
    }
    if (extension == "B4") {
        // Only bitmap is set here; palette keeps whatever the caller passed in.
        bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
        if (!bitmap)
            reason = "the program has no such bitmap resource";
        return bitmap ? TRUE : FALSE;
    }
    if (extension == "B8") {
        // LoadBitmapResource256 returns TRUE once the resource loads, even when it makes neither
        // handle, so only a missing resource gives a reason.
        BOOL loaded = LoadBitmapResource256(name, bitmap, palette);
        if (!loaded)
            reason = "the program has no such bitmap resource";
        return loaded;
    }
    reason = "unknown kind of image: the name must end in .bmp, .dib, .pcx, .p, .b4 or .b8";
    return FALSE;
}

// A null name is logged as an empty string.
BOOL LoadImageByName(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette) {
    std::string reason;
    BOOL loaded = LoadImageByName(name, bitmap, palette, reason);
    if (!loaded)
        aqx::Log(aqx::LogLevel::warning, "picture '%s' not loaded: %s", name ? name : "",
                 reason.c_str());
    return loaded;
}
