/*
 * Checks the codec that turns a file into a QX10 stream and back: eight header bytes of magic and
 * little-endian length, then bit-packed codes from an adaptive tree. The helpers build expected
 * streams bit by bit from the initial tree and the position code, so tiny inputs are pinned to
 * exact bytes while larger ones must round-trip. ConvertFile works through files in a temporary
 * folder; GetStreamStatus then tells how a decode ended, and m_bOwnTables decides whether the
 * shared working tables outlive a conversion.
 */
#include "lzhuf/lzhuf_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lzhuf/message_reporter.h"
#include "lzhuf/working_tables.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;

// The code of a symbol in the tree every stream starts with: leaves 0 to 313 paired off in
// index order, so the parent of node n is 314 + n / 2, up to the root 626; each node on
// the way adds its index's lowest bit.
std::string InitialCode(int symbol) {
    // Example: symbol 313 climbs 313, 470, 549, 588, 608, 618, 623, 625 to the root, whose low
    // bits read from the top give 11000101.
    std::string bits;
    for (int node = symbol; node != 626; node = 314 + node / 2)
        bits.insert(bits.begin(), node & 1 ? '1' : '0');
    return bits;
}

std::string Binary(unsigned value, int length) {
    std::string bits;
    // Most significant bit first, exactly length bits; higher bits of value are dropped.
    for (int bit = length - 1; bit >= 0; --bit)
        bits += (value >> bit) & 1 ? '1' : '0';
    return bits;
}

// The position code: the canonical prefix code of p / 64, then the six low bits.
std::string PositionBits(int position) {
    struct Row {
        int firstValue;
        int length;
        unsigned firstCode;
    };
    const Row rows[] = {{48, 8, 0b11110000}, {24, 7, 0b1100000}, {12, 6, 0b100100},
                        {4, 5, 0b01010},     {1, 4, 0b0010},     {0, 3, 0b000}};
    int upper = position / 64;
    // Rows run from the largest firstValue down, so the first that fits wins. Example: 4035 has
    // upper 63, row 48 gives 11110000 + 15 = 11111111, then 4035 % 64 = 3 as 000011.
    for (const Row& row : rows) {
        if (upper >= row.firstValue)
            return Binary(row.firstCode + static_cast<unsigned>(upper - row.firstValue),
                          row.length) +
                   Binary(static_cast<unsigned>(position % 64), 6);
    }
    return {};
}

// "QX10", the length least significant byte first, then the bits packed from bit 7 down,
// the last byte padded with zero bits.
std::string Stream(std::uint32_t length, const std::string& bits) {
    std::string stream = "QX10";
    // The length's lowest byte goes first: 60 gives 3C 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        stream += static_cast<char>((length >> shift) & 0xFF);
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        std::string byte = bits.substr(at, 8);
        byte.resize(8, '0');
        // stoi in base 2 turns the eight characters into the byte.
        stream += static_cast<char>(std::stoi(byte, nullptr, 2));
    }
    return stream;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Text-like data: words from a small vocabulary, so that matches of every length occur.
std::string Words(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {
        "setup ", "install ",    "the ",   "folder ",       "file\n", "a ",
        "copy ",  "[General]\n", "Title=", "C:\\WINDOWS\\", "system "};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += kWords[random() % std::size(kWords)];
    // Cut to the exact size, even in the middle of a word.
    text.resize(size);
    return text;
}

class RecordingCodec : public CLzhufCodec {
  public:
    void ReportError(int code) override { errors.push_back(code); }
    void ReportProgress(DWORD& done, DWORD& total) override { reports.emplace_back(done, total); }

    std::vector<int> errors;
    std::vector<std::pair<DWORD, DWORD>> reports;
};

class LzhufCodecTest : public TempFolderTest {
  protected:
    std::string Convert(const std::string& source, bool encode, CLzhufCodec& codec) {
        WriteFile("source", source);
        // Success is expected even for a stream with the wrong magic; only files that cannot be
        // opened fail.
        EXPECT_TRUE(codec.ConvertFile("source", "target",
                                      encode ? CodecDirection::encode : CodecDirection::decode));
        return ReadFile("target");
    }
    std::string Pack(const std::string& source) {
        CLzhufCodec codec;
        return Convert(source, true, codec);
    }
    std::string Unpack(const std::string& stream,
                       Qx10StreamStatus expected = Qx10StreamStatus::complete) {
        CLzhufCodec codec;
        std::string result = Convert(stream, false, codec);
        EXPECT_EQ(codec.GetStreamStatus(), expected);
        return result;
    }
};

TEST_F(LzhufCodecTest, AnEmptySourceIsTheEightHeaderBytes) {
    CLzhufCodec codec;
    std::string stream = Convert("", true, codec);
    EXPECT_EQ(stream, std::string("QX10\0\0\0\0", 8));
    EXPECT_EQ(codec.m_nMode, CodecMode::encoding)
        << "an empty source returns before the coding ends";
    EXPECT_EQ(Unpack(stream), "");
}

