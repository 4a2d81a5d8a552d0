// The container: magic detection, the factory, open modes, entry selection, stored files,
// the bit writer and the layout of written entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/huff_file.h"
#include "archive/lzss_file.h"
#include "archive/lzw_file.h"
#include "archive/stored_file.h"
#include "tests/archive/archive_fixture.h"

namespace aqx::test {
namespace {

// Produces the four bytes of a header size field, least significant first: Dword(3) gives 03 00 00
// 00, and Dword(11) gives 0B 00 00 00.
std::string Dword(DWORD value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

class PackedFileTest : public ArchiveTest {};

// The magic must match in all eight bytes. A NUL where the space belongs, lower case, seven bytes,
// an empty file and a missing file all give kindNone. Anything after the eighth byte is ignored,
// as with "QXFFLZSS and more".
TEST_F(PackedFileTest, KindComesFromAllEightMagicBytes) {
    struct Case {
        std::string contents;
        PackedKind kind;
    };
    const Case cases[] = {
        {"QXFFHUFF", kindHuff}, {"QXFFLZSS and more", kindLzss},
        {"QXFFLZW ", kindLzw},  {std::string("QXFFLZW\0", 8), kindNone},
        {"qxfflzss", kindNone}, {"QXFFLZS", kindNone},  // 7 bytes
        {"", kindNone},
    };
    for (const auto& c : cases) {
        std::string path = WriteFile("kind.bin", c.contents);
        EXPECT_EQ(DetectPackedKind(path.c_str()), c.kind) << c.contents;
    }
    EXPECT_EQ(DetectPackedKind(Host("missing.aqx").c_str()), kindNone);
}

// The magic in an existing file outranks the requested kind: a HUFF file gives CHuffFile even
// though kindLzw is asked for. A missing file falls back to CStoredFile. An empty path yields the
// requested kind's class, and a null path with the out-of-range kind 7 yields CStoredFile.
TEST_F(PackedFileTest, TheFactoryPicksTheClassByMagicOrByDefault) {
    WriteFile("a.aqx", "QXFFHUFF");
    std::unique_ptr<CPackedFile> byMagic(CreatePackedFile(Host("a.aqx").c_str(), kindLzw));
    EXPECT_NE(dynamic_cast<CHuffFile*>(byMagic.get()), nullptr);
    std::unique_ptr<CPackedFile> missing(CreatePackedFile(Host("none.aqx").c_str(), kindLzw));
    EXPECT_NE(dynamic_cast<CStoredFile*>(missing.get()), nullptr);
    std::unique_ptr<CPackedFile> empty(CreatePackedFile("", kindLzss));
    EXPECT_NE(dynamic_cast<CLzssFile*>(empty.get()), nullptr);
    std::unique_ptr<CPackedFile> null(CreatePackedFile(nullptr, static_cast<PackedKind>(7)));
    EXPECT_NE(dynamic_cast<CStoredFile*>(null.get()), nullptr);
}

// Read-write and create-only modes are refused. Opening an LZW archive for writing through
// CHuffFile also fails. The size of 21 is the 16-byte header plus the 5 coded bytes of "abc", so
// nothing was appended.
TEST_F(PackedFileTest, OpenRefusesOtherModesAndAppendingWithTheWrongCodec) {
    std::string path = WriteEntries("lzw.aqx", kindLzw, {"abc"});
    CLzwFile lzw;
    EXPECT_FALSE(lzw.Open(path.c_str(), CFile::modeReadWrite));
    EXPECT_FALSE(lzw.Open(path.c_str(), CFile::modeCreate));
    CHuffFile huff;
    EXPECT_FALSE(huff.Open(path.c_str(), CFile::modeWrite));
    EXPECT_EQ(FileBytes(path).size(), 21u);  // untouched
}

// The first entry's layout is 8 magic bytes, unpacked size 3, packed size 5 and then 5 coded
// bytes, so the second header starts at 8+8+5=21. Its packed size begins at 25, and only that
// field's low byte is read, which is enough for 11 input bytes. Its data starts at 29.
TEST_F(PackedFileTest, CreateThenAppendLeavesFinalSizesInPlace) {
    std::string path = WriteEntries("two.aqx", kindLzss, {"abc", "hello hello"});
    std::string bytes = FileBytes(path);
    ASSERT_EQ(bytes.substr(0, 8), "QXFFLZSS");
    EXPECT_EQ(bytes.substr(8, 8), Dword(3) + Dword(5));
    // The second header sits where the file ended after the first entry.
    EXPECT_EQ(bytes.substr(21, 4), Dword(11));
    DWORD packed = static_cast<BYTE>(bytes[25]);
    EXPECT_EQ(bytes.size(), 29u + packed);
}

TEST_F(PackedFileTest, SelectEntryWalksHeadersAndKeepsSizesWhenItFails) {
    // Entry 0 is empty (both sizes 0); entry 1 follows directly.
    std::string path = WriteEntries("walk.aqx", kindHuff, {"", "xyz"});
    std::string bytes = FileBytes(path);
    // Zeroing both sizes and dropping byte 16 leaves entry 0 with no coded bytes, so entry 1's
    // header begins right at offset 16.
    std::string patched = bytes.substr(0, 8) + Dword(0) + Dword(0) + bytes.substr(16 + 1);
    WriteFile("walk.aqx", patched);
    CHuffFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    ASSERT_TRUE(file.SelectEntry(1, 0));
    EXPECT_EQ(file.m_nUnpackedSize, 3u);
    std::string data(3, '\0');
    EXPECT_EQ(file.Read(data.data(), 3), 3u);
    EXPECT_EQ(data, "xyz");

    // A failed selection, whether past the last entry or negative, must leave both the file
    // position and m_nUnpackedSize as they were.
    std::int64_t before = static_cast<std::int64_t>(file.GetPosition());
    EXPECT_FALSE(file.SelectEntry(50, 0));
    EXPECT_EQ(static_cast<std::int64_t>(file.GetPosition()), before);
    EXPECT_EQ(file.m_nUnpackedSize, 3u);
    EXPECT_FALSE(file.SelectEntry(-1, 0));
    EXPECT_TRUE(file.SelectEntry(0, 0));  // backwards works too
    EXPECT_EQ(file.m_nUnpackedSize, 0u);
}

TEST_F(PackedFileTest, SelectEntrySetsTheArchiveBase) {
    // The same archive behind 5 bytes of something else.
    std::string path = WriteEntries("base.aqx", kindLzw, {"first", "second"});
    WriteFile("based.bin", "12345" + FileBytes(path));
    CLzwFile file;
    ASSERT_TRUE(file.Open(Host("based.bin").c_str(), CFile::modeRead));
    // The second argument is the archive's offset inside the host file; here it is 5 for the
    // "12345" prefix, and it ends up in g_archiveBase.
    ASSERT_TRUE(file.SelectEntry(1, 5));
    EXPECT_EQ(g_archiveBase, 5u);
    std::string data(file.m_nUnpackedSize, '\0');
    data.resize(file.Read(data.data(), file.m_nUnpackedSize));
    EXPECT_EQ(data, "second");
    // g_archiveBase is global, so it is put back to 0 so that later tests see archives at offset
    // 0.
    g_archiveBase = 0;
}

TEST_F(PackedFileTest, AFileWithoutMagicIsReadAsItStands) {
    std::string path = WriteFile("plain.txt", "seven!!");
    std::unique_ptr<CPackedFile> file(CreatePackedFile(path.c_str(), kindLzw));
    ASSERT_TRUE(file->Open(path.c_str(), CFile::modeRead));
    // With no magic, the whole file is one unpacked entry, and its size is the file length of 7.
    EXPECT_EQ(file->m_nKind, kindNone);
    EXPECT_EQ(file->m_nUnpackedSize, 7u);
    std::string data(7, '\0');
    EXPECT_EQ(file->Read(data.data(), 7), 7u);
    EXPECT_EQ(data, "seven!!");
}

TEST_F(PackedFileTest, EntriesOfAnUnknownMagicPassUnchanged) {
    // An unknown magic still has its headers walked. Entry 1's header sits at 8+8+3=19, and its
    // bytes come out as stored, since the packed and unpacked sizes are equal.
    std::string path = WriteFile(
        "stored.aqx", "NOTMAGIC" + Dword(3) + Dword(3) + "abc" + Dword(2) + Dword(2) + "de");
    std::unique_ptr<CPackedFile> file(CreatePackedFile(path.c_str(), kindLzw));
    ASSERT_TRUE(file->Open(path.c_str(), CFile::modeRead));
    ASSERT_TRUE(file->SelectEntry(1, 0));
    std::string data(2, '\0');
    EXPECT_EQ(file->Read(data.data(), 2), 2u);
    EXPECT_EQ(data, "de");
}

// Exposes the bit writer.
class BitWriterProbe : public CStoredFile {
  public:
    using CPackedFile::FlushBits;
    using CPackedFile::PutBit;
    using CPackedFile::PutBits;
};

TEST_F(PackedFileTest, BitsArePackedMostSignificantFirst) {
    BitWriterProbe file;
    ASSERT_TRUE(file.Open(Host("bits.bin").c_str(), CFile::modeCreate | CFile::modeWrite));
    for (int bit : {1, 0, 1, 0, 0, 0, 0, 0})
        file.PutBit(bit);
    // The eight single bits give 10100000, which is 0xA0. PutBits adds 101, and FlushBits pads it
    // with five zeros to 10100000, a second 0xA0.
    file.PutBits(0x5, 3);  // 101, then padded with zeros
    file.FlushBits();
    file.Close();
    EXPECT_EQ(FileBytes(Host("bits.bin")), "\xA0\xA0");
}

TEST_F(PackedFileTest, ConfinedDecodingStopsAtTheEntrysOwnBytes) {
    // Entry 0 is cut short by lowering its packed size; entry 1's bytes follow it.
    std::string path = WriteEntries("cut.aqx", kindLzss, {TextData(3000), TextData(3000)});
    std::string bytes = FileBytes(path);
    // The packed size is taken from its two low bytes at 12 and 13. The cut file keeps half that
    // count of coded bytes and writes the halved size into the header.
    DWORD packed = static_cast<BYTE>(bytes[12]) | static_cast<BYTE>(bytes[13]) << 8;
    std::string cut = bytes.substr(0, 12) + Dword(packed / 2) + bytes.substr(16, packed / 2);
    WriteFile("cut.aqx", cut);
    EntryDecodeResult result;
    // Decoding that is held to the entry's own bytes runs out before it reaches 3000 bytes. It
    // reports ranPastData, and the text it produced before stopping is still correct.
    std::string data = DecodeEntry(path, 0, &result);
    EXPECT_TRUE(result.ranPastData);
    EXPECT_FALSE(result.Whole(3000));
    EXPECT_EQ(data.substr(0, 100), TextData(100));
    // Read keeps its interface: it reads on into whatever follows (here, the end of file).
    EXPECT_EQ(ReadEntry(path, 0).size(), 3000u);
}

TEST_F(PackedFileTest, AHugeClaimedSizeAllocatesNothingAndEndsQuickly) {
    // The header claims 0xFFFFFFFF unpacked bytes but holds only LZW's four bytes for "abc". For
    // each kind the magic is swapped over the same bytes.
    std::string path =
        WriteFile("claim.aqx", "QXFFLZW " + Dword(0xFFFFFFFF) + Dword(4) + "\x30\x98\x8C\x70");
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        std::string bytes = FileBytes(path);
        bytes.replace(0, 8, PackedMagic(kind));
        WriteFile("claim.aqx", bytes);
        std::unique_ptr<CPackedFile> file(CreatePackedFile(path.c_str(), kindLzw));
        ASSERT_TRUE(file->Open(path.c_str(), CFile::modeRead));
        std::uint64_t received = 0;
        EntryDecodeResult result = file->DecodeSelected([&](const BYTE*, UINT count) {
            received += count;
            return true;
        });
        EXPECT_FALSE(result.Whole(file->m_nUnpackedSize)) << kind;
        // The callback only counts bytes. Decoding must end after at most two pieces of output
        // rather than run toward the claimed size.
        EXPECT_LE(received, 2 * CPackedFile::kPieceSize) << kind;
    }
}

}  // namespace
}  // namespace aqx::test
