// The three codecs: the examples that fix the format, agreement with plain transcriptions
// of the writers and decoders, round trips across sizes and kinds of data, and the codec-specific
// paths (LZW widening and restart, Huffman weight halving, LZSS window wrap).
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "archive/huff_file.h"
#include "archive/lzss_file.h"
#include "archive/lzw_file.h"
#include "tests/archive/archive_fixture.h"
#include "tests/reference/reference_coders.h"

namespace aqx::test {
namespace {

using Coded = std::vector<std::uint8_t>;

class CodecTest : public ArchiveTest {
  protected:
    // An archive of one entry holding the given coded bytes, returned as its host path.
    std::string WriteCoded(PackedKind kind, const Coded& coded, DWORD unpackedSize) {
        std::string bytes = PackedMagic(kind);
        for (DWORD field : {unpackedSize, static_cast<DWORD>(coded.size())}) {
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>(field >> (8 * i));
        }
        bytes.append(coded.begin(), coded.end());
        return WriteFile("coded.aqx", bytes);
    }
};

// Codes as (value, bits), packed most significant bit first and completed with zero bits.
Coded PackCodes(const std::vector<std::pair<int, int>>& codes) {
    Coded bytes;
    int used = 8;
    for (auto [value, bits] : codes) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= static_cast<std::uint8_t>(((value >> bit) & 1) << (7 - used++));
        }
    }
    return bytes;
}

using ReferenceDecoder =
    std::function<ReferenceDecoded(std::span<const std::uint8_t>, std::size_t)>;

TEST_F(CodecTest, ExamplesAreCodedByteForByte) {
    struct Case {
        PackedKind kind;
        std::string input;
        Coded expected;  // the whole entry, or its start when prefixOnly
        bool prefixOnly;
    };
    const Case cases[] = {
        {kindLzw, "abc", {0x30, 0x98, 0x8C, 0x70}, true},
        {kindLzw, "aaaa", {0x30, 0xC0, 0xCC, 0x30}, true},
        {kindLzss, "abc", {0xB0, 0xD8, 0xAC, 0x60, 0x00}, false},
        {kindLzss, "aaaaa", {0xB0, 0x80, 0x04, 0x80}, true},
        {kindLzss, "abcabcabcabc", {0xB0, 0xD8, 0xAC, 0x60, 0x01, 0x70}, true},
        {kindHuff, "a", {0xB0, 0xC0}, false},
        {kindHuff, "abc", {0xB0, 0x8C, 0x43, 0x1A}, false},
        {kindHuff, "aab", {0xB0, 0xA3, 0x10}, false},
    };
    for (const auto& c : cases) {
        std::string path = WriteEntries("example.aqx", c.kind, {c.input});
        Coded coded = CodedBytes(path);
        if (c.prefixOnly)
            coded.resize(std::min(coded.size(), c.expected.size()));
        EXPECT_EQ(coded, c.expected) << "kind " << c.kind << " input '" << c.input << "'";
        EXPECT_EQ(ReadEntry(path, 0), c.input);
    }
}

TEST_F(CodecTest, LzwCodesAreNineBitsUntilWidened) {
    // 97, 98, 99, 256: four 9-bit codes, 36 bits in 5 bytes.
    std::string path = WriteEntries("abc.aqx", kindLzw, {"abc"});
    EXPECT_EQ(CodedBytes(path), (Coded{0x30, 0x98, 0x8C, 0x70, 0x00}));
    std::string header = FileBytes(path).substr(0, 16);
    EXPECT_EQ(header, std::string("QXFFLZW \x03\0\0\0\x05\0\0\0", 16));
}

