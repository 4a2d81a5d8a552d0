// Any bytes, encoded into a QX10 stream and decoded again, come back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lzhuf/lzhuf_codec.h"

namespace {

// Runs one conversion between two in-memory streams and hands back both the bytes written and the
// codec's stream status.
std::string Convert(const std::string& input, CodecDirection direction, Qx10StreamStatus& status) {
    // fmemopen takes a non-const buffer, which the const input cannot give.
    std::string copy = input;
    FILE* source = ::fmemopen(copy.data(), copy.size(), "rb");
    char* output = nullptr;
    std::size_t written = 0;
    FILE* target = ::open_memstream(&output, &written);
    if (!source || !target)
        std::abort();
    CLzhufCodec codec;
    codec.ConvertStreams(source, target, direction);
    std::fclose(source);
    // Closing the stream before reading output and written is what makes them final.
    std::fclose(target);
    std::string result(output, written);
    std::free(output);
    status = codec.GetStreamStatus();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;  // a memory stream cannot be empty; the unit tests cover it
    std::string input(reinterpret_cast<const char*>(data), size);
    Qx10StreamStatus status;
    std::string stream = Convert(input, CodecDirection::encode, status);
    // Even for a single input byte the encoder must emit the QX10 magic and a header of at least
    // eight bytes.
    if (stream.size() < 8 || std::memcmp(stream.data(), "QX10", 4) != 0)
        std::abort();
    if (Convert(stream, CodecDirection::decode, status) != input ||
        status != Qx10StreamStatus::complete)
        std::abort();
    return 0;
}
