// The builder, the checking reader and extraction: the name table's layout, every kind of
// damage the reader must catch, refused names, and files that are never half replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "archive/archive_extract.h"
#include "archive/archive_reader.h"
#include "archive/entry_name.h"
#include "tests/archive/archive_fixture.h"

namespace aqx::test {
namespace {

// Lays value out as four little-endian bytes, the order these tests expect for sizes, counts and
// offsets; 0x01020304 gives 04 03 02 01.
std::string Dword(DWORD value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// One entry as ReadAll saw it: problem is what the reader reported while listing, and damage is
// what Decode returned, empty when the entry decoded whole.
struct Listed {
    std::string name;
    DWORD unpacked;
    std::string problem;
    std::string decoded;
    std::string damage;
};

class ArchiveReaderTest : public ArchiveTest {
  protected:
    // Entries written through the file classes, then a name table, as a builder of
    // another make could write it (names unchecked).
    std::string RawArchive(const std::string& name, PackedKind kind,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<std::string> data;
        for (const auto& entry : entries)
            data.push_back(entry.second);
        std::string path = WriteEntries(name, kind, data);
        std::string bytes = FileBytes(path);
        // The appended table is the name count, then each name as a length dword and its bytes;
        // the final dword is the table's offset, which is the size of the file before the table.
        // WriteFile then replaces the archive at the same path.
        std::string table = Dword(static_cast<DWORD>(entries.size()));
        for (const auto& entry : entries)
            table += Dword(static_cast<DWORD>(entry.first.size())) + entry.first;
        WriteFile(name, bytes + table + Dword(static_cast<DWORD>(bytes.size())));
        return path;
    }

    std::string Build(const std::string& name, PackedKind kind,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
        // Begin, one AddData per entry, then Finish; any failure is reported with the builder's
        // error text, but the path is returned anyway.
        ArchiveBuilder builder(kind);
        std::string error;
        EXPECT_TRUE(builder.Begin(Host(name), error)) << error;
        for (const auto& [entryName, data] : entries) {
            EXPECT_TRUE(builder.AddData(entryName, data.data(), data.size(), error)) << error;
        }
        EXPECT_TRUE(builder.Finish(error)) << error;
        return Host(name);
    }

    std::vector<Listed> ReadAll(const std::string& path, std::string* openError = nullptr) {
        ArchiveReader reader;
        std::string error;
        std::vector<Listed> listed;
        // An unopenable file yields no entries and puts its error in openError, which is how tests
        // tell it apart from an empty archive.
        if (!reader.Open(path, error)) {
            if (openError)
                *openError = error;
            return listed;
        }
        ArchiveEntry entry;
        while (reader.Next(entry)) {
            Listed item{entry.name, entry.unpackedSize, entry.problem, "", ""};
            // Every listed entry is decoded, even one with a problem, so the entries after a
            // damaged one are still read.
            item.damage = reader.Decode(entry, [&](const BYTE* data, UINT count) {
                item.decoded.append(reinterpret_cast<const char*>(data), count);
                return true;
            });
            listed.push_back(item);
        }
        return listed;
    }
};

TEST_F(ArchiveReaderTest, BuiltArchivesReadBackEntryByEntry) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Readme.txt", TextData(1000)},
        {"Empty.dat", ""},
        {"Help\\Topics\\Index.txt", RandomData(5000, 3)}};
    // Each kind rebuilds the same file; the empty entry and the nested name cover zero-length data
    // and backslash paths.
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        std::string path = Build("built.aqx", kind, entries);
        auto listed = ReadAll(path);
        ASSERT_EQ(listed.size(), entries.size()) << kind;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(listed[i].name, entries[i].first);
            EXPECT_EQ(listed[i].decoded, entries[i].second);
            EXPECT_EQ(listed[i].damage, "");
        }
    }
}

