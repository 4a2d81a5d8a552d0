// What the image fuzzers share: after the loader ran and its handles were deleted, no GDI
// object may be left alive (a loader that leaks on some input is a fault too).
#pragma once

#include <cstdlib>

#include "platform/gfx/gdi.h"

namespace aqx::fuzz {

inline void DeleteOutputs(HBITMAP bitmap, HPALETTE palette) {
    if (bitmap)
        DeleteObject(bitmap);
    if (palette)
        DeleteObject(palette);
}

inline void RequireNoLeak(const GdiObjectCounts& before) {
    if (!(GetGdiObjectCounts() == before))
        std::abort();
}

}  // namespace aqx::fuzz
