// The BMP/DIB file loader on arbitrary file contents.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/image_fuzz.h"
#include "image/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process from the PID, so every input rewrites the same file and parallel
    // fuzzing processes keep apart.
    static const std::string path = "/tmp/aqx-fuzz-dib-" + std::to_string(::getpid()) + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Counted before loading so that, once both outputs are deleted, any GDI object the loader
    // kept stops the run.
    aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    LoadDibImage(path.c_str(), bitmap, palette);
    aqx::fuzz::DeleteOutputs(bitmap, palette);
    aqx::fuzz::RequireNoLeak(before);
    std::remove(path.c_str());
    return 0;
}