// Every byte each fast writer puts out must be what the plain transcription puts out.
TEST_F(CodecTest, WritersAgreeWithPlainTranscriptions) {
    struct Coder {
        PackedKind kind;
        std::function<Coded(const std::string&)> reference;
    };
    const Coder coders[] = {
        {kindLzw, ReferenceLzw}, {kindLzss, ReferenceLzss}, {kindHuff, ReferenceHuff}};
    const std::vector<std::string> inputs = {
        "",
        "x",
        TextData(16),
        TextData(17),
        TextData(18),
        RunData(4095),
        TextData(4097),
        RandomData(5000, 1),
        std::string(70000, 'a'),  // LZSS: the 17-byte match that replaces a tree node
        TextData(200000),
        RunData(150000),
        RandomData(100000, 2) + TextData(100000),  // LZW widens to 15 bits and restarts
    };
    for (const auto& coder : coders) {
        for (const auto& input : inputs) {
            std::string path = WriteEntries("agree.aqx", coder.kind, {input}, 777);
            EXPECT_EQ(CodedBytes(path), coder.reference(input))
                << "kind " << coder.kind << ", " << input.size() << " bytes";
        }
    }
}

// The reference decoders are the fuzzers' oracle for the fast readers: they must undo both
// writers exactly, stop at whatever size they are given, and see the end code past the data.
TEST_F(CodecTest, ReferenceDecodersUndoTheReferenceAndTheFastWriters) {
    struct Codec {
        PackedKind kind;
        std::function<Coded(const std::string&)> write;
        ReferenceDecoder decode;
    };
    const Codec codecs[] = {{kindLzw, ReferenceLzw, ReferenceDecodeLzw},
                            {kindLzss, ReferenceLzss, ReferenceDecodeLzss},
                            {kindHuff, ReferenceHuff, ReferenceDecodeHuff}};
    const std::vector<std::string> inputs = {
        "",
        "x",
        "aaaaaa",  // LZW's string being defined as it is used; LZSS's match over itself
        TextData(17),
        TextData(18),
        RunData(4095),
        TextData(4096),
        TextData(4097),
        RandomData(5000, 1),               // Huffman: an escape for every byte value
        std::string(20000, 'a'),           // LZW's longest strings
        RandomData(60000, 5),              // LZW: every code width, then a restart
        TextData(20000) + RunData(15000),  // Huffman halves its weights; LZSS's window wraps
    };
    for (const auto& codec : codecs) {
        for (const auto& input : inputs) {
            const Coded written[] = {codec.write(input),
                                     CodedBytes(WriteEntries("undo.aqx", codec.kind, {input}))};
            for (const Coded& coded : written) {
                ReferenceDecoded decoded = codec.decode(coded, input.size());
                EXPECT_TRUE(decoded.Whole() && decoded.bytes == input)
                    << "kind " << codec.kind << ", " << input.size() << " bytes";
                // A smaller size cuts the last string or match; a larger one meets the end code.
                std::size_t cut = input.size() / 2 + 1;
                if (cut < input.size()) {
                    decoded = codec.decode(coded, cut);
                    EXPECT_TRUE(decoded.Whole() && decoded.bytes == input.substr(0, cut))
                        << "kind " << codec.kind << ", " << input.size() << " bytes cut at " << cut;
                }
                // An empty LZW entry is byte 0 and the end code: its one code must be a byte.
                if (input.empty() && codec.kind == kindLzw)
                    continue;
                decoded = codec.decode(coded, input.size() + 1);
                EXPECT_EQ(decoded.end, ReferenceEnd::endCodeEarly) << "kind " << codec.kind;
                EXPECT_TRUE(decoded.bytes == input) << "kind " << codec.kind;
            }
        }
    }
}

