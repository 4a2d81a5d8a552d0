// Inside the platform: what the icon loader needs from the resource table.
#pragma once

#include <cstddef>

#include "platform/gfx/resource.h"

namespace aqx::gdi {

struct ResourceBytes {
    const BYTE* data = nullptr;
    std::size_t size = 0;
};
ResourceBytes BytesOf(HRSRC resource);

// Drops the shared icon or cursor made from a resource that is being replaced or removed.
void ForgetSharedIcon(const HRSRC__* resource);

}  // namespace aqx::gdi
