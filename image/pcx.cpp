/*
 * Decodes a run-length PCX image from a file or a program resource into a packed DIB in one global
 * block, then into a device bitmap made with its palette realised. DecodePcx drives Decode: the
 * header is checked and turned into a PcxShape, the source's length is checked against the
 * declared picture, and the block is allocated. DecodeRows then fills the pixels, with
 * UnpackPcxScanline carrying a run across scanlines. The info header, colour table and palette
 * come last. ToBitmap makes the bitmap and frees the block. Every step reports a kPcx result code,
 * and a failure frees the block before returning.
 */
#include "image/pcx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/little_endian.h"
#include "platform/gfx/dib_format.h"
#include "platform/gfx/resource.h"

using aqx::LoadLe16;
using aqx::LoadLe32;

namespace {

// Byte 0 of the header must hold kManufacturer and byte 2 kRunLengthEncoding, or CheckPcxHeader
// refuses it.
constexpr BYTE kManufacturer = 10;
constexpr BYTE kRunLengthEncoding = 1;
constexpr BYTE kPaletteMarker = 12;
// 256 entries of three bytes, read as red, green, blue by ReadTrailingPalette.
constexpr int kPaletteBytes = 768;
// The marker is looked for where the whole palette still follows it in a full buffer.
constexpr int kLastMarkerPosition = kPcxReadBufferBytes - kPaletteBytes - 1;
// Keeps the scanline length within a WORD, the type that DecodeRows casts it to for
// UnpackPcxScanline.
constexpr int kMaxScanlineBytes = 65535;
constexpr WORD kPaletteVersion = 0x300;

// The colours of 16-colour images whose header (version 3 or 4) carries no palette.
const BYTE kBuiltInColors[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

// Picked from bits per pixel and planes by LayoutOf. A product that CheckPcxHeader accepts but no
// layout matches, such as 2 bits in 2 planes, is unsupported and refused by FitsItsBuffers.
enum class Layout { monochrome, packed16, planar16, indexed256, trueColor, unsupported };

// What the header says, with the sizes derived from it.
struct PcxShape {
    int version = 0;
    Layout layout = Layout::unsupported;
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int bits = 0;
    int colorCount = 0;
    int bytesPerLine = 0;
    int scanlineBytes = 0;
    int dibBitCount = 0;
    DWORD stride = 0;
};

Layout LayoutOf(int bitsPerPixel, int planes) {
    if (planes == 1 && bitsPerPixel == 1)
        return Layout::monochrome;
    if (planes == 1 && bitsPerPixel == 4)
        return Layout::packed16;
    if (planes == 4 && bitsPerPixel == 1)
        return Layout::planar16;
    if (planes == 1 && bitsPerPixel == 8)
        return Layout::indexed256;
    if (planes == 3 && bitsPerPixel == 8)
        return Layout::trueColor;
    return Layout::unsupported;
}

PcxShape ShapeOf(const BYTE* header) {
    PcxShape shape;
    shape.version = header[1];
    int planes = header[65];
    shape.layout = LayoutOf(header[3], planes);
    shape.bitsPerPixel = header[3];
    // Window coordinates are inclusive, so 0 to 639 gives 640. CheckPcxHeader has already refused
    // a maximum below its minimum, so width and height are at least 1.
    shape.width = LoadLe16(header + 8) - LoadLe16(header + 4) + 1;
    shape.height = LoadLe16(header + 10) - LoadLe16(header + 6) + 1;
    shape.bits = header[3] * planes;
    // 2, 16 or 256 for 1, 4 or 8 bits. 24-bit images get no colour table, and the min keeps the
    // shift within range.
    shape.colorCount = shape.bits == 24 ? 0 : 1 << std::min(shape.bits, 8);
    shape.bytesPerLine = LoadLe16(header + 66);
    shape.scanlineBytes = shape.bytesPerLine * planes;
    shape.dibBitCount = shape.bits;
    // DIB rows are padded to four bytes. For 4 bits and width 101: 404 bits, plus 31 is 435,
    // divided by 32 is 13, times 4 gives 52 bytes.
    shape.stride = (static_cast<DWORD>(shape.bits) * shape.width + 31) / 32 * 4;
    return shape;
}

// The limits that keep every copy inside its buffer and every allocation bounded.
bool FitsItsBuffers(const PcxShape& shape) {
    if (shape.width > aqx::kMaxImageSide || shape.height > aqx::kMaxImageSide)
        return false;
    if (shape.scanlineBytes > kMaxScanlineBytes)
        return false;
    // Each plane's line must hold the width: with shorter ones (none at all, say) a few bytes
    // of data could stand for a picture of any size.
    if (shape.bytesPerLine * 8 < shape.bitsPerPixel * shape.width)
        return false;
    switch (shape.layout) {
        case Layout::monochrome:
        case Layout::packed16:
        case Layout::indexed256:
            // StoreRow copies these scanlines straight into a DIB row, so they must fit the
            // stride; this also keeps its padding memset from going negative.
            return static_cast<DWORD>(shape.scanlineBytes) <= shape.stride;
        case Layout::planar16:
        case Layout::trueColor:
            // The bytes-per-line check already covers these. Planar rows write 4 bytes per 8
            // pixels, which equals the 4-bit stride. True-colour rows write 3 × width bytes and
            // read each plane up to width.
            return true;
        case Layout::unsupported:
            return false;
    }
    return false;
}

// The value of pixel p (0 to 7) across the four one-bit planes of a byte column.
BYTE PlanarPixel(const BYTE planes[4], int p) {
    // Pixel 0 is the leftmost, held in bit 7. Plane 0 gives bit 0 of the value and plane 3 bit 3.
    int shift = 7 - p;
    return static_cast<BYTE>(((planes[0] >> shift) & 1) | (((planes[1] >> shift) & 1) << 1) |
                             (((planes[2] >> shift) & 1) << 2) | (((planes[3] >> shift) & 1) << 3));
}

void StoreRow(const PcxShape& shape, const BYTE* scanline, BYTE* row) {
    int line = shape.bytesPerLine;
    switch (shape.layout) {
        case Layout::planar16:
            // Each byte column of the four planes holds 8 pixels and becomes 4 packed DIB bytes,
            // with the left pixel in the high nibble.
            for (int j = 0; j < (shape.width + 7) / 8; ++j) {
                const BYTE planes[4] = {scanline[j], scanline[line + j], scanline[2 * line + j],
                                        scanline[3 * line + j]};
                for (int k = 0; k < 4; ++k) {
                    row[4 * j + k] = static_cast<BYTE>((PlanarPixel(planes, 2 * k) << 4) |
                                                       PlanarPixel(planes, 2 * k + 1));
                }
            }
            return;
        case Layout::trueColor:
            for (int x = 0; x < shape.width; ++x) {
                // The DIB wants blue, green, red, so the third plane's byte goes first and the
                // first plane's goes last.
                row[3 * x] = scanline[2 * line + x];
                row[3 * x + 1] = scanline[line + x];
                row[3 * x + 2] = scanline[x];
            }
            // The row's padding gets defined bytes.
            std::memset(row + 3 * shape.width, 0, shape.stride - 3 * shape.width);
            return;
        default:
            std::memcpy(row, scanline, shape.scanlineBytes);
            // The row's padding gets defined bytes.
            std::memset(row + shape.scanlineBytes, 0, shape.stride - shape.scanlineBytes);
            return;
    }
}

void SetEntry(RGBQUAD* table, int index, BYTE red, BYTE green, BYTE blue) {
    table[index] = {blue, green, red, 0};
}

void FillGreyRamp(RGBQUAD* table) {
    for (int i = 0; i < 256; ++i)
        SetEntry(table, i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
}

// The palette of a 256-colour image: the 768 bytes after the marker that follows the image
// data (the source stands at the first byte after it), or the grey ramp.
void ReadTrailingPalette(CFile& source, std::vector<BYTE>& buffer, RGBQUAD* table) {
    UINT read = source.Read(buffer.data(), kPcxReadBufferBytes);
    // A marker counts only when 768 bytes follow it in what was read. With 1,000 bytes read, the
    // last place looked at is 231; with fewer than 769, nothing is searched and the grey ramp is
    // used.
    int last = std::min(kLastMarkerPosition, static_cast<int>(read) - kPaletteBytes - 1);
    for (int position = 0; position <= last; ++position) {
        if (buffer[position] != kPaletteMarker)
            continue;
        const BYTE* colors = buffer.data() + position + 1;
        for (int i = 0; i < 256; ++i)
            SetEntry(table, i, colors[3 * i], colors[3 * i + 1], colors[3 * i + 2]);
        return;
    }
    FillGreyRamp(table);
}

void FillColorTable(const PcxShape& shape, const BYTE* header, CFile& source,
                    std::vector<BYTE>& buffer, RGBQUAD* table) {
    // Versions 3 and 4 carry no usable palette in the header.
    bool noPalette = shape.version == 3 || shape.version == 4;
    const BYTE* headerPalette = header + 16;
    switch (shape.colorCount) {
        case 2:
            // When the header's first two entries are the same colour they cannot tell the pixels
            // apart, so black and white are used.
            if (noPalette || std::memcmp(headerPalette, headerPalette + 3, 3) == 0) {
                SetEntry(table, 0, 0, 0, 0);
                SetEntry(table, 1, 255, 255, 255);
            } else {
                for (int i = 0; i < 2; ++i) {
                    SetEntry(table, i, headerPalette[3 * i], headerPalette[3 * i + 1],
                             headerPalette[3 * i + 2]);
                }
            }
            return;
        case 16:
            for (int i = 0; i < 16; ++i) {
                const BYTE* color = noPalette ? kBuiltInColors[i] : headerPalette + 3 * i;
                SetEntry(table, i, color[0], color[1], color[2]);
            }
            return;
        // Only 256-colour images reach this case, since Decode returns before filling a table for
        // 24-bit images.
        default:
            if (noPalette) {
                FillGreyRamp(table);
            } else {
                ReadTrailingPalette(source, buffer, table);
            }
            return;
    }
}

HPALETTE MakePalette(const RGBQUAD* table, int count) {
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = kPaletteVersion;
    palette->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) {
        palette->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    }
    return CreatePalette(palette);
}

void WriteInfoHeader(const PcxShape& shape, BYTE* block) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = shape.width;
    // A positive height makes the DIB bottom-up, which is why DecodeRows stores scanline y at row
    // height - 1 - y. biClrUsed stays 0, so the table's size follows from the bit count.
    header.biHeight = shape.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(shape.dibBitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = shape.stride * shape.height;
    std::memcpy(block, &header, sizeof header);
}

// Decodes every scanline into its DIB row. 0, or -3 when the source runs dry.
int DecodeRows(CFile& source, const PcxShape& shape, std::vector<BYTE>& buffer, BYTE* rows,
               UINT& position, UINT& remaining) {
    std::vector<BYTE> scanline(static_cast<std::size_t>(shape.scanlineBytes));
    // position and remaining are handed back so that Decode can seek to the first unconsumed byte
    // once every row is done.
    remaining = source.Read(buffer.data(), kPcxReadBufferBytes);
    if (remaining == 0)
        return kPcxNoData;
    position = 0;
    // A run that crosses the end of a scanline continues at the start of the next through these
    // two values.
    WORD runCount = 0;
    BYTE runValue = 0;
    for (int y = 0; y < shape.height;) {
        int consumed = UnpackPcxScanline(buffer.data() + position, static_cast<WORD>(remaining),
                                         scanline.data(), static_cast<WORD>(shape.scanlineBytes),
                                         runCount, runValue);
        if (consumed == -2) {
            // Refill from the first byte not consumed and decode this scanline again. A refill
            // that brings nothing beyond what was already there (the file ended, or the
            // scanline is longer than the buffer) can never finish it.
            source.Seek(-static_cast<std::int64_t>(remaining), CFile::current);
            UINT read = source.Read(buffer.data(), kPcxReadBufferBytes);
            if (read == 0 || read <= remaining)
                return kPcxNoData;
            position = 0;
            remaining = read;
            continue;
        }
        StoreRow(shape, scanline.data(),
                 rows + static_cast<std::size_t>(shape.height - 1 - y) * shape.stride);
        position += static_cast<UINT>(consumed);
        remaining -= static_cast<UINT>(consumed);
        ++y;
    }
    return kPcxSuccess;
}

// Whether the rest of the source could decode to every scanline the header declares: a
// byte gives at most 31.5 (a run of 63 takes two), and one carried run adds at most 63. A
// source too short for its image is refused before the block is allocated, with the code
// the decoder would reach at its end.
bool SourceCanHold(CFile& source, const PcxShape& shape) {
    std::uint64_t length = source.GetLength();
    std::uint64_t position = source.GetPosition();
    std::uint64_t available = length > position ? length - position : 0;
    std::uint64_t needed = static_cast<std::uint64_t>(shape.scanlineBytes) * shape.height;
    // With a scanline of 80 bytes and 480 rows, 38,400 bytes are needed. That takes at least 1,218
    // source bytes: (1218 × 63 + 1) / 2 + 63 = 38,430, while 1,217 bytes give only 38,399.
    return needed <= (available * 63 + 1) / 2 + 63;
}

int Decode(CFile& source, DibBlock& block, HPALETTE& palette) {
    BYTE header[kPcxHeaderBytes];
    if (source.Read(header, kPcxHeaderBytes) != kPcxHeaderBytes || CheckPcxHeader(header) != 0) {
        return kPcxBadHeader;
    }
    PcxShape shape = ShapeOf(header);
    if (!SourceCanHold(source, shape))
        return kPcxNoData;
    std::size_t blockBytes =
        static_cast<std::size_t>(shape.stride) * shape.height + kDibBlockPixelOffset;
    // The block is not zeroed. Every pixel byte is written by StoreRow, padding included, and the
    // header and table are written afterwards.
    block.memory = GlobalAlloc(GMEM_MOVEABLE, blockBytes);
    if (!block.memory)
        return kPcxNoMemory;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block.memory));
    std::vector<BYTE> buffer(kPcxReadBufferBytes);

