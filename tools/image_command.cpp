// aqx image IN OUT.png
#include <cstdio>
#include <string>

#include "image/dib.h"
#include "image/load_image.h"
#include "image/pcx.h"
#include "platform/gdi.h"
#include "platform/path.h"
#include "platform/printable.h"
#include "platform/resource.h"
#include "tools/commands.h"
#include "tools/same_file.h"
#include "tools/usage.h"

namespace {

constexpr int kExitFailed = 1;

int Fail(const std::string& message) {
    std::fprintf(stderr, "aqx image: %s\n", aqx::Printable(message).c_str());
    return kExitFailed;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Why the loader refused: the PCX loaders give a code, the others only FALSE.
std::string Reason(const std::string& name) {
    std::string extension = Upper(aqx::SplitPath(name).extension);
    if (extension == ".PCX" || extension == ".P") {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        int code = extension == ".PCX" ? PcxFileToBitmap(screen, name.c_str(), bitmap, palette)
                                       : PcxResourceToBitmap(screen, GetModuleHandleA(nullptr),
                                                             name.c_str(), bitmap, palette);
        ReleaseDC(nullptr, screen);
        if (palette)
            DeleteObject(palette);
        if (bitmap)
            DeleteObject(bitmap);
        switch (code) {
            case kPcxCannotOpen:
                return extension == ".PCX" ? "the file cannot be opened (PCX error -1)"
                                           : "the program has no such PCX resource (PCX error -1)";
            case kPcxNoData:
                return "the image data ends early (PCX error -3)";
            case kPcxNoMemory:
                return "not enough memory (PCX error -26)";
            case kPcxBitmapFailed:
                return "the bitmap cannot be made (PCX error -999)";
            case kPcxBadHeader:
                return "not a PCX image of a supported layout and size (PCX error -3000)";
            default:
                return "PCX error " + std::to_string(code);
        }
    }
    if (extension == ".BMP" || extension == ".DIB") {
        return "the file cannot be opened, is not a bitmap file of a supported layout, or is "
               "shorter than its header declares";
    }
    if (extension == ".B4" || extension == ".B8")
        return "the program has no such bitmap resource";
    return "unknown kind of image: the name must end in .bmp, .dib, .pcx, .p, .b4 or .b8";
}

// Names ending so are the program's own resources, not files.
bool IsResourceName(const std::string& name) {
    std::string extension = Upper(aqx::SplitPath(name).extension);
    return extension == ".P" || extension == ".B4" || extension == ".B8";
}

}  // namespace

int RunImageCommand(const Arguments& args) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "aqx image: unknown option '%s'\n", aqx::Printable(arg).c_str());
            return UsageError("image");
        }
    }
    if (args.size() != 2)
        return UsageError("image");
    const std::string& input = args[0];
    const std::string& output = args[1];
    // The PNG is renamed into place when whole: over the input, it would take its place.
    if (!IsResourceName(input) && IsSameFile(input, output))
        return Fail(SameFileRefusal(input, output));
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    BOOL loaded = LoadImageByName(input.c_str(), bitmap, palette);
    if (palette)
        DeleteObject(palette);
    if (!loaded || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        std::string reason = loaded ? "the bitmap cannot be made" : Reason(input);
        return Fail("cannot load '" + input + "': " + reason);
    }
    std::string error;
    bool written = aqx::WriteBitmapPng(bitmap, output.c_str(), &error);
    DeleteObject(bitmap);
    if (!written)
        return Fail("cannot write '" + output + "': " + error);
    return 0;
}
