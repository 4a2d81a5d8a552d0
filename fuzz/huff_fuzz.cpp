// The huff reader on arbitrary coded data and the huff writer on arbitrary input.
#include "fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return aqx::fuzz::CheckCodec(kindHuff, "huff", data, size);
}