    UINT position = 0;
    UINT remaining = 0;
    int result =
        DecodeRows(source, shape, buffer, bytes + kDibBlockPixelOffset, position, remaining);
    // The block is still allocated and locked here; DecodePcx discards it.
    if (result != kPcxSuccess)
        return result;

    WriteInfoHeader(shape, bytes);
    block.info = reinterpret_cast<BITMAPINFO*>(bytes);
    block.bits = bytes + kDibBlockPixelOffset;
    // 24-bit images get no colour table, and the palette stays null.
    if (shape.bits == 24)
        return kPcxSuccess;

    auto* table = reinterpret_cast<RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER));
    // The trailing palette starts at the first byte after the last scanline's data.
    source.Seek(-static_cast<std::int64_t>(remaining), CFile::current);
    FillColorTable(shape, header, source, buffer, table);
    palette = MakePalette(table, shape.colorCount);
    return kPcxSuccess;
}

void DiscardBlock(DibBlock& block) {
    if (!block.memory)
        return;
    GlobalUnlock(block.memory);
    GlobalFree(block.memory);
    // Clearing the block makes a later FreeDibBlock return kPcxNoBlock instead of freeing it
    // twice.
    block = {};
}

}  // namespace

int CheckPcxHeader(const BYTE* header) {
    if (header[0] != kManufacturer || header[2] != kRunLengthEncoding)
        return kPcxBadHeader;
    // Checked before ShapeOf so that the width and height it derives are never zero or negative.
    if (LoadLe16(header + 8) < LoadLe16(header + 4) ||
        LoadLe16(header + 10) < LoadLe16(header + 6)) {
        return kPcxBadHeader;
    }
    int bits = header[3] * header[65];
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return kPcxBadHeader;
    // FitsItsBuffers adds the limits on size and line length; 0 means the header is accepted.
    return FitsItsBuffers(ShapeOf(header)) ? 0 : kPcxBadHeader;
}

