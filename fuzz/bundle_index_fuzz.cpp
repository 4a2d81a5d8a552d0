// A bundle's index on arbitrary bytes (the end of a file that claims to be one): nothing may
// crash, and every member an index admits lies inside the file, before the directory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view tail(reinterpret_cast<const char*>(data), size);
    std::string why;
    // The input is the whole file, or the end of a longer one.
    for (std::uint64_t before : {std::uint64_t{0}, std::uint64_t{1} << 20}) {
        auto index = aqx::ParseBundleIndex(tail, size + before, why);
        if (!index)
            continue;
        for (const aqx::BundleMember& member : index->members) {
            if (member.offset < index->programSize ||
                member.offset + member.size > index->directoryOffset)
                std::abort();
        }
    }
    return 0;
}
