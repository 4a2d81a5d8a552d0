// Program Manager command strings as a DDE service receives them: parsing never fails
// badly, and what it reads, written back, reads the same. The input as a name, quoted as a
// sender quotes it, reads back as that name and nothing more.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop/progman_command.h"

namespace {

void CheckQuoting(std::string_view name) {
    auto quoted = aqx::QuoteProgmanArgument(name);
    if (!quoted)
        return;
    auto commands = aqx::ParseProgmanCommands("[AddItem(" + *quoted + ",x)]");
    if (!commands || commands->size() != 1 || (*commands)[0].arguments.size() != 2 ||
        aqx::ProgmanName((*commands)[0].arguments[0]) != name)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckQuoting(text);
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