TEST_F(ArchiveReaderTest, TheNameTableFollowsTheLastEntryAndTEndsTheFile) {
    std::string path = Build("table.aqx", kindLzw, {{"a", "x"}, {"dir\\bc", "yz"}});
    std::string bytes = FileBytes(path);
    // Count 2, then length 1 with "a" and length 6 with "dir\bc", 19 bytes; it sits just before
    // the final dword, which holds the table's own offset.
    std::string table = Dword(2) + Dword(1) + "a" + Dword(6) + "dir\\bc";
    std::size_t tableOffset = bytes.size() - 4 - table.size();
    EXPECT_EQ(bytes.substr(tableOffset, table.size()), table);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), Dword(static_cast<DWORD>(tableOffset)));

    std::string empty = FileBytes(Build("empty.aqx", kindHuff, {}));
    // With no entries the file is the magic, a zero count at offset 8, and 8 as the final dword:
    // 16 bytes.
    EXPECT_EQ(empty, "QXFFHUFF" + Dword(0) + Dword(8));
    EXPECT_TRUE(ReadAll(Host("empty.aqx")).empty());
}

TEST_F(ArchiveReaderTest, AFailedBuildLeavesTheOldArchive) {
    WriteFile("keep.aqx", "old contents");
    ArchiveBuilder builder(kindLzss);
    std::string error;
    ASSERT_TRUE(builder.Begin(Host("keep.aqx"), error));
    // One addition fails on a missing source file, the other on a name that climbs above the
    // archive root.
    EXPECT_FALSE(builder.AddFile("x", Host("missing.txt"), error));
    EXPECT_FALSE(builder.AddData("..\\up", "a", 1, error));
    EXPECT_NE(error.find("climbs out"), std::string::npos);
    builder.Abandon();
    EXPECT_EQ(ReadFile("keep.aqx"), "old contents");
    // Exactly two items in the root show that Abandon left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root), {}),
              2);  // keep.aqx, drive_c
}

