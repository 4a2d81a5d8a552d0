// The log: where failures go that the installer otherwise passes over silently.
//
// By default lines go to stderr, prefixed with the program's name; AQX_LOG names a file to
// append them to instead, buffered and written out at each error, on FlushLog and at exit.
// Tests may install a sink of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace aqx {

enum class LogLevel { info, warning, error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Replaces the sink; an empty sink restores the default. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// One call is one line: the formatted message goes to the sink with its control bytes and
// invalid UTF-8 escaped (Printable), so pass names as they are, not escaped already.
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes out what the log file holds back (before the process ends by a signal, say).
void FlushLog();

// Lines logged at the error level since the program started: a run that passed failures
// over silently can still say in its exit status that there were some.
std::size_t LoggedErrorCount();

}  // namespace aqx
