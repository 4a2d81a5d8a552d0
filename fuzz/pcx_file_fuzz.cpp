// The PCX file loader on arbitrary file contents.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/image_fuzz.h"
#include "image/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file per process, rewritten for every input; std::remove at the end takes it away again.
    static const std::string path = "/tmp/aqx-fuzz-pcx-" + std::to_string(::getpid()) + ".pcx";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
    // The loader takes a DC; the screen's is fetched for it and released right after the call,
    // before the outputs are deleted and counted.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    PcxFileToBitmap(screen, path.c_str(), bitmap, palette);
    ReleaseDC(nullptr, screen);
    aqx::fuzz::DeleteOutputs(bitmap, palette);
    aqx::fuzz::RequireNoLeak(before);
    std::remove(path.c_str());
    return 0;
}