TEST_F(ArchiveReaderTest, DamagedFramesFailToOpen) {
    std::string good =
        FileBytes(Build("good.aqx", kindLzss, {{"one", TextData(500)}, {"two", TextData(700)}}));
    // The table for "one" and "two" is 18 bytes: a count and two length-plus-name pairs;
    // tableOffset locates the count dword.
    DWORD tableOffset = static_cast<DWORD>(good.size() - 4 - (4 + 4 + 3 + 4 + 3));
    struct Case {
        std::string what;
        std::string bytes;
        std::string message;
    };
    // Cases rewrite the final dword T, the count N, the first name's length at tableOffset+4, or
    // the second name's length at tableOffset+11, where 200 runs past the 7 bytes left. A 12-byte
    // file is shorter than even an empty archive's 16 bytes.
    const Case cases[] = {
        {"cut in half", good.substr(0, good.size() / 2), "outside the file"},
        {"too short", good.substr(0, 12), "too short"},
        {"T past the end", good.substr(0, good.size() - 4) + Dword(0xFFFFFFF0), "outside the file"},
        {"T inside the magic", good.substr(0, good.size() - 4) + Dword(3), "outside the file"},
        {"N too large",
         good.substr(0, tableOffset) + Dword(0x7FFFFFFF) + good.substr(tableOffset + 4),
         "more than"},
        {"name longer than 255",
         good.substr(0, tableOffset + 4) + Dword(300) + good.substr(tableOffset + 8),
         "at most 255"},
        {"negative name length",
         good.substr(0, tableOffset + 4) + Dword(0xFFFFFFFF) + good.substr(tableOffset + 8),
         "at most 255"},
        {"name past the end",
         good.substr(0, tableOffset + 11) + Dword(200) + good.substr(tableOffset + 15),
         "runs past the end"},
        {"not an archive", std::string(100, 'x'), "no archive magic"},
    };
    for (const auto& c : cases) {
        WriteFile("bad.aqx", c.bytes);
        std::string error;
        // Each case must fail at Open, so nothing is listed and the error is there to match.
        EXPECT_TRUE(ReadAll(Host("bad.aqx"), &error).empty()) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ArchiveReaderTest, DamagedEntriesAreNamedAndTheRestStillRead) {
    std::string text = TextData(2000);
    std::string path =
        RawArchive("entries.aqx", kindLzw, {{"first", text}, {"second", "abc"}, {"third", text}});
    std::string bytes = FileBytes(path);
    // Only the low two bytes of the first packed size are read, enough for 2000 bytes of text; the
    // second entry's header follows the first's 16 header bytes and its coded bytes.
    DWORD firstPacked = static_cast<BYTE>(bytes[12]) | static_cast<BYTE>(bytes[13]) << 8;
    std::size_t second = 16 + firstPacked;
    struct Case {
        std::string what;
        std::size_t offset;
        std::string replacement;
        std::vector<std::string> expected;  // per entry: "" whole, else a part of the message
    };
    // Cases overwrite the second entry's unpacked size ("abc", in 5 packed bytes), its packed size
    // at second+4, which also loses where the third entry starts, or the first entry's first three
    // coded bytes at offset 16.
    const Case cases[] = {
        {"claims more than it codes",
         second,
         Dword(4),
         {"", "end code comes after only 3 of 4", ""}},
        {"claims more than the codec can give",
         second,
         Dword(1000),
         {"", "from only 5 packed bytes", ""}},
        {"packed size past the table",
         second + 4,
         Dword(1 << 20),
         {"", "runs past the end", "cannot be found"}},
        {"code beyond the dictionary", 16, std::string("\x30\xFF\xFF", 3), {"corrupt", "", ""}},
    };
    for (const auto& c : cases) {
        std::string damaged = bytes;
        // Each case starts from the undamaged bytes, and the replacement is the same length as
        // what it covers, so all other offsets keep their place.
        damaged.replace(c.offset, c.replacement.size(), c.replacement);
        WriteFile("entries.aqx", damaged);
        auto listed = ReadAll(path);
        ASSERT_EQ(listed.size(), 3u) << c.what;
        for (std::size_t i = 0; i < 3; ++i) {
            std::string found = listed[i].damage;
            if (c.expected[i].empty()) {
                EXPECT_EQ(found, "") << c.what << ", entry " << i;
            } else {
                EXPECT_NE(found.find(c.expected[i]), std::string::npos)
                    << c.what << ", entry " << i << ": " << found;
            }
        }
    }
}

TEST_F(ArchiveReaderTest, TruncatedCodedDataIsDetected) {
    std::string text = TextData(2000);
    for (PackedKind kind : {kindLzw, kindLzss, kindHuff}) {
        std::string path = WriteEntries("cut.aqx", kind, {text});
        std::string bytes = FileBytes(path);
        DWORD packed = static_cast<BYTE>(bytes[12]) | static_cast<BYTE>(bytes[13]) << 8;
        // Writing keep as the packed size after the magic and the unpacked size keeps the frame
        // consistent, so only decoding can notice that the coded data stops early.
        DWORD keep = packed / 2;
        std::string cut = bytes.substr(0, 12) + Dword(keep) + bytes.substr(16, keep);
        WriteFile("cut.aqx",
                  cut + Dword(1) + Dword(3) + "cut" + Dword(static_cast<DWORD>(cut.size())));
        auto listed = ReadAll(path);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_NE(listed[0].damage.find("ends too early"), std::string::npos)
            << kind << ": " << listed[0].damage;
    }
}

TEST_F(ArchiveReaderTest, ASmallFileClaimingFourGigabytesFailsAtOnce) {
    // Magic, unpacked 0xFFFFFFFF, packed 4, four coded bytes, then one name "a" and the table
    // offset 8 + 4 + 4 + 4 = 20.
    std::string path = WriteFile("claim.aqx", "QXFFLZSS" + Dword(0xFFFFFFFF) + Dword(4) + "abcd" +
                                                  Dword(1) + Dword(1) + "a" + Dword(20));
    auto listed = ReadAll(path);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].problem, "it claims 4294967295 bytes from only 4 packed bytes");
    EXPECT_EQ(listed[0].decoded, "");
}

TEST_F(ArchiveReaderTest, NamesAndEntriesMustMatchInNumber) {
    std::string path = WriteEntries("count.aqx", kindHuff, {"a", "b"});
    std::string bytes = FileBytes(path);
    // Three names for two entries: the second entry still reads, and the third name carries a
    // damage message in place of data.
    WriteFile("count.aqx", bytes + Dword(3) + Dword(1) + "a" + Dword(1) + "b" + Dword(1) + "c" +
                               Dword(static_cast<DWORD>(bytes.size())));
    auto listed = ReadAll(path);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].damage, "");
    EXPECT_NE(listed[2].damage.find("no entry"), std::string::npos);

    // Fewer names than entries does not stop Open; the mismatch is reported through Problem().
    WriteFile("count.aqx",
              bytes + Dword(1) + Dword(1) + "a" + Dword(static_cast<DWORD>(bytes.size())));
    ArchiveReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error));
    EXPECT_NE(reader.Problem().find("holds 2 entries but names only 1"), std::string::npos);
}

