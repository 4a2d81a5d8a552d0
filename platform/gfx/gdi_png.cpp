// PNG files of surfaces and bitmaps, through libpng.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/core/file.h"
#include "platform/gfx/gdi.h"

namespace {

// libpng write callback: appends each chunk of encoded bytes to the vector given as the io pointer
// in png_set_write_fn, so the whole file builds up in memory.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// Encodes the surface as 8-bit RGB, or RGBA with one alpha value a pixel; false when libpng
// fails.
bool Encode(const aqx::Surface& surface, const std::vector<std::uint8_t>* alpha,
            std::vector<BYTE>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const std::size_t channels = alpha ? 4 : 3;
    // One reused row buffer: 10 pixels wide takes 40 bytes with alpha, 30 without.
    std::vector<png_byte> row(static_cast<std::size_t>(surface.width) * channels);
    // libpng longjmps back here when any later call fails; both structs are freed and false
    // returned, and out may already hold some bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width),
                 static_cast<png_uint_32>(surface.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            // Bits 16-23 of a pixel become red, 8-15 green and 0-7 blue, so 0x00FF8000 is written
            // as 255,128,0; the top byte is ignored.
            std::uint32_t pixel = surface.At(x, y);
            png_byte* target = &row[channels * x];
            target[0] = static_cast<png_byte>(pixel >> 16);
            target[1] = static_cast<png_byte>(pixel >> 8);
            target[2] = static_cast<png_byte>(pixel);
            if (alpha)
                target[3] = (*alpha)[static_cast<std::size_t>(y) * surface.width + x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace

namespace aqx {

bool EncodePng(const Surface& surface, const std::vector<std::uint8_t>* alpha,
               std::vector<BYTE>& out) {
    // Rejects empty surfaces and an alpha vector whose length differs from the pixel count, since
    // Encode indexes alpha by y*width+x without checking.
    if (surface.width <= 0 || surface.height <= 0 ||
        (alpha && alpha->size() != surface.pixels.size()))
        return false;
    return Encode(surface, alpha, out);
}

// Encodes wholly in memory before opening the file, so an empty picture or an encoder failure
// never creates or touches the file. On each failure error, when given, receives a message.
bool WritePng(const Surface& surface, LPCSTR path, std::string* error) {
    if (surface.width <= 0 || surface.height <= 0) {
        SetError(error, "the picture is empty");
        return false;
    }
    std::vector<BYTE> bytes;
    if (!Encode(surface, nullptr, bytes)) {
        SetError(error, "the PNG encoder failed");
        return false;
    }
    CFile file;
    CFileException failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose,
                   &failure)) {
        SetError(error, failure.what());
        return false;
    }
    // Write and Close report failure by throwing CFileException; the handler aborts the file and
    // passes the exception's text on.
    try {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (const CFileException& exception) {
        file.Abort();
        SetError(error, exception.what());
        return false;
    }
    return true;
}

// Unknown handles fail with "no such bitmap"; otherwise the bitmap's surface is written as plain
// RGB.
bool WriteBitmapPng(HBITMAP bitmap, LPCSTR path, std::string* error) {
    const Surface* surface = GetBitmapSurface(bitmap);
    if (!surface) {
        SetError(error, "no such bitmap");
        return false;
    }
    return WritePng(*surface, path, error);
}

}  // namespace aqx
