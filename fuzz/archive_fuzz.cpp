// The archive reader on arbitrary files: the frame check, every entry's sizes and the
// decoding of each entry must never crash, hang or step outside a buffer.
#include <cstdint>
#include <string>

#include "archive/archive_reader.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = aqx::fuzz::WriteInputFile(
        "archive", std::string(reinterpret_cast<const char*>(data), size));
    aqx::ArchiveReader reader;
    std::string error;
    if (!reader.Open(path, error))
        return 0;
    aqx::ArchiveEntry entry;
    while (reader.Next(entry)) {
        std::uint64_t produced = 0;
        // Valid entries may expand a lot; a few megabytes tell enough.
        reader.Decode(entry, [&](const BYTE*, UINT count) {
            produced += count;
            return produced < (4u << 20);
        });
    }
    return 0;
}
