// aqx image IN OUT.png
#include <cstdio>
#include <string>

#include "image/load_image.h"
#include "platform/core/cstring.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "platform/gfx/gdi.h"
#include "tools/commands.h"
#include "tools/same_file.h"
#include "tools/usage.h"

namespace {

constexpr int kExitFailed = 1;

int Fail(const std::string& message) {
    std::fprintf(stderr, "aqx image: %s\n", aqx::Printable(message).c_str());
    return kExitFailed;
}

// Names ending so are the program's own resources, not files.
bool IsResourceName(const std::string& name) {
    std::string extension = aqx::SplitPath(name).extension;
    for (const char* resource : {".p", ".b4", ".b8"}) {
        if (aqx::EqualsNoCase(extension, resource))
            return true;
    }
    return false;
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
    std::string reason;
    BOOL loaded = LoadImageByName(input.c_str(), bitmap, palette, reason);
    if (palette)
        DeleteObject(palette);
    if (!loaded || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (loaded)
            reason = "the bitmap cannot be made";
        return Fail("cannot load '" + input + "': " + reason);
    }
    std::string error;
    bool written = aqx::WriteBitmapPng(bitmap, output.c_str(), &error);
    DeleteObject(bitmap);
    if (!written)
        return Fail("cannot write '" + output + "': " + error);
    return 0;
}
