// The PCX resource ("P") loader, through LoadImageByName, on arbitrary resource bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/image_fuzz.h"
#include "image/load_image.h"
#include "platform/gfx/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    aqx::AddResource("PCX", "FUZZ.P", std::vector<BYTE>(data, data + size));
    aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    std::string reason;  // the form that does not log: nearly every input is refused
    LoadImageByName("FUZZ.P", bitmap, palette, reason);
    aqx::fuzz::DeleteOutputs(bitmap, palette);
    aqx::fuzz::RequireNoLeak(before);
    aqx::RemoveResource("PCX", "FUZZ.P");
    return 0;
}
