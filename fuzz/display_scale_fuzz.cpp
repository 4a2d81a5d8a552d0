// The display scale from the desktop's settings on arbitrary text: the input is the value of
// GDK_SCALE, of QT_SCALE_FACTOR and the resource database, parted by NUL bytes. Nothing may
// crash, and the scale always lies between 1 and 4.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/display.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    for (int i = 0; i < 2 && !input.empty(); ++i) {
        std::size_t end = input.find('\0');
        parts[i] = std::string(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    parts[2] = std::string(input);
    double scale = aqx::ScaleFromSettings(parts[0].empty() ? nullptr : parts[0].c_str(),
                                          parts[1].empty() ? nullptr : parts[1].c_str(), parts[2]);
    if (!(scale >= 1.0 && scale <= 4.0))
        __builtin_trap();
    aqx::FindXftDpi(parts[2]);
    aqx::WholeScale(scale);
    return 0;
}
