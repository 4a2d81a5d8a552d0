#include "image/dib.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/little_endian.h"
#include "platform/gfx/dib_format.h"
#include "platform/gfx/resource.h"

using aqx::LoadLe16;
using aqx::LoadLe32;

namespace {

constexpr DWORD kFileHeaderBytes = 14;
constexpr WORD kBitmapSignature = 0x4D42;  // "BM"
constexpr DWORD kLargestHeaderBytes = 124 + 12;
constexpr DWORD kChunkBytes = 32767;
constexpr DWORD kResource256TableBytes = 256 * 4;
constexpr WORD kPaletteVersion = 0x300;

bool IsCoreHeader(const BYTE* dib) {
    return LoadLe32(dib) == 12;
}

DWORD MaskBytes(const BYTE* dib) {
    return LoadLe32(dib) == 40 && LoadLe32(dib + 16) == BI_BITFIELDS ? 12 : 0;
}

// Where the parts of a bitmap file go in its packed DIB: the headers and as much of the
// colour table as lies before the pixels are read from the file's byte 14 on, the pixels
// from their offset in the file to where DibPixelData finds them.
struct FileLayout {
    aqx::DibFormat format;
    std::uint64_t headBytes = 0;
    std::uint64_t pixelsInFile = 0;
    std::uint64_t pixelsInBlock = 0;
    std::uint64_t blockBytes = 0;
};

// The layout of a file of fileBytes whose file header names pixelOffset and whose DIB
// header (probed bytes of it) is at dib; nullopt with the reason in error when refused.
std::optional<FileLayout> PlanFile(const BYTE* dib, std::size_t probed, DWORD pixelOffset,
                                   std::uint64_t fileBytes, DibFileError& error) {
    auto format = aqx::ReadDibFormat(dib, probed);
    if (!format) {
        error = DibFileError::unsupported;
        return std::nullopt;
    }
    FileLayout layout;
    layout.format = *format;
    std::uint64_t tableStart = format->headerBytes + format->maskBytes;
    std::uint64_t tableBytes = DibColorTableBytes(dib);
    layout.pixelsInBlock = tableStart + tableBytes;
    // An offset of 0 is taken as "not given", as older writers left it.
    layout.pixelsInFile =
        pixelOffset == 0 ? kFileHeaderBytes + layout.pixelsInBlock : std::uint64_t{pixelOffset};
    if (layout.pixelsInFile < kFileHeaderBytes + tableStart) {
        error = DibFileError::pixelOffsetInHeaders;
        return std::nullopt;
    }
    if (layout.pixelsInFile > fileBytes || format->pixelBytes > fileBytes - layout.pixelsInFile) {
        error = DibFileError::cut;
        return std::nullopt;
    }
    layout.headBytes =
        tableStart + std::min(tableBytes, layout.pixelsInFile - kFileHeaderBytes - tableStart);
    // The palette and CreateDIBitmap look up entries up to the bit count's; those the colours
    // used leave out lie in the pixels, or in the zeros the block ends with.
    std::uint64_t lookupEnd =
        tableStart + static_cast<std::uint64_t>(format->lookupEntries) * format->entryBytes;
    layout.blockBytes = std::max(lookupEnd, layout.pixelsInBlock + format->pixelBytes);
    return layout;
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
    WORD bitCount = IsCoreHeader(bytes) ? LoadLe16(bytes + 10) : LoadLe16(bytes + 14);
    if (!IsCoreHeader(bytes)) {
        DWORD used = LoadLe32(bytes + 32);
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
    return bytes + LoadLe32(bytes) + MaskBytes(bytes) + DibColorTableBytes(dib);
}

const char* DibFileErrorText(DibFileError error) {
    switch (error) {
        case DibFileError::none:
            return "no error";
        case DibFileError::cannotOpen:
            return "the file cannot be opened";
        case DibFileError::notBitmap:
            return "not a bitmap file (no \"BM\" signature)";
        case DibFileError::unsupported:
            return "not a bitmap of a supported layout and size, or its header is cut short";
        case DibFileError::pixelOffsetInHeaders:
            return "the file header's pixel data offset points into the bitmap's headers";
        case DibFileError::cut:
            return "the file ends before the pixel data its headers declare";
        case DibFileError::runLengthOutOfProportion:
            return "its run-length data is far too short for the picture size it declares";
        case DibFileError::runLengthEndsEarly:
            return "its run-length data ends before the last row of the picture";
        case DibFileError::readFailed:
            return "the file cannot be read";
        case DibFileError::noMemory:
            return "not enough memory";
    }
    return "unknown error";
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

HGLOBAL LoadDibFromFile(LPCSTR path, DibFileError* error) {
    DibFileError ignored;
    DibFileError& why = error ? *error : ignored;
    why = DibFileError::none;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
        why = DibFileError::cannotOpen;
        return nullptr;
    }
    try {
        std::uint64_t length = file.GetLength();
        BYTE fileHeader[kFileHeaderBytes];
        if (length < kFileHeaderBytes ||
            file.Read(fileHeader, kFileHeaderBytes) != kFileHeaderBytes ||
            LoadLe16(fileHeader) != kBitmapSignature) {
            why = DibFileError::notBitmap;
            return nullptr;
        }
        // The headers decide how many bytes the DIB needs and where they are; a file that
        // cannot hold them is refused before the block is allocated, and bytes between the
        // colour table and the pixels or after the pixels are left unread.
        BYTE header[kLargestHeaderBytes] = {};
        UINT probed = file.Read(header, kLargestHeaderBytes);
        auto layout = PlanFile(header, probed, LoadLe32(fileHeader + 10), length, why);
        if (!layout)
            return nullptr;
        HGLOBAL block = GlobalAlloc(GHND, static_cast<std::size_t>(layout->blockBytes));
        if (!block) {
            why = DibFileError::noMemory;
            return nullptr;
        }
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        file.Seek(kFileHeaderBytes, CFile::begin);
        bool read = ReadInChunks(file, bytes, static_cast<DWORD>(layout->headBytes));
        if (read) {
            file.Seek(static_cast<std::int64_t>(layout->pixelsInFile), CFile::begin);
            read = ReadInChunks(file, bytes + layout->pixelsInBlock,
                                static_cast<DWORD>(layout->format.pixelBytes));
        }
        if (!read)
            why = DibFileError::readFailed;
        else if (auto fit = aqx::CheckRunLength(layout->format, bytes + layout->pixelsInBlock);
                 fit != aqx::RunLengthFit::fits) {
            why = fit == aqx::RunLengthFit::outOfProportion ? DibFileError::runLengthOutOfProportion
                                                            : DibFileError::runLengthEndsEarly;
        }
        GlobalUnlock(block);
        if (why != DibFileError::none) {
            GlobalFree(block);
            return nullptr;
        }
        return block;
    } catch (const CFileException&) {
        why = DibFileError::readFailed;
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
        MakePaletteFromTable(bytes + LoadLe32(bytes) + MaskBytes(bytes), count, entryBytes);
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

BOOL LoadDibImage(LPCSTR path, HBITMAP& bitmap, HPALETTE& palette, DibFileError* error) {
    HGLOBAL dib = LoadDibFromFile(path, error);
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
