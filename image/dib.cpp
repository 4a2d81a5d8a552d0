#include "image/dib.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/dib_format.h"
#include "platform/resource.h"

namespace {

constexpr DWORD kFileHeaderBytes = 14;
constexpr WORD kBitmapSignature = 0x4D42;  // "BM"
constexpr DWORD kLargestHeaderBytes = 124 + 12;
constexpr DWORD kChunkBytes = 32767;
constexpr DWORD kResource256TableBytes = 256 * 4;
constexpr WORD kPaletteVersion = 0x300;

DWORD ReadDword(const BYTE* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}
WORD ReadWord(const BYTE* bytes) {
    return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

bool IsCoreHeader(const BYTE* dib) {
    return ReadDword(dib) == 12;
}

DWORD MaskBytes(const BYTE* dib) {
    return ReadDword(dib) == 40 && ReadDword(dib + 16) == BI_BITFIELDS ? 12 : 0;
}

// The bytes a DIB needs: its colour table as the palette and CreateDIBitmap read it, and
// its pixels where DibPixelData finds them. nullopt for a layout that is not read.
std::optional<std::uint64_t> DibBytesNeeded(const BYTE* dib, std::size_t available) {
    auto format = aqx::ReadDibFormat(dib, available);
    if (!format)
        return std::nullopt;
    std::uint64_t tableStart = format->headerBytes + format->maskBytes;
    std::uint64_t lookup =
        tableStart + static_cast<std::uint64_t>(format->lookupEntries) * format->entryBytes;
    std::uint64_t pixels = tableStart + DibColorTableBytes(dib) + format->pixelBytes;
    return std::max(lookup, pixels);
}

// A logical palette of count entries, read from entries of entryBytes each (blue, green,
// red); null when the palette cannot be made.
HPALETTE MakePaletteFromTable(const BYTE* table, DWORD count, DWORD entryBytes) {
    if (count == 0)
        return nullptr;
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = kPaletteVersion;
    palette->palNumEntries = static_cast<WORD>(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* entry = table + i * entryBytes;
        palette->palPalEntry[i] = {entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(palette);
}

// Creates the bitmap on the screen with the palette realised, as the loaders all do.
HBITMAP CreateOnScreen(const BYTE* info, const BYTE* pixels, HPALETTE palette) {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    HPALETTE previous = nullptr;
    if (palette)
        previous = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    HBITMAP bitmap =
        CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(info), CBM_INIT, pixels,
                       reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
    if (previous)
        SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

WORD DibColorCount(const void* dib) {
    const auto* bytes = static_cast<const BYTE*>(dib);
    WORD bitCount = IsCoreHeader(bytes) ? ReadWord(bytes + 10) : ReadWord(bytes + 14);
    if (!IsCoreHeader(bytes)) {
        DWORD used = ReadDword(bytes + 32);
        if (used != 0)
            return static_cast<WORD>(used);
    }
    switch (bitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

DWORD DibColorTableBytes(const void* dib) {
    DWORD entryBytes = IsCoreHeader(static_cast<const BYTE*>(dib)) ? 3 : 4;
    return DibColorCount(dib) * entryBytes;
}

BYTE* DibPixelData(void* dib) {
    auto* bytes = static_cast<BYTE*>(dib);
    return bytes + ReadDword(bytes) + MaskBytes(bytes) + DibColorTableBytes(dib);
}

BOOL ReadInChunks(CFile& file, void* destination, DWORD count) {
    auto* target = static_cast<BYTE*>(destination);
    try {
        while (count > 0) {
            UINT piece = std::min(count, kChunkBytes);
            if (file.Read(target, piece) != piece)
                return FALSE;
            target += piece;
            count -= piece;
        }
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

HGLOBAL LoadDibFromFile(LPCSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return nullptr;
    try {
        std::uint64_t length = file.GetLength();
        BYTE fileHeader[kFileHeaderBytes];
        if (length < kFileHeaderBytes ||
            file.Read(fileHeader, kFileHeaderBytes) != kFileHeaderBytes ||
            ReadWord(fileHeader) != kBitmapSignature) {
            return nullptr;
        }
        // The header decides how many bytes the DIB needs; a shorter file is refused before
        // the block is allocated, and bytes after the pixels are left unread.
        BYTE header[kLargestHeaderBytes] = {};
        UINT probed = file.Read(header, kLargestHeaderBytes);
        auto needed = DibBytesNeeded(header, probed);
        if (!needed || *needed > length - kFileHeaderBytes)
            return nullptr;
        file.Seek(kFileHeaderBytes, CFile::begin);
        HGLOBAL block = GlobalAlloc(GHND, static_cast<std::size_t>(*needed));
        if (!block)
            return nullptr;
        void* bytes = GlobalLock(block);
        if (!ReadInChunks(file, bytes, static_cast<DWORD>(*needed))) {
            GlobalUnlock(block);
            GlobalFree(block);
            return nullptr;
        }
        GlobalUnlock(block);
        return block;
    } catch (const CFileException&) {
        return nullptr;
    }
}

HPALETTE MakeDibPalette(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    WORD count = DibColorCount(bytes);
    DWORD entryBytes = IsCoreHeader(bytes) ? 3 : 4;
    HPALETTE palette =
        MakePaletteFromTable(bytes + ReadDword(bytes) + MaskBytes(bytes), count, entryBytes);
    GlobalUnlock(dib);
    return palette;
}

HBITMAP MakeBitmapFromDib(HGLOBAL dib, HPALETTE palette) {
    if (!dib)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(dib));
    HBITMAP bitmap = CreateOnScreen(bytes, DibPixelData(bytes), palette);
    GlobalUnlock(dib);
    return bitmap;
}

BOOL LoadDibImage(LPCSTR path, HBITMAP& bitmap, HPALETTE& palette) {
    HGLOBAL dib = LoadDibFromFile(path);
    if (!dib)
        return FALSE;
    palette = MakeDibPalette(dib);
    bitmap = MakeBitmapFromDib(dib, palette);
    GlobalFree(dib);
    return TRUE;
}

HPALETTE MakeResourcePalette256(HGLOBAL resource) {
    const auto* bytes = static_cast<const BYTE*>(LockResource(resource));
    if (!bytes)
        return nullptr;
    return MakePaletteFromTable(bytes + 40, 256, 4);
}

BOOL LoadBitmapResource256(LPCSTR name, HBITMAP& bitmap, HPALETTE& palette) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, name, RT_BITMAP);
    if (!found)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return FALSE;
    DWORD size = SizeofResource(module, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    palette = size >= 40 + kResource256TableBytes ? MakeResourcePalette256(loaded) : nullptr;
    bitmap = nullptr;
    // The pixels lie after the header and 256 entries, whatever the header says about its
    // colours; the header's own colour table must fit as well.
    auto format = aqx::ReadDibFormat(bytes, size);
    if (!format)
        return TRUE;
    std::uint64_t pixels = format->headerBytes + kResource256TableBytes;
    std::uint64_t lookupEnd =
        format->headerBytes + format->maskBytes +
        static_cast<std::uint64_t>(format->lookupEntries) * format->entryBytes;
    if (pixels + format->pixelBytes > size || lookupEnd > size)
        return TRUE;
    bitmap = CreateOnScreen(bytes, bytes + pixels, palette);
    return TRUE;
}
