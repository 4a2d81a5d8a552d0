// The setup script parser on arbitrary bytes: it must never crash or step outside a buffer.
#include <cstdint>
#include <cstdio>

#include "platform/core/file.h"
#include "script/setup_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* stream = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!stream)
        return 0;
    CStdioFile file(stream);
    CSetupScript script;
    script.Parse(file);
    CString value;
    script.GetValue("General", "Title", value);
    short number = 0;
    script.GetShort("General", "License", number);
    return 0;
}