int UnpackPcxScanline(const BYTE* source, WORD sourceCount, BYTE* destination,
                      WORD destinationCount, WORD& runCount, BYTE& runValue) {
    // The run carried over from the previous scanline is drained first, up to this scanline's
    // length.
    WORD count = runCount;
    BYTE value = runValue;
    WORD written = 0;
    WORD used = 0;
    while (count > 0 && written < destinationCount) {
        destination[written++] = value;
        --count;
    }
    while (written < destinationCount) {
        if (used >= sourceCount)
            return -2;
        BYTE next = source[used++];
        // A byte with both top bits set is a count from 0 to 63, and the value to repeat follows
        // it. Any other byte is one literal. So C5 07 gives five 7s; with three bytes left in the
        // scanline, two are carried into the next call.
        if ((next & 0xC0) == 0xC0) {
            if (used >= sourceCount)
                return -2;
            count = next & 0x3F;
            value = source[used++];
        } else {
            count = 1;
            value = next;
        }
        while (count > 0 && written < destinationCount) {
            destination[written++] = value;
            --count;
        }
    }
    // What is left of the last run is saved for the next scanline, and the number of source bytes
    // consumed is returned.
    runCount = count;
    runValue = value;
    return used;
}

int DecodePcx(CFile& source, DibBlock& block, HPALETTE& palette) {
    // Both outputs are cleared first, so a failure leaves them null.
    block = {};
    palette = nullptr;
    int result;
    try {
        result = Decode(source, block, palette);
    } catch (const CFileException&) {
        // A read error from the source is reported as data ending early. A failed vector
        // allocation is reported as lack of memory.
        result = kPcxNoData;
    } catch (const std::bad_alloc&) {
        result = kPcxNoMemory;
    }
    if (result != kPcxSuccess)
        DiscardBlock(block);
    return result;
}