TEST_F(LzhufCodecTest, AZeroLengthDecodesToNothingWhateverFollows) {
    // The length of zero alone decides the output; the seven bytes after the header are ignored.
    EXPECT_EQ(Unpack(std::string("QX10\0\0\0\0garbage", 15)), "");
}

TEST_F(LzhufCodecTest, WithoutTheMagicTheTargetIsEmptyAndTheConversionSucceeds) {
    for (const std::string& source :
         {std::string(), std::string("Q"), std::string("QX1"), std::string("QX11\1\0\0\0abc", 11),
          std::string("qx10\1\0\0\0abc", 11), std::string("[General]\nTitle=x\n")}) {
        RecordingCodec codec;
        EXPECT_EQ(Convert(source, false, codec), "") << source;
        EXPECT_EQ(codec.GetStreamStatus(), Qx10StreamStatus::wrongMagic) << source;
        EXPECT_EQ(codec.m_nMode, CodecMode::decoding);
        EXPECT_TRUE(codec.reports.empty());
    }
}

TEST_F(LzhufCodecTest, ASourceEndingInsideTheLengthFieldDecodesToNothing) {
    // Zero or three of the four length bytes after the magic.
    for (const std::string& source : {std::string("QX10"), std::string("QX10\x05\0\0", 7)}) {
        EXPECT_EQ(Unpack(source, Qx10StreamStatus::truncatedLength), "");
    }
}

TEST_F(LzhufCodecTest, SixtySpacesAreOneMatchIntoTheInitialSpaces) {
    // The last string inserted before coding starts is the one at 3,976, 59 bytes back.
    std::string expected = Stream(60, InitialCode(313) + PositionBits(59));
    EXPECT_EQ(Pack(std::string(60, ' ')), expected);
    EXPECT_EQ(Unpack(expected), std::string(60, ' '));
}

TEST_F(LzhufCodecTest, OneByteIsItsLiteralCodePaddedWithZeroBits) {
    EXPECT_EQ(Pack("A"), Stream(1, InitialCode('A')));
    EXPECT_EQ(Unpack(Stream(1, InitialCode('A'))), "A");
}

TEST_F(LzhufCodecTest, FiveDifferentBytesAreFiveLiteralCodes) {
    std::string stream = Pack("vwxyz");
    // The first code comes from the initial tree; the others from trees updated after it.
    EXPECT_EQ(stream.substr(0, 8), std::string("QX10\5\0\0\0", 8));
    EXPECT_EQ(static_cast<unsigned char>(stream[8]),
              std::stoi(InitialCode('v').substr(0, 8), nullptr, 2));
    // Five codes of at least 8 bits need 5 bytes; the bound of 7 bytes allows up to 56 bits once
    // the tree has been updated.
    EXPECT_GE(stream.size(), 8u + 5u);  // each literal code is at least eight bits long
    EXPECT_LE(stream.size(), 8u + 7u);
    EXPECT_EQ(Unpack(stream), "vwxyz");
}

TEST_F(LzhufCodecTest, AFirstMatchDecodesToSpacesFromAnyPosition) {
    // The largest position here is 4,035, so every match reads only the initial spaces; the cases
    // also reach rows 0, 1, 24 and 48 and both ends of the six low bits.
    const std::pair<int, int> cases[] = {{3, 0},   {60, 4035}, {17, 2048},
                                         {59, 63}, {4, 64},    {33, 3000}};
    for (const auto& [length, position] : cases) {
        std::string stream = Stream(static_cast<std::uint32_t>(length),
                                    InitialCode(length + 253) + PositionBits(position));
        EXPECT_EQ(Unpack(stream), std::string(static_cast<std::size_t>(length), ' '))
            << length << " at " << position;
    }
}

TEST_F(LzhufCodecTest, AFinalMatchIsCutAtTheStatedLength) {
    // Symbol 313 asks for 60 spaces, but the header says 5, so the output stops at 5.
    EXPECT_EQ(Unpack(Stream(5, InitialCode(313) + PositionBits(0))), std::string(5, ' '));
}

TEST_F(LzhufCodecTest, AStreamThatEndsEarlyGoesOnWithZeroBits) {
    std::string source = Words(30000, 1);
    std::string stream = Pack(source);
    std::string cut = stream.substr(0, stream.size() / 2);
    std::string decoded = Unpack(cut, Qx10StreamStatus::endedEarly);
    EXPECT_EQ(decoded.size(), source.size());
    // Past the cut the decoder reads zero bits, so appending real zero bytes must give the same
    // output, still of the stated length.
    EXPECT_EQ(decoded, Unpack(cut + std::string(stream.size(), '\0')));
    EXPECT_EQ(decoded.substr(0, 1000), source.substr(0, 1000));
}

