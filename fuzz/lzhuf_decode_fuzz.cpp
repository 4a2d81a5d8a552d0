// The QX10 decoder on arbitrary bytes: it must never crash, hang or step outside its
// tables, and it writes exactly the stated length (nothing without the magic and length).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lzhuf/lzhuf_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // Stated lengths stay below 1 MiB so that a run stays short; the bits decide the rest.
    std::vector<std::uint8_t> stream(data, data + size);
    if (stream.size() >= 8)
        stream[6] = stream[7] = 0;
    FILE* source = ::fmemopen(stream.data(), stream.size(), "rb");
    char* output = nullptr;
    std::size_t written = 0;
    FILE* target = ::open_memstream(&output, &written);
    if (!source || !target)
        std::abort();
    CLzhufCodec codec;
    codec.ConvertStreams(source, target, CodecDirection::decode);
    std::fclose(source);
    std::fclose(target);
    std::free(output);

    bool headed = codec.GetStreamStatus() == Qx10StreamStatus::complete ||
                  codec.GetStreamStatus() == Qx10StreamStatus::endedEarly;
    std::size_t stated = stream.size() >= 8 ? stream[4] | (stream[5] << 8) : 0;
    if (written != (headed ? stated : 0))
        std::abort();
    return 0;
}
