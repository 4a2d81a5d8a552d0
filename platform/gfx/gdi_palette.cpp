// Logical palettes. Output is true colour, so a palette only matters where a colour names
// one of its entries (PALETTEINDEX); realising it maps nothing.
#include <algorithm>

#include "platform/gfx/gdi_objects.h"

using namespace aqx::gdi;

// Returns null for a missing description, a version other than 0x300 or zero entries. Otherwise it
// copies palNumEntries entries into a new palette object, so the caller's LOGPALETTE need not
// outlive the call.
HPALETTE CreatePalette(const LOGPALETTE* description) {
    if (!description || description->palVersion != 0x300 || description->palNumEntries == 0) {
        return nullptr;
    }
    auto palette = std::make_unique<Palette>();
    palette->entries.assign(description->palPalEntry,
                            description->palPalEntry + description->palNumEntries);
    return AddObject<HPALETTE>(std::move(palette));
}

// The background flag is ignored. Selecting the palette the DC already holds returns that
// palette's own handle and leaves the selection counts alone. Otherwise the old palette's count
// drops, the new one's rises, and the old handle is returned, which is null when none was
// selected.
HPALETTE SelectPalette(HDC dcHandle, HPALETTE paletteHandle, BOOL) {
    DeviceContext* dc = LookupDC(dcHandle);
    auto* palette = Lookup<Palette>(paletteHandle, Kind::palette);
    if (!dc || !palette)
        return nullptr;
    std::uintptr_t previous = dc->palette;
    if (previous == palette->handle)
        return paletteHandle;
    if (Object* old = Objects().Find(previous))
        --old->selections;
    ++palette->selections;
    dc->palette = palette->handle;
    return ToHandle<HPALETTE>(previous);
}

// Realising maps nothing: the result is the selected palette's entry count, or 0 with no DC or no
// palette selected.
UINT RealizePalette(HDC dcHandle) {
    DeviceContext* dc = LookupDC(dcHandle);
    if (!dc)
        return 0;
    const auto* palette = Lookup<Palette>(ToHandle<HPALETTE>(dc->palette), Kind::palette);
    return palette ? static_cast<UINT>(palette->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE paletteHandle, UINT start, UINT count, PALETTEENTRY* entries) {
    const auto* palette = Lookup<Palette>(paletteHandle, Kind::palette);
    if (!palette)
        return 0;
    auto size = static_cast<UINT>(palette->entries.size());
    // A null buffer asks only for the palette's entry count.
    if (!entries)
        return size;
    if (start >= size)
        return 0;
    // Copying stops at the palette's end: with 16 entries, start 10 and count 20 copy 6.
    UINT copied = std::min(count, size - start);
    std::copy_n(palette->entries.begin() + start, copied, entries);
    return copied;
}
