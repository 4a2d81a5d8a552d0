// The release both programs report with --version; the build sets it from the project's.
#pragma once

namespace aqx {

inline constexpr const char* kVersion = AQX_VERSION;

}  // namespace aqx
