// Program Manager command strings as a DDE service receives them: parsing never fails
// badly, and what it reads, written back, reads the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/progman_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto commands = aqx::ParseProgmanCommands(text);
    if (!commands)
        return 0;
    std::string written;
    for (const auto& command : *commands) {
        written += "[" + command.name + "(";
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            written += (i ? "," : "") + command.arguments[i];
            aqx::ProgmanName(command.arguments[i]);
        }
        written += ")]";
    }
    auto again = aqx::ParseProgmanCommands(written);
    if (!again || again->size() != commands->size())
        __builtin_trap();
    for (std::size_t i = 0; i < commands->size(); ++i) {
        if ((*again)[i].name != (*commands)[i].name ||
            (*again)[i].arguments != (*commands)[i].arguments)
            __builtin_trap();
    }
    return 0;
}