TEST_F(ArchiveReaderTest, UnsafeNamesAreRecognised) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Dots that do not form a bare ".." component, as in a..b\..., must pass; sub\.. must be
    // refused even though it lands on the top folder rather than above it. The four-argument
    // string keeps the embedded NUL.
    const Case cases[] = {
        {"Readme.txt", true},
        {"Help\\Topics\\Index.txt", true},
        {"a..b\\...", true},
        {"..\\evil.txt", false},
        {"a\\..\\..\\evil", false},
        {"a/../evil", false},
        {"\\Windows\\evil", false},
        {"/etc/evil", false},
        {"C:\\evil", false},
        {"C:evil", false},
        {"", false},
        {std::string("..\0x", 4), false},
        {"sub\\..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnsafeNameReason(c.name).empty(), c.safe) << c.name;
}

class Recorder : public ExtractObserver {
  public:
    // A successful entry is recorded as its name followed by ": " and nothing more.
    void OnEntryDone(const ArchiveEntry& entry, const std::string& failure) override {
        outcomes.push_back(entry.name + ": " + failure);
    }
    std::vector<std::string> outcomes;
};

TEST_F(ArchiveReaderTest, ExtractionWritesSafeWholeEntriesOnly) {
    std::string text = TextData(3000);
    std::string path = RawArchive("mixed.aqx", kindLzss,
                                  {{"Help\\Topics\\Index.txt", text},
                                   {"..\\escape.txt", "out"},
                                   {"C:\\drive.txt", "out"},
                                   {"kept.txt", text},
                                   {"new.txt", "fresh"}});
    // Damage "kept.txt": its unpacked size claims one byte more than it codes.
    std::string bytes = FileBytes(path);
    // After the 8-byte magic each entry is an unpacked size, a packed size at +4 and its coded
    // bytes, so three steps of 8 + packed land on the unpacked size of kept.txt.
    std::size_t at = 8;
    for (int i = 0; i < 3; ++i) {
        DWORD packed = static_cast<BYTE>(bytes[at + 4]) | static_cast<BYTE>(bytes[at + 5]) << 8;
        at += 8 + packed;
    }
    // 3001 claims one byte more than the 3000 bytes coded.
    bytes.replace(at, 4, Dword(3001));
    WriteFile("mixed.aqx", bytes);
    // Existing files show that the damaged entry leaves the old file while a whole entry replaces
    // it.
    WriteFile("target/kept.txt", "the old file");
    WriteFile("target/new.txt", "older");

    ArchiveReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    Recorder recorder;
    ExtractSummary summary = ExtractArchive(reader, path, Host("target"), recorder);
    // Index.txt and new.txt are written; the two refused names and the damaged kept.txt count as
    // failed.
    EXPECT_EQ(summary.written, 2);
    EXPECT_EQ(summary.failed, 3);
    ASSERT_EQ(recorder.outcomes.size(), 5u);
    EXPECT_EQ(recorder.outcomes[0], "Help\\Topics\\Index.txt: ");
    EXPECT_NE(recorder.outcomes[1].find("refused: the name climbs out"), std::string::npos);
    EXPECT_NE(recorder.outcomes[2].find("refused: the name carries a drive"), std::string::npos);
    EXPECT_NE(recorder.outcomes[3].find("damaged: its end code comes after only 3000 of 3001"),
              std::string::npos);
    EXPECT_EQ(ReadFile("target/Help/Topics/Index.txt"), text);
    EXPECT_EQ(ReadFile("target/kept.txt"), "the old file");
    EXPECT_EQ(ReadFile("target/new.txt"), "fresh");
    // The refused names must not appear in the root above target.
    EXPECT_FALSE(std::filesystem::exists(Host("escape.txt")));
    EXPECT_FALSE(std::filesystem::exists(Host("drive.txt")));
    // Nothing else in the target: no temporary files left behind.
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(Host("target"))) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Help", "kept.txt", "new.txt"}));
}

}  // namespace
}  // namespace aqx::test
