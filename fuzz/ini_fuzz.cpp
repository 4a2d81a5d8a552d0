// INI files on arbitrary bytes, as the installer reads and edits them: nothing may crash, and
// a value set must read back.
#include <cstdint>
#include <string>

#include "platform/core/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    aqx::IniDocument ini = aqx::IniDocument::Parse(text);
    ini.Get("Section", "Key");
    ini.SectionIsEmpty("Section");
    ini.IsBlank();
    // A plain value: letters and digits from the input, no blanks at either end.
    std::string value;
    for (char ch : text)
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            value += ch;
    if (value.empty())
        value = "v";
    ini.Set("Section", "Key", value);
    if (ini.Get("Section", "Key") != value)
        __builtin_trap();
    aqx::IniDocument again = aqx::IniDocument::Parse(ini.Text());
    if (again.Get("Section", "Key") != value)
        __builtin_trap();
    again.Set("Section", "Key", std::nullopt);
    again.RemoveSection("Section");
    again.Text();
    return 0;
}