// Hand-made entries that end in each way, read by both decoders: the fuzzers rely on the fast
// reader naming the fault the reference finds, with the same bytes before it.
TEST_F(CodecTest, ReferenceAndFastDecodersAgreeOnHowAnEntryEnds) {
    constexpr int a = 'a';
    std::vector<std::pair<int, int>> fullDictionary = {{a, 9}};
    for (int width = 9; width < 15; ++width)
        fullDictionary.push_back({CLzwFile::kWidenCode, width});
    // Each 'a' after the first defines a code, 259 on, past the last that 15 bits name, up to
    // the table's last slot; the last one finds no slot left. Its size counts that last byte
    // too, so a reader that takes the code calls it whole.
    for (int code = CLzwFile::kFirstCode; code <= CLzwFile::kSlotCount; ++code)
        fullDictionary.push_back({a, 15});
    const std::size_t fullSize = fullDictionary.size() - 6;  // all but the widenings

    struct Case {
        const char* what;
        PackedKind kind;
        Coded coded;
        std::size_t unpacked;
        ReferenceEnd end;
        std::string bytes;  // what the reference decodes
    };
    const Case cases[] = {
        {"lzw: the string being defined", kindLzw, PackCodes({{a, 9}, {259, 9}}), 3,
         ReferenceEnd::whole, "aaa"},
        {"lzw: the end code early", kindLzw, PackCodes({{a, 9}, {'b', 9}, {256, 9}}), 3,
         ReferenceEnd::endCodeEarly, "ab"},
        {"lzw: data ends inside a code", kindLzw, PackCodes({{a, 9}}), 2, ReferenceEnd::ranOut,
         "a"},
        {"lzw: a first code that is no byte", kindLzw, PackCodes({{300, 9}}), 1,
         ReferenceEnd::badCode, ""},
        {"lzw: a restart and then no byte", kindLzw, PackCodes({{a, 9}, {258, 9}, {259, 9}}), 2,
         ReferenceEnd::badCode, "a"},
        {"lzw: a code past the next one", kindLzw, PackCodes({{a, 9}, {260, 9}}), 3,
         ReferenceEnd::badCode, "a"},
        {"lzw: codes wider than 15 bits", kindLzw,
         PackCodes(
             {{a, 9}, {257, 9}, {257, 10}, {257, 11}, {257, 12}, {257, 13}, {257, 14}, {257, 15}}),
         2, ReferenceEnd::badCode, "a"},
        {"lzw: a definition past the table's last slot", kindLzw, PackCodes(fullDictionary),
         fullSize, ReferenceEnd::badCode, std::string(fullSize - 1, 'a')},
        {"lzss: a match over its own bytes", kindLzss, PackCodes({{0x100 | a, 9}, {0x11, 17}}), 4,
         ReferenceEnd::whole, "aaaa"},
        {"lzss: the end code early", kindLzss, PackCodes({{0x100 | a, 9}, {0, 13}}), 2,
         ReferenceEnd::endCodeEarly, "a"},
        {"lzss: data ends inside a match", kindLzss, PackCodes({{0x100 | a, 9}}), 2,
         ReferenceEnd::ranOut, "a"},
        {"lzss: a match from where no byte is yet", kindLzss,
         PackCodes({{0x100 | a, 9}, {0x20, 17}}), 3, ReferenceEnd::badCode, "a"},
        {"lzss: a first match", kindLzss, PackCodes({{0xFFF0, 17}}), 2, ReferenceEnd::badCode, ""},
        {"huff: the end code early", kindHuff, ReferenceHuff("ab"), 3, ReferenceEnd::endCodeEarly,
         "ab"},
        {"huff: data ends inside an escape", kindHuff, Coded{0xB0}, 1, ReferenceEnd::ranOut, ""},
        // After "a" the escape is 00: escaping 'a' again would give it a second leaf.
        {"huff: an escape of a byte it has", kindHuff, PackCodes({{1, 1}, {a, 8}, {0, 2}, {a, 8}}),
         2, ReferenceEnd::badCode, "a"},
    };
    const ReferenceDecoder decoders[] = {ReferenceDecodeHuff, ReferenceDecodeLzss,  // by kind
                                         ReferenceDecodeLzw};
    for (const auto& c : cases) {
        ReferenceDecoded reference = decoders[static_cast<int>(c.kind)](c.coded, c.unpacked);
        EXPECT_EQ(reference.end, c.end) << c.what;
        EXPECT_EQ(reference.bytes, c.bytes) << c.what;

        EntryDecodeResult fast;
        std::string bytes =
            DecodeEntry(WriteCoded(c.kind, c.coded, static_cast<DWORD>(c.unpacked)), 0, &fast);
        EXPECT_EQ(fast.Whole(static_cast<DWORD>(c.unpacked)), c.end == ReferenceEnd::whole)
            << c.what;
        EXPECT_EQ(fast.endCodeEarly, c.end == ReferenceEnd::endCodeEarly) << c.what;
        if (c.end == ReferenceEnd::ranOut) {
            EXPECT_TRUE(fast.ranPastData) << c.what;
        }
        if (c.end == ReferenceEnd::badCode) {
            EXPECT_TRUE(fast.malformed) << c.what;
        }
        EXPECT_EQ(bytes.substr(0, c.bytes.size()), c.bytes) << c.what;
    }
}

