#include "image/load_image.h"

#include <string>

#include "image/dib.h"
#include "image/pcx.h"
#include "platform/path.h"
#include "platform/resource.h"

namespace {

// The last component's extension without its dot, upper-cased; empty when it has none.
std::string UpperExtension(LPCSTR name) {
    std::string extension = aqx::SplitPath(name).extension;
    if (!extension.empty())
        extension.erase(0, 1);
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return extension;
}

}  // namespace

BOOL LoadImageByName(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette) {
    if (!name)
        return FALSE;
    std::string extension = UpperExtension(name);
    if (extension == "BMP" || extension == "DIB")
        return LoadDibImage(name, bitmap, palette);
    if (extension == "PCX" || extension == "P") {
        HDC screen = GetDC(nullptr);
        int result = extension == "PCX" ? PcxFileToBitmap(screen, name, bitmap, palette)
                                        : PcxResourceToBitmap(screen, GetModuleHandleA(nullptr),
                                                              name, bitmap, palette);
        ReleaseDC(nullptr, screen);
        return result == kPcxSuccess ? TRUE : FALSE;
    }
    if (extension == "B4") {
        bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
        return bitmap ? TRUE : FALSE;
    }
    if (extension == "B8")
        return LoadBitmapResource256(name, bitmap, palette);
    return FALSE;
}
