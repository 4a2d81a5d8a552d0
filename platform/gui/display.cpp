#include "platform/gui/display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/strings.h"

namespace aqx {
namespace {

std::unique_ptr<Display>& Current() {
    static std::unique_ptr<Display> display;
    return display;
}

constexpr double kMinimumScale = 1.0;
constexpr double kMaximumScale = 4.0;

// A whole number (or, when fractional is set, a decimal one) and nothing else.
std::optional<double> ParseNumber(std::string_view text, bool fractional) {
    text = TrimLine(text);
    double value = 0;
    const char* end = text.data() + text.size();
    std::from_chars_result parsed{};
    if (fractional) {
        parsed = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    } else {
        long whole = 0;
        parsed = std::from_chars(text.data(), end, whole);
        value = static_cast<double>(whole);
    }
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The scale one setting asks for, or nothing when it is absent or no positive number. A
// screen below 96 dpi keeps the classic size (nothing here shrinks), and a scale beyond what
// any screen needs is held to the largest that still fits a dialog on one.
std::optional<double> Usable(const char* name, std::string_view text, bool fractional,
                             double divisor) {
    std::optional<double> value = ParseNumber(text, fractional);
    if (!value || *value <= 0) {
        Log(LogLevel::warning, "display scale: %s \"%.*s\" is no positive number; passed over",
            name, static_cast<int>(std::min<std::size_t>(text.size(), 64)), text.data());
        return std::nullopt;
    }
    double scale = *value / divisor;
    if (scale > kMaximumScale) {
        Log(LogLevel::warning, "display scale: %s %g is more than %g; using %g", name, *value,
            kMaximumScale * divisor, kMaximumScale * divisor);
        return kMaximumScale;
    }
    return std::max(scale, kMinimumScale);
}

}  // namespace

std::optional<std::string> FindXftDpi(std::string_view resources) {
    std::optional<std::string> found;
    while (!resources.empty()) {
        std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || TrimLine(line.substr(0, colon)) != "Xft.dpi")
            continue;
        // As in the resource manager, the last entry of a name wins.
        found = std::string(TrimLine(line.substr(colon + 1)));
    }
    return found;
}

double ScaleFromSettings(const char* gdkScale, const char* qtScaleFactor,
                         std::string_view resources) {
    if (gdkScale && *gdkScale)
        if (auto scale = Usable("GDK_SCALE", gdkScale, false, 1))
            return *scale;
    if (qtScaleFactor && *qtScaleFactor)
        if (auto scale = Usable("QT_SCALE_FACTOR", qtScaleFactor, true, 1))
            return *scale;
    if (auto dpi = FindXftDpi(resources))
        if (auto scale = Usable("Xft.dpi", *dpi, true, 96))
            return *scale;
    return 1.0;
}

int ScaledPixels(int pixels) {
    return static_cast<int>(std::lround(pixels * CurrentDisplay().Scale()));
}

int WholeScale(double scale) {
    return std::max(1, static_cast<int>(std::lround(scale)));
}

Display& CurrentDisplay() {
    auto& display = Current();
    if (!display) {
        std::fputs(
            "no display is current: the program must choose one (aqx::OpenDisplay) "
            "before its first window\n",
            stderr);
        std::abort();
    }
    return *display;
}

std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display) {
    return std::exchange(Current(), std::move(display));
}

}  // namespace aqx
