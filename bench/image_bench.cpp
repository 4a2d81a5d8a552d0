// Loading a 1024 x 768 picture of each kind, and making its transparency mask.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/load_image.h"
#include "platform/gfx/gdi.h"
#include "ui/masked_bitmap.h"
#include "ui/transparent_bitmap.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

using Bytes = std::vector<std::uint8_t>;

// The picture: smooth colour bands with some detail, as a logo or photo might have.
std::uint8_t Channel(int x, int y, int channel) {
    // Channel(5, 3, 0) = 5*1/4 + 3/2 + ((5^3)&7) = 1 + 1 + 6 = 8. The last term adds fine detail
    // that varies from pixel to pixel.
    return static_cast<std::uint8_t>((x * (channel + 1) / 4 + y / (channel + 2) + ((x ^ y) & 7)) &
                                     0xFF);
}

void Put16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, static_cast<int>(value & 0xFFFF));
    Put16(out, static_cast<int>(value >> 16));
}

// Builds a BMP: a 14-byte file header and a 40-byte info header (54 bytes), then a 256-entry
// palette for 8 bits, then rows padded to 4 bytes. At 24 bits a row is 1024*3 = 3072 bytes,
// already a multiple of 4.
Bytes BitmapFile(int bits) {
    int stride = (kWidth * bits / 8 + 3) / 4 * 4;
    int colors = bits == 8 ? 256 : 0;
    Bytes out{'B', 'M'};
    // Total file size. The next field is reserved, and the one after it is the offset of the pixel
    // data.
    Put32(out, static_cast<std::uint32_t>(54 + colors * 4 + stride * kHeight));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(54 + colors * 4));
    // Info header size, then width and height. A positive height means rows are stored bottom-up.
    for (std::uint32_t field :
         {40u, static_cast<std::uint32_t>(kWidth), static_cast<std::uint32_t>(kHeight)})
        Put32(out, field);
    Put16(out, 1);
    Put16(out, bits);
    // Compression, image size, two resolutions and two colour counts, all zero: uncompressed, with
    // defaults.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int i = 0; i < colors; ++i)
        Put32(out, static_cast<std::uint32_t>(i * 0x010203) & 0xFFFFFF);
    // Bottom-up order: the last row is written first.
    for (int y = kHeight - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < kWidth; ++x) {
            if (bits == 8) {
                out.push_back(Channel(x, y, 0));
            } else {
                for (int c = 0; c < 3; ++c)
                    out.push_back(Channel(x, y, c));
            }
        }
        // Pads each row to its stride with zeros, or trims it.
        out.resize(start + stride, 0);
    }
    return out;
}

