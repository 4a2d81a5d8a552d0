// aqx image IN OUT.png
#include <cstdio>
#include <string>

#include "image/load_image.h"
#include "platform/gdi.h"
#include "tools/commands.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage() {
    std::fprintf(
        stderr,
        "usage: aqx image IN OUT.png\n"
        "  IN is a .bmp, .dib or .pcx file, or a resource name ending in .p, .b4 or .b8\n");
    return kExitUsage;
}

}  // namespace

int RunImageCommand(const Arguments& args) {
    if (args.size() != 2 || args[0].starts_with("-"))
        return Usage();
    const std::string& input = args[0];
    const std::string& output = args[1];
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    std::string reason;
    BOOL loaded = LoadImageByName(input.c_str(), bitmap, palette, reason);
    if (palette)
        DeleteObject(palette);
    if (!loaded || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (loaded)
            reason = "the bitmap cannot be made";
        std::fprintf(stderr, "aqx image: cannot load '%s': %s\n", input.c_str(), reason.c_str());
        return kExitFailed;
    }
    std::string error;
    bool written = aqx::WriteBitmapPng(bitmap, output.c_str(), &error);
    DeleteObject(bitmap);
    if (!written) {
        std::fprintf(stderr, "aqx image: cannot write '%s': %s\n", output.c_str(), error.c_str());
        return kExitFailed;
    }
    return 0;
}
