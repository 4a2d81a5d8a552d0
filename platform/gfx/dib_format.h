// The layout of a device-independent bitmap, read from its header.
//
// Follows the BMP format description: a BITMAPCOREHEADER (12 bytes) with 3-byte colour
// entries, or a BITMAPINFOHEADER (40 bytes) or one of its longer successors (52, 56, 108,
// 124 bytes) with 4-byte entries. Uncompressed pixels of 1, 4, 8, 16, 24 or 32 bits, bit
// fields for 16 and 32 bits, and run-length encoding of bottom-up 4 and 8-bit pixels
// (whose data is as long as the header's image size); embedded JPEG or PNG pixels are
// refused. Width and height must lie between 1 and 16,384.
//
// Run-length data must be able to make the picture it declares: an RLE pair paints at most
// 255 pixels from 2 bytes, so a picture over 16 Mi pixels (4096 x 4096) whose data could not
// paint it even at that ratio is refused, and so is data that stops short of the last row
// without its end-of-bitmap escape. Below 16 Mi pixels, mostly empty pictures drawn with
// delta and end-of-line escapes keep whatever proportion they have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/core/win32.h"

namespace aqx {

inline constexpr int kMaxImageSide = 16384;
// The largest picture that run-length data may declare whatever its length: big enough for
// any screen's picture, small enough that its surface (64 MiB) is no threat.
inline constexpr std::uint64_t kRunLengthFreePixels = 16u << 20;

struct DibFormat {
    DWORD headerBytes = 0;  // 12, 40, 52, 56, 108 or 124
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bitCount = 0;
    DWORD compression = 0;  // BI_RGB, BI_BITFIELDS, BI_RLE8 or BI_RLE4
    DWORD entryBytes = 4;   // bytes of one colour-table entry: 3 for a core header
    // Colour entries that the header declares between itself and the pixels: the colours
    // used, or else 2 to the bit count up to 8 bits. Taken as it stands, however large.
    DWORD tableEntries = 0;
    // Colour entries that pixel values look up (up to 2 to the bit count); 0 above 8 bits.
    DWORD lookupEntries = 0;
    // Bytes of the three bit-field masks that follow a 40-byte header; later headers
    // hold their masks inside the header.
    DWORD maskBytes = 0;
    DWORD redMask = 0;
    DWORD greenMask = 0;
    DWORD blueMask = 0;
    DWORD stride = 0;              // bytes of one uncompressed pixel row, a multiple of 4
    std::uint64_t pixelBytes = 0;  // the pixel data's length (the encoded length for RLE)
};

// Reads the header at info, of which available bytes may be read; nullopt when the header
// is cut short or describes a layout outside the list above.
std::optional<DibFormat> ReadDibFormat(const void* info, std::size_t available);

enum class RunLengthFit {
    fits,             // or the pixels are not run-length encoded
    outOfProportion,  // far too little data for the picture (see above)
    endsEarly,        // the data stops before the last row, without its end-of-bitmap escape
};

// Whether the run-length data at bits (format.pixelBytes of it, which the caller vouches
// for) can make the picture its header declares. Takes time in proportion to the data only.
RunLengthFit CheckRunLength(const DibFormat& format, const BYTE* bits);

// Where the pixels of a packed DIB begin: after the header, the masks and the colour table
// that the header declares.
std::uint64_t DibPixelOffset(const DibFormat& format);

}  // namespace aqx