int LoadPcxFile(LPCSTR path, DibBlock& block, HPALETTE& palette) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return kPcxCannotOpen;
    return DecodePcx(file, block, palette);
}

int LoadPcxResource(HMODULE module, LPCSTR name, DibBlock& block, HPALETTE& palette) {
    HRSRC found = FindResourceA(module, name, "PCX");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    if (!loaded)
        return kPcxCannotOpen;
    const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    // CMemFile lets the resource bytes go through the same decoder as a file.
    CMemFile memory(bytes, SizeofResource(module, found));
    return DecodePcx(memory, block, palette);
}

int FreeDibBlock(DibBlock& block) {
    if (!block.memory)
        return kPcxNoBlock;
    // GlobalUnlock returns nonzero when the block is still locked, and GlobalFree returns the
    // handle when it fails; either counts as a failure.
    if (GlobalUnlock(block.memory))
        return kPcxBitmapFailed;
    if (GlobalFree(block.memory))
        return kPcxBitmapFailed;
    block = {};
    return kPcxSuccess;
}

namespace {

int ToBitmap(HDC dc, int decoded, DibBlock& block, HBITMAP& bitmap, HPALETTE palette) {
    // A failed decode has already discarded its block in DecodePcx, so the code is passed through.
    if (decoded != kPcxSuccess)
        return decoded;
    HPALETTE previous = nullptr;
    if (palette) {
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    bitmap = CreateDIBitmap(dc, &block.info->bmiHeader, CBM_INIT, block.bits, block.info,
                            DIB_RGB_COLORS);
    if (previous)
        SelectPalette(dc, previous, FALSE);
    // FreeDibBlock's result is ignored. When CreateDIBitmap fails, the palette stays set and
    // belongs to the caller.
    FreeDibBlock(block);
    return bitmap ? kPcxSuccess : kPcxBitmapFailed;
}

}  // namespace

int PcxFileToBitmap(HDC dc, LPCSTR path, HBITMAP& bitmap, HPALETTE& palette) {
    // Both outputs are reset here, so the caller sees null handles unless this call made them.
    bitmap = nullptr;
    palette = nullptr;
    DibBlock block;
    return ToBitmap(dc, LoadPcxFile(path, block, palette), block, bitmap, palette);
}

int PcxResourceToBitmap(HDC dc, HMODULE module, LPCSTR name, HBITMAP& bitmap, HPALETTE& palette) {
    bitmap = nullptr;
    palette = nullptr;
    DibBlock block;
    return ToBitmap(dc, LoadPcxResource(module, name, block, palette), block, bitmap, palette);
}
