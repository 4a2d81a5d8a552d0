/*
 * Loads reference images into Surface values and lets tests inspect GDI drawing. ReadPpm and
 * ReadPng both pack each pixel as 0xRRGGBB in row order: PPM by parsing the header and copying the
 * raw triples, PNG by asking libpng's simplified API for plain RGB. Canvas owns a memory DC with
 * its own bitmap selected in, and restores the DC's previous object before deleting either.
 */
#include "tests/support/pictures.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace aqx::test {

std::vector<unsigned char> ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    // An unreadable path gives an empty vector, which ReadPpm then rejects at its header.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<Surface> ReadPpm(const std::string& hostPath) {
    std::vector<unsigned char> bytes = ReadBytes(hostPath);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255) return std::nullopt;
    // P6 puts exactly one whitespace byte after the maximum, so the pixels start one past where
    // reading it stopped; for "P6\n2 1\n255\n" reading stops at 10 and the data starts at 11.
    auto start = static_cast<std::size_t>(in.tellg()) + 1;
    // Files too short for width*height RGB triples are refused; any bytes after the pixels are
    // ignored.
    if (bytes.size() < start + static_cast<std::size_t>(width) * height * 3) return std::nullopt;
    Surface surface(width, height);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
        const unsigned char* rgb = &bytes[start + 3 * i];
        surface.pixels[i] = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    return surface;
}

std::optional<Surface> ReadPng(const std::string& hostPath) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, hostPath.c_str())) return std::nullopt;
    // Setting the format after begin_read makes finish_read convert any PNG colour type to three
    // bytes a pixel, and a row stride of 0 means tightly packed rows.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
    Surface surface(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
        surface.pixels[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    }
    return surface;
}

std::string FixturePath(const std::string& name) {
    return std::string(AQX_SOURCE_DIR) + "/tests/image/fixtures/" + name;
}

Surface PixelsOf(HBITMAP bitmap) {
    const Surface* surface = GetBitmapSurface(bitmap);
    return surface ? *surface : Surface();
}

Canvas::Canvas(int width, int height, COLORREF fill)
    : m_dc(CreateCompatibleDC(nullptr)), m_bitmap(CreateCompatibleBitmap(m_dc, width, height)) {
    // The DC's original object is kept so the destructor can select it back.
    m_previous = SelectObject(m_dc, m_bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
}

Canvas::~Canvas() {
    // The bitmap is deselected before deletion, since a bitmap still selected into a DC should not
    // be deleted.
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

std::string Canvas::Picture(const std::vector<std::pair<COLORREF, char>>& legend) const {
    const Surface* surface = GetBitmapSurface(m_bitmap);
    std::string picture;
    for (int y = 0; y < surface->height; ++y) {
        for (int x = 0; x < surface->width; ++x) {
            char mark = '?';
            for (const auto& [color, character] : legend) {
                // Each pixel is looked up through GetPixel; when a colour appears twice in the
                // legend, the later character wins.
                if (At(x, y) == color) mark = character;
            }
            picture += mark;
        }
        picture += '\n';
    }
    return picture;
}

}  // namespace aqx::test
