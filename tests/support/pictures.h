// Pictures for tests: reading reference pixels and looking at bitmaps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"

namespace aqx::test {

// An 8-bit binary PPM (P6) file's pixels; nullopt when it cannot be read.
std::optional<Surface> ReadPpm(const std::string& hostPath);
// A PNG file's pixels through libpng; nullopt when it cannot be read.
std::optional<Surface> ReadPng(const std::string& hostPath);

// The host path of a file under tests/image/fixtures.
std::string FixturePath(const std::string& name);
std::vector<unsigned char> ReadBytes(const std::string& hostPath);

// A copy of a bitmap's pixels (empty for a handle that names none).
Surface PixelsOf(HBITMAP bitmap);

// A memory device context with a fresh bitmap of the size filled with one colour; the
// destructor puts everything back and deletes it.
class Canvas {
  public:
    Canvas(int width, int height, COLORREF fill = 0xFFFFFF);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // One character per pixel, rows separated by '\n': legend maps colours to characters
    // and '?' marks any other colour.
    std::string Picture(const std::vector<std::pair<COLORREF, char>>& legend) const;

  private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
};

}  // namespace aqx::test