TEST_F(CodecTest, EveryCodecRoundTripsAcrossSizesAndData) {
    const std::vector<std::size_t> sizes = {0, 1, 2, 16, 17, 18, 4095, 4096, 4097, 70001};
    const std::function<std::string(std::size_t)> kinds[] = {
        TextData, [](std::size_t size) { return RandomData(size, 7); }, RunData};
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        for (std::size_t size : sizes) {
            for (const auto& make : kinds) {
                std::string data = make(size);
                std::string path = WriteEntries("trip.aqx", kind, {data});
                EXPECT_EQ(ReadEntry(path, 0), data) << "kind " << kind << ", " << size << " bytes";
                EXPECT_EQ(DecodeEntry(path, 0), data)
                    << "kind " << kind << ", " << size << " bytes";
            }
        }
    }
}

TEST_F(CodecTest, LargeEntriesRoundTripPieceByPiece) {
    std::string data = TextData(3'000'000) + RandomData(500'000, 3) + RunData(1'000'000);
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        std::string path = WriteEntries("large.aqx", kind, {data}, 1 << 20);
        EXPECT_TRUE(DecodeEntry(path, 0) == data) << "kind " << kind;
        EXPECT_TRUE(ReadEntry(path, 0) == data) << "kind " << kind;
    }
}

TEST_F(CodecTest, WritingInPiecesGivesTheSameBytesAsOneCall) {
    std::string data = TextData(10000) + RandomData(3000, 4);
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        Coded whole = CodedBytes(WriteEntries("whole.aqx", kind, {data}));
        for (std::size_t piece : {1, 5, 16, 17, 4096}) {
            EXPECT_EQ(CodedBytes(WriteEntries("pieces.aqx", kind, {data}, piece)), whole)
                << "kind " << kind << ", pieces of " << piece;
        }
    }
}

TEST_F(CodecTest, LzwWidensAtCode512AndRestartsAfter32767) {
    // Random bytes define a new code for almost every byte: 257 follows the code that
    // defines 511, and 258 the one that defines 32767.
    std::string data = RandomData(60000, 5);
    std::string path = WriteEntries("lzw.aqx", kindLzw, {data});
    Coded coded = CodedBytes(path);
    // Walk the codes as the reader does and note where the controls come.
    std::size_t bit = 0;
    auto next = [&](int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code = code << 1 | ((coded[bit / 8] >> (7 - bit % 8)) & 1);
        return code;
    };
    int width = 9, codes = 0, widenings = 0, restarts = 0, widthAtRestart = 0;
    for (;;) {
        int code = next(width);
        if (code == CLzwFile::kEndCode)
            break;
        if (code == CLzwFile::kWidenCode) {
            ++widenings;
            ++width;
            if (widenings == 1) {
                EXPECT_EQ(codes, 511 - 258);  // the code that defined 511 came last
            }
            continue;
        }
        if (code == CLzwFile::kRestartCode) {
            ++restarts;
            widthAtRestart = width;
            width = 9;
            continue;
        }
        ++codes;
    }
    EXPECT_GE(widenings, 6);
    EXPECT_GE(restarts, 1);
    EXPECT_EQ(widthAtRestart, 15);
    EXPECT_EQ(ReadEntry(path, 0), data);
}

