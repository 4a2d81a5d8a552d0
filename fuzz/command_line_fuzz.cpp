// Windows command lines as WinExec reads them, over a made-up file system: the reader
// never fails badly, and every argument it splits off survives the quoting of an Exec key.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/command_line.h"
#include "platform/desktop/desktop_entry.h"

namespace {

// Some names exist: which ones depends only on the name.
bool Exists(std::string_view path, std::size_t salt) {
    return std::hash<std::string_view>()(path) % 5 == salt % 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    aqx::NameQueries queries;
    queries.namesFile = [](std::string_view path) { return Exists(path, 1); };
    queries.namesFileOrFolder = [](std::string_view path) { return Exists(path, 2); };
    aqx::CommandLine line = aqx::ReadCommandLine(text, queries);
    if (line.program.size() > text.size())
        __builtin_trap();

    std::vector<std::string> arguments = aqx::SplitWindowsArguments(text);
    if (arguments.empty() || arguments.front().empty())
        return 0;
    std::string value = aqx::FormatExecValue(arguments);
    auto back = aqx::ExpandExec(aqx::UnescapeDesktopValue(value), aqx::ExecContext{});
    if (!back || *back != arguments)
        __builtin_trap();
    return 0;
}