TEST_F(LzhufCodecTest, RoundTripsGiveTheSourceBack) {
    std::string farRepeat = RandomBytes(5000, 2);
    farRepeat += farRepeat + farRepeat.substr(0, 100);
    // Sizes straddle 60, the longest match, and 4,096: the largest position the code reaches is 63
    // * 64 + 63 = 4,095, and 4,156 is 4,096 + 60. The far repeat lies 5,000 bytes back, beyond any
    // position.
    const std::pair<const char*, std::string> cases[] = {
        {"one byte", "x"},
        {"two bytes", "ab"},
        {"59 bytes", Words(59, 3)},
        {"60 bytes", Words(60, 4)},
        {"61 bytes", Words(61, 5)},
        {"61 spaces", std::string(61, ' ')},
        {"4,095 bytes", Words(4095, 6)},
        {"4,096 bytes", Words(4096, 7)},
        {"4,097 bytes", Words(4097, 8)},
        {"random 4,156 bytes", RandomBytes(4156, 9)},
        {"repeats further back than 4,096", farRepeat},
        {"every byte value",
         [] {
             std::string all;
             for (int round = 0; round < 40; ++round)
                 for (int value = 0; value < 256; ++value)
                     all += static_cast<char>(value ^ round);
             return all;
         }()},
        {"a long run of zeros", std::string(200000, '\0')},
        {"text", Words(300000, 10)},
    };
    for (const auto& [name, source] : cases) {
        std::string stream = Pack(source);
        EXPECT_EQ(Unpack(stream), source) << name;
    }
}

TEST_F(LzhufCodecTest, EqualSourcesGiveEqualStreams) {
    // Ring bytes past a short source take part in the search; they start zeroed each time.
    std::string first = Pack(Words(4000, 11) + RandomBytes(3000, 12));
    // A different, longer source in between fills the ring with other bytes.
    Pack(RandomBytes(9000, 13));
    EXPECT_EQ(Pack(Words(4000, 11) + RandomBytes(3000, 12)), first);
}

TEST_F(LzhufCodecTest, ProgressIsReportedAfterTheFirstStepAndEvery10240Bytes) {
    std::string source = Words(70000, 14);
    for (bool encode : {true, false}) {
        RecordingCodec codec;
        // Both directions report against the 70,000 bytes of the plain text.
        Convert(encode ? source : Pack(source), encode, codec);
        // One report after the first step, six at 10,240 to 61,440, and a final one at 70,000; a
        // seventh mark, 71,680, lies past the end.
        ASSERT_EQ(codec.reports.size(), 8u) << (encode ? "encoding" : "decoding");
        EXPECT_LE(codec.reports[0].first, 120u);
        for (std::size_t report = 1; report <= 6; ++report) {
            DWORD mark = static_cast<DWORD>(10240 * report);
            EXPECT_GT(codec.reports[report].first, mark);
            // A report comes after the step that crosses the mark; a step covers at most 60 bytes,
            // the longest match.
            EXPECT_LE(codec.reports[report].first, mark + 60);
        }
        for (const auto& [done, total] : codec.reports)
            EXPECT_EQ(total, 70000u);
        EXPECT_EQ(codec.reports.back().first, 70000u);
        EXPECT_EQ(codec.m_nMode, CodecMode::idle);
    }
}

TEST_F(LzhufCodecTest, FailedWritesAreReportedAndTheConversionGoesOn) {
    WriteFile("source", Words(20000, 15));
    std::vector<std::string> messages;
    auto previous =
        aqx::SetLzhufMessageReporter([&](const char* message) { messages.push_back(message); });
    CLzhufCodec codec;
    // Writes to /dev/full fail, yet ConvertFile still returns true; the base codec's error report
    // reaches the reporter installed here as "Error: 1".
    EXPECT_TRUE(codec.ConvertFile("source", "/dev/full", CodecDirection::encode));
    // Restored before the ASSERT below, so a failure there cannot leave installed a reporter that
    // refers to the local messages.
    aqx::SetLzhufMessageReporter(previous);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Error: 1");
    EXPECT_EQ(codec.m_nMode, CodecMode::idle) << "the coding ran to its end";
}

TEST_F(LzhufCodecTest, FilesThatCannotBeOpenedFailWithoutTables) {
    WriteFile("source", "text");
    CLzhufCodec codec;
    EXPECT_FALSE(codec.ConvertFile("missing", "target", CodecDirection::encode));
    EXPECT_FALSE(codec.ConvertFile("source", "no-such-folder\\target", CodecDirection::encode));
    // Neither failed open left tables allocated.
    EXPECT_FALSE(aqx::lzhuf::GetWorkingTables().Exist());
    EXPECT_TRUE(codec.ConvertFile("source", "target", CodecDirection::encode));
    EXPECT_FALSE(aqx::lzhuf::GetWorkingTables().Exist())
        << "a codec that owns its tables frees them";
}

TEST_F(LzhufCodecTest, ACodecWithoutItsOwnTablesUsesTheCallersTables) {
    CLzhufCodec codec;
    // With m_bOwnTables 0 the caller allocates with AllocTables and frees with FreeTables; the
    // tables outlive each conversion in between.
    codec.m_bOwnTables = 0;
    codec.AllocTables();
    std::string source = Words(10000, 16);
    std::string stream = Convert(source, true, codec);
    EXPECT_TRUE(aqx::lzhuf::GetWorkingTables().Exist());
    EXPECT_EQ(Convert(stream, false, codec), source);
    codec.FreeTables();
    EXPECT_FALSE(aqx::lzhuf::GetWorkingTables().Exist());
}

}  // namespace