// PCX run-length coding: a count byte has its top two bits set, and runs stop at 63, the most the
// low six bits hold. A lone byte of 0xC0 or more is still written as a run of one so it is not
// read as a count. So 7,7,7 becomes C3 07, and a single C5 becomes C1 C5.
void EncodeLine(const Bytes& line, Bytes& out) {
    for (std::size_t i = 0; i < line.size();) {
        std::size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || line[i] >= 0xC0)
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

// 8 bits x 1 plane with its trailing palette, or 8 bits x 3 planes.
Bytes PcxFile(int planes) {
    // 128-byte PCX header: manufacturer 10, version 5, encoding 1 (run-length), 8 bits per pixel,
    // then the maximum x and y, the plane count and the bytes per plane line.
    Bytes out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = static_cast<std::uint8_t>((kWidth - 1) & 0xFF);
    out[9] = static_cast<std::uint8_t>((kWidth - 1) >> 8);
    out[10] = static_cast<std::uint8_t>((kHeight - 1) & 0xFF);
    out[11] = static_cast<std::uint8_t>((kHeight - 1) >> 8);
    out[65] = static_cast<std::uint8_t>(planes);
    out[66] = static_cast<std::uint8_t>(kWidth & 0xFF);
    out[67] = static_cast<std::uint8_t>(kWidth >> 8);
    // Each scan line holds its planes one after another and is coded as a single run-length
    // sequence.
    for (int y = 0; y < kHeight; ++y) {
        Bytes line;
        for (int plane = 0; plane < planes; ++plane) {
            for (int x = 0; x < kWidth; ++x)
                line.push_back(Channel(x, y, plane));
        }
        EncodeLine(line, out);
    }
    // Marker byte 12, then 768 palette bytes. i/3 gives the triples (0,0,0), (1,1,1) …
    // (255,255,255), a grey ramp.
    if (planes == 1) {
        out.push_back(12);
        for (int i = 0; i < 768; ++i)
            out.push_back(static_cast<std::uint8_t>(i / 3));
    }
    return out;
}

// Writes to a fixed name in the temp folder, overwriting any earlier file of that name.
std::string WriteOnce(const std::string& name, const Bytes& bytes) {
    std::string path = (std::filesystem::temp_directory_path() / ("aqx-bench-" + name)).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The first call writes all four pictures at once. The kinds 0 to 3 match kKindNames and the
// DenseRange(0, 3) registrations.
const std::string& PicturePath(int kind) {
    static const std::string paths[] = {
        WriteOnce("8.bmp", BitmapFile(8)),
        WriteOnce("24.bmp", BitmapFile(24)),
        WriteOnce("8.pcx", PcxFile(1)),
        WriteOnce("24.pcx", PcxFile(3)),
    };
    return paths[kind];
}

const char* const kKindNames[] = {"bmp 8-bit", "bmp 24-bit", "pcx 8-bit", "pcx 24-bit"};

void BM_LoadImage(benchmark::State& state) {
    const std::string& path = PicturePath(static_cast<int>(state.range(0)));
    state.SetLabel(kKindNames[state.range(0)]);
    for (auto _ : state) {
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        if (!LoadImageByName(path.c_str(), bitmap, palette))
            state.SkipWithError("the picture did not load");
        DeleteObject(bitmap);
        if (palette)
            DeleteObject(palette);
    }
}
BENCHMARK(BM_LoadImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Uses kind 1, the 24-bit BMP. Copying the picture and freeing the result happen with timing
// paused, so only MakeTransparentMask is measured.
void BM_MakeTransparentMask(benchmark::State& state) {
    HBITMAP picture = nullptr;
    HPALETTE palette = nullptr;
    LoadImageByName(PicturePath(1).c_str(), picture, palette);
    HDC screen = GetDC(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        HBITMAP copy = CopyBitmap(picture);
        MaskedBitmap masked;
        state.ResumeTiming();
        MakeTransparentMask(screen, masked, copy, 0, 0);
        state.PauseTiming();
        DeleteMaskedBitmap(masked);
        state.ResumeTiming();
    }
    ReleaseDC(nullptr, screen);
    DeleteObject(picture);
}
BENCHMARK(BM_MakeTransparentMask)->Unit(benchmark::kMillisecond);

// The billboard's whole load: picture, palette and mask, on a screen context taken for it
// (the holder leaves its palette selected there until the context is released).
void BM_TransparentBitmapLoad(benchmark::State& state) {
    const std::string& path = PicturePath(static_cast<int>(state.range(0)));
    state.SetLabel(kKindNames[state.range(0)]);
    // The screen context is taken and released in each iteration, so each load starts on a fresh
    // context.
    for (auto _ : state) {
        HDC screen = GetDC(nullptr);
        CTransparentBitmap holder;
        if (!holder.Load(screen, path.c_str(), 0, 0, FALSE))
            state.SkipWithError("the picture did not load");
        ReleaseDC(nullptr, screen);
    }
}
BENCHMARK(BM_TransparentBitmapLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_DrawTransparentBitmap(benchmark::State& state) {
    HDC screen = GetDC(nullptr);
    CTransparentBitmap holder;
    holder.Load(screen, PicturePath(1).c_str(), 0, 0, FALSE);
    // Only Draw is timed. The picture is loaded once before the loop, and released after it,
    // before the context is released.
    for (auto _ : state)
        holder.Draw(screen, 0, 0, 0, 0, -1, -1);
    holder.Release();
    ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_DrawTransparentBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
