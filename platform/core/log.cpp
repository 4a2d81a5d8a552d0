#include "platform/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/core/printable.h"
#include "platform/core/product.h"

namespace aqx {
namespace {

std::mutex g_mutex;
LogSink g_sink;
std::size_t g_errors = 0;

FILE* g_file = nullptr;  // guarded by g_mutex

void FlushLocked() {
    if (g_file)
        std::fflush(g_file);
}

// The file AQX_LOG names, opened once for as long as it names the same file. A run logs a
// line per installed file: they are buffered, and written out at an error, on FlushLog and
// at exit.
FILE* LogFile() {
    static std::string openPath;
    const char* file = std::getenv("AQX_LOG");
    std::string path = file ? file : "";
    if (path != openPath) {
        if (g_file)
            std::fclose(g_file);
        g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
        if (g_file) {
            static char buffer[1 << 16];
            std::setvbuf(g_file, buffer, _IOFBF, sizeof buffer);
            static bool registered = false;
            if (!registered)
                std::atexit(FlushLog);
            registered = true;
        }
        openPath = path;
    }
    return g_file;
}

void DefaultSink(LogLevel level, const std::string& line) {
    static const char* const kLevels[] = {"info", "warning", "error"};
    FILE* file = LogFile();
    FILE* out = file ? file : stderr;
    std::fprintf(out, "%s %s: %s\n", ProductName().c_str(), kLevels[static_cast<int>(level)],
                 line.c_str());
    if (level == LogLevel::error)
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
    // Messages carry names from archives and scripts: escaped, a newline in one cannot forge
    // a line of its own, nor an ESC reach the terminal the log may be going to.
    std::string line = Printable(buffer);
    std::lock_guard lock(g_mutex);
    if (level == LogLevel::error)
        ++g_errors;
    if (g_sink) {
        g_sink(level, line);
    } else {
        DefaultSink(level, line);
    }
}

void FlushLog() {
    std::lock_guard lock(g_mutex);
    FlushLocked();
}

std::size_t LoggedErrorCount() {
    std::lock_guard lock(g_mutex);
    return g_errors;
}

}  // namespace aqx
