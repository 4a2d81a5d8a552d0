#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace aqx {
namespace {

std::mutex g_mutex;
LogSink g_sink;
std::size_t g_errors = 0;

void DefaultSink(LogLevel level, const std::string& line) {
    static const char* const kLevels[] = {"info", "warning", "error"};
    const char* file = std::getenv("AQX_LOG");
    FILE* out = file && *file ? std::fopen(file, "a") : nullptr;
    std::fprintf(out ? out : stderr, "aqx %s: %s\n", kLevels[static_cast<int>(level)],
                 line.c_str());
    if (out)
        std::fclose(out);
}

}  // namespace

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_sink, std::move(sink));
}

void Log(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard lock(g_mutex);
    if (level == LogLevel::error)
        ++g_errors;
    if (g_sink) {
        g_sink(level, buffer);
    } else {
        DefaultSink(level, buffer);
    }
}

std::size_t LoggedErrorCount() {
    std::lock_guard lock(g_mutex);
    return g_errors;
}

}  // namespace aqx
