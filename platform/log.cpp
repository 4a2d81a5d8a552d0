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

// The file AQX_LOG names, opened once for as long as it names the same file: a run logs a
// line per installed file.
FILE* LogFile() {
    static std::string openPath;
    static FILE* open = nullptr;
    const char* file = std::getenv("AQX_LOG");
    std::string path = file ? file : "";
    if (path != openPath) {
        if (open)
            std::fclose(open);
        open = path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
        openPath = path;
    }
    return open;
}

void DefaultSink(LogLevel level, const std::string& line) {
    static const char* const kLevels[] = {"info", "warning", "error"};
    FILE* file = LogFile();
    FILE* out = file ? file : stderr;
    std::fprintf(out, "aqx %s: %s\n", kLevels[static_cast<int>(level)], line.c_str());
    // Line by line, so that the log is whole up to a crash.
    std::fflush(out);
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