TEST_F(CodecTest, HuffmanHalvesItsWeightsAndStaysInStep) {
    // The root starts at 2 and gains 1 per byte: byte 32,767 finds it at 32,768.
    for (std::size_t size : {32766, 32767, 32768, 100000}) {
        std::string data = TextData(size);
        std::string path = WriteEntries("huff.aqx", kindHuff, {data});
        EXPECT_EQ(CodedBytes(path), ReferenceHuff(data)) << size;
        EXPECT_EQ(ReadEntry(path, 0), data) << size;
    }
}

// The reader looks the first bits of each code up in a table of the top of the tree, which
// every exchange near the root must keep in step: here the most frequent bytes keep changing.
TEST_F(CodecTest, HuffmanReaderKeepsInStepWithATopThatKeepsChanging) {
    std::string data;
    std::uint32_t state = 7;
    for (int segment = 0; segment < 400; ++segment) {
        for (int i = 0; i < 600; ++i) {
            state = state * 1103515245u + 12345u;
            // Rank 0 half the time, rank 1 a quarter of it, and so on; which byte holds each
            // rank turns from one segment to the next.
            int rank = __builtin_ctz((state >> 8) | 0x100);
            data += static_cast<char>('a' + (segment * 3 + rank) % 26);
        }
    }
    std::string path = WriteEntries("top.aqx", kindHuff, {data});
    EXPECT_EQ(CodedBytes(path), ReferenceHuff(data));
    EXPECT_TRUE(ReadEntry(path, 0) == data);
    EXPECT_TRUE(DecodeEntry(path, 0) == data);
}

// The LZSS writer's stamps are numbered afresh when its clock runs out, after about 134
// million insertions: the bytes it puts out must not change there.
TEST_F(CodecTest, LzssStampsNumberedAfreshKeepTheBytes) {
    class LateClock : public CLzssFile {
      public:
        void RunClockTo(std::uint32_t left) { m_nClock = kLastStamp - left; }
    };
    const std::string data = TextData(20000) + RandomData(3000, 6) + RunData(20000);
    const Coded expected = ReferenceLzss(data);
    // With few strings in the window, with it half full, and full.
    for (std::uint32_t left : {50u, 2000u, 22000u}) {
        std::string path = Host("late.aqx");
        LateClock file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.RunClockTo(left);
        file.WritePacked(data.data(), static_cast<UINT>(data.size()));
        file.Close();
        EXPECT_EQ(CodedBytes(path), expected) << left << " stamps left";
    }
}

TEST_F(CodecTest, EntriesOfOneArchiveDecodeEachFromTheInitialState) {
    const std::vector<std::string> entries = {TextData(5000), "", RandomData(300, 9),
                                              TextData(5000), "q"};
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        std::string path = WriteEntries("multi.aqx", kind, entries);
        for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
            EXPECT_EQ(ReadEntry(path, i), entries[i]) << "kind " << kind << " entry " << i;
            EXPECT_EQ(DecodeEntry(path, i), entries[i]) << "kind " << kind << " entry " << i;
        }
    }
}

TEST_F(CodecTest, AnEmptyLzwEntryHoldsCodeZeroAndTheEndCode) {
    std::string path = WriteEntries("empty.aqx", kindLzw, {""});
    // 0 and 256 in 9 bits each: 000000000 100000000, padded.
    EXPECT_EQ(CodedBytes(path), (Coded{0x00, 0x40, 0x00}));
    EXPECT_EQ(ReadEntry(path, 0), "");
}

TEST_F(CodecTest, AReadOfCountZeroPlacesNothing) {
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        std::string path = WriteEntries("zero.aqx", kind, {"abc"});
        std::unique_ptr<CPackedFile> file(CreatePackedFile(path.c_str(), kindLzw));
        ASSERT_TRUE(file->Open(path.c_str(), CFile::modeRead));
        char buffer[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(file->Read(buffer, 0), 0u);
        EXPECT_EQ(std::string(buffer, 4), "xxxx");
    }
}

}  // namespace
}  // namespace aqx::test
