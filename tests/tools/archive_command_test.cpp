// aqx create, list, test and extract through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::TempFolderTest;
using aqx::test::ToolPath;
namespace fs = std::filesystem;

// Little-endian 32-bit field, as the archive stores sizes and counts: 0x01020304 becomes the bytes
// 04 03 02 01.
std::string Dword(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The folder is the current folder, so the relative paths passed to aqx resolve inside it.
class ArchiveCommandTest : public TempFolderTest {
  protected:
    ProcessResult Aqx(const std::vector<std::string>& args) {
        return RunProcess(ToolPath("aqx"), args);
    }

    // Gives four files under three top-level names: short text, a long single-letter run ending in
    // text, an empty file, and a non-repeating binary, so every codec meets several kinds of
    // input.
    void MakeTree() {
        WriteFile("src/Readme.txt", "Read me first.\n");
        WriteFile("src/Help/Topics/Index.txt", std::string(20000, 'i') + "index");
        WriteFile("src/Help/empty.dat", "");
        std::string binary;
        for (int i = 0; i < 50000; ++i)
            binary += static_cast<char>((i * 7919) >> 3);
        WriteFile("src/bin/tool.bin", binary);
    }

    // An archive written by hand: stored entries behind an LZSS magic are not decodable,
    // so these use LZSS literals only (1 + byte, 9 bits each) through a tiny coder.
    std::string HandMadeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        // The 8-byte magic comes first; SetUnpackedSize relies on entries starting at offset 8.
        std::string bytes = "QXFFLZSS";
        for (const auto& [name, data] : entries) {
            std::string coded;
            std::uint64_t rack = 0;
            int bits = 0;
            // Shifts n bits into the low end of rack and emits each complete byte from the top,
            // most significant bit first.
            auto put = [&](std::uint32_t code, int n) {
                rack = rack << n | code;
                bits += n;
                while (bits >= 8) {
                    coded += static_cast<char>(rack >> (bits - 8));
                    bits -= 8;
                }
            };
            for (char ch : data)
                put(0x100u | static_cast<std::uint8_t>(ch), 9);
            // Thirteen zero bits close the entry and act as its end code; "x" therefore codes to 9
            // + 13 = 22 bits, padded to 3 bytes, and "short" to 58 bits, padded to 8 bytes.
            put(0, 13);
            // Zero-pads the final partial byte on the right so the remaining bits stay in order.
            if (bits)
                coded += static_cast<char>(rack << (8 - bits));
            // Entry layout: unpacked size, packed size, then the coded bytes.
            bytes += Dword(static_cast<std::uint32_t>(data.size())) +
                     Dword(static_cast<std::uint32_t>(coded.size())) + coded;
        }
        // The name table follows all entries: a count, then each name with its length. The last
        // dword is the table's offset, which is the size of everything before it.
        std::string table = Dword(static_cast<std::uint32_t>(entries.size()));
        for (const auto& entry : entries)
            table += Dword(static_cast<std::uint32_t>(entry.first.size())) + entry.first;
        return bytes + table + Dword(static_cast<std::uint32_t>(bytes.size()));
    }

    // Sets entry index's unpacked size in an archive made by HandMadeArchive.
    static void SetUnpackedSize(std::string& archive, int index, std::uint32_t size) {
        // Walks the entries from offset 8, reading each packed size little-endian at offset +4 and
        // skipping its 8-byte header plus that many bytes.
        std::size_t at = 8;
        for (int k = 0; k < index; ++k) {
            std::uint32_t packed = 0;
            for (int i = 3; i >= 0; --i)
                packed = packed << 8 | static_cast<std::uint8_t>(archive[at + 4 + i]);
            at += 8 + packed;
        }
        // Overwrites only the unpacked size, so the coded data ends before the claimed length.
        archive.replace(at, 4, Dword(size));
    }
};

TEST_F(ArchiveCommandTest, EveryCodecRoundTripsAFolderTree) {
    MakeTree();
    for (std::string codec : {"lzw", "lzss", "huff"}) {
        std::string archive = codec + ".aqx";
        auto created =
            Aqx({"create", "-m", codec, "-C", "src", archive, "Readme.txt", "Help", "bin"});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        auto tested = Aqx({"test", archive});
        EXPECT_EQ(tested.exitCode, 0) << tested.err;
        // Only files are counted: Readme.txt, Index.txt, empty.dat and tool.bin make 4; the Help,
        // Topics and bin folders add none.
        EXPECT_EQ(tested.out, archive + ": all 4 entries are whole\n");
        auto extracted = Aqx({"extract", archive, "-C", "out-" + codec});
        ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
        for (std::string file :
             {"Readme.txt", "Help/Topics/Index.txt", "Help/empty.dat", "bin/tool.bin"}) {
            EXPECT_EQ(ReadFile("out-" + codec + "/" + file), ReadFile("src/" + file))
                << codec << " " << file;
        }
    }
}

TEST_F(ArchiveCommandTest, ListShowsSizesNamesInByteOrderCodecAndTotals) {
    WriteFile("b.txt", "bbbb");
    WriteFile("A/z.txt", "zz");
    WriteFile("a.txt", "");
    auto created = Aqx({"create", "-m", "huff", "x.aqx", "b.txt", "A", "a.txt"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    auto listed = Aqx({"list", "x.aqx"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // Names are stored with backslashes and sorted by byte: "A\z.txt" comes before "a.txt" because
    // 'A' is 0x41. The totals are 2+0+4 = 6 unpacked and 2+1+2 = 5 packed; the empty file still
    // takes one packed byte under huff.
    EXPECT_EQ(listed.out,
              "    unpacked       packed  name\n"
              "           2            2  A\\z.txt\n"
              "           0            1  a.txt\n"
              "           4            2  b.txt\n"
              "           6            5  3 entries, codec huff\n");
}

TEST_F(ArchiveCommandTest, CreateNeverAddsTheArchiveToItself) {
    WriteFile("dist/a.txt", "a");
    ASSERT_EQ(Aqx({"create", "-C", "dist", "dist/pack.aqx", "."}).exitCode, 0);
    // Again, now that the archive lies in the folder being added: it is left out.
    auto again = Aqx({"create", "-C", "dist", "dist/pack.aqx", "."});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Aqx({"list", "dist/pack.aqx"}).out.find("pack.aqx"), std::string::npos);
    // Naming the archive outright is an error rather than a silent skip.
    auto named = Aqx({"create", "-C", "dist", "dist/pack.aqx", "pack.aqx"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_NE(named.err.find("will not add the archive to itself"), std::string::npos) << named.err;
}

TEST_F(ArchiveCommandTest, BadInvocationsFailWithOneClearLine) {
    WriteFile("in/a.txt", "a");
    WriteFile("notes.txt", "not an archive at all, just some text");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // Exit code 2 marks a usage error and 1 a failure while running.
    const Case cases[] = {
        {{"create", "x.aqx"}, 2, "usage: aqx create"},
        {{"create", "-m", "zip", "x.aqx", "in"}, 2, "unknown codec 'zip'"},
        {{"create", "-q", "x.aqx", "in"}, 2, "unknown option '-q'"},
        {{"create", "x.aqx", "missing"}, 1, "aqx create: 'missing' does not exist"},
        {{"create", "-C", "in", "x.aqx", "../notes.txt"}, 1, "is not inside the folder"},
        {{"create", "-C", "nowhere", "x.aqx", "a"}, 1, "'nowhere' is not a folder"},
        {{"list"}, 2, "usage: aqx list ARCHIVE"},
        {{"list", "missing.aqx"}, 1, "aqx list: missing.aqx: cannot open it"},
        {{"test", "notes.txt"}, 1, "aqx test: notes.txt: it has no archive magic"},
        {{"extract", "notes.txt", "-C", "out"}, 1, "aqx extract: notes.txt:"},
        {{"extract"}, 2, "usage: aqx extract ARCHIVE [-C DIR]"},
    };
    for (const auto& c : cases) {
        auto result = Aqx(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Every error is one line, except the two exit-2 cases whose message is not a usage line
        // (unknown codec, unknown option), which print two lines.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'),
                  c.exitCode == 2 && c.message.find("usage") == std::string::npos ? 2 : 1)
            << result.err;
    }
    // No case leaves an archive behind, including the ones that fail partway through creating it.
    EXPECT_FALSE(fs::exists(Host("x.aqx")));
}

TEST_F(ArchiveCommandTest, TestNamesEveryDamagedEntry) {
    std::string archive =
        HandMadeArchive({{"good.txt", "fine"}, {"bad.txt", "short"}, {"also-good.txt", "ok"}});
    SetUnpackedSize(archive, 1, 6);  // bad.txt claims 6 bytes but codes 5
    WriteFile("damaged.aqx", archive);
    auto result = Aqx({"test", "damaged.aqx"});
    EXPECT_EQ(result.exitCode, 1);
    // The good entries on either side are still checked; the summary counts only the damaged one.
    EXPECT_EQ(
        result.err,
        "aqx test: damaged.aqx: 'bad.txt' is damaged: its end code comes after only 5 of 6 bytes\n"
        "aqx test: damaged.aqx: 1 of 3 entries are damaged\n");
}

TEST_F(ArchiveCommandTest, ExtractRefusesUnsafeNamesAndKeepsFilesOfDamagedEntries) {
    std::string archive = HandMadeArchive({{"..\\escape.txt", "x"},
                                           {"\\abs.txt", "x"},
                                           {"C:\\drive.txt", "x"},
                                           {"kept.txt", "new"},
                                           {"Sub\\ok.txt", "ok"}});
    // kept.txt codes 3 bytes but now claims 4, so it is damaged.
    SetUnpackedSize(archive, 3, 4);  // kept.txt now claims 4 bytes
    WriteFile("evil.aqx", archive);
    WriteFile("target/kept.txt", "old");
    auto result = Aqx({"extract", "evil.aqx", "-C", "target"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("'..\\escape.txt' refused: the name climbs out"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("'\\abs.txt' refused: the name is an absolute path"),
              std::string::npos);
    EXPECT_NE(result.err.find("'C:\\drive.txt' refused: the name carries a drive"),
              std::string::npos);
    EXPECT_NE(result.err.find("'kept.txt' damaged"), std::string::npos);
    // Four entries fail: three refused names plus the damaged kept.txt.
    EXPECT_NE(result.err.find("4 of 5 entries were not extracted"), std::string::npos);
    // A damaged entry does not overwrite a file already at its target.
    EXPECT_EQ(ReadFile("target/kept.txt"), "old");
    // The backslash in an entry name becomes a folder separator on extraction.
    EXPECT_EQ(ReadFile("target/Sub/ok.txt"), "ok");
    // Checks that nothing landed outside target: not in the test folder, not in drive C:, not at
    // the file system root.
    EXPECT_FALSE(fs::exists(Host("escape.txt")));
    EXPECT_FALSE(fs::exists(Host("drive_c/drive.txt")));
    EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST_F(ArchiveCommandTest, EntriesThatAreOneFileOnWindowsAreRefusedAfterTheFirst) {
    // Names that differ only in case (or in their separators) are one file on Windows, and
    // here too, as names are found whatever their case: the first is written, each later one
    // is refused naming it, the others are written.
    WriteFile("clash.aqx", HandMadeArchive({{"Readme.txt", "first"},
                                            {"Help\\Index.txt", "index"},
                                            {"README.TXT", "second"},
                                            {"help/INDEX.txt", "again"},
                                            {"Readme.txt", "third"},
                                            {"Other.txt", "other"}}));
    auto result = Aqx({"extract", "clash.aqx", "-C", "out"});
    // The three refusals are README.TXT and help/INDEX.txt (the same file as earlier entries apart
    // from case and separator) and the second exact "Readme.txt", which gets the plainer duplicate
    // message.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "aqx extract: clash.aqx: 'README.TXT' refused: it is the same file as the earlier "
              "entry 'Readme.txt' (on Windows, names that differ only in case are one file)\n"
              "aqx extract: clash.aqx: 'help/INDEX.txt' refused: it is the same file as the "
              "earlier entry 'Help\\Index.txt' (on Windows, names that differ only in case are "
              "one file)\n"
              "aqx extract: clash.aqx: 'Readme.txt' refused: an earlier entry has the same name\n"
              "aqx extract: clash.aqx: 3 of 6 entries were not extracted\n");
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(Host("out")))
        names.push_back(item.path().lexically_relative(Host("out")).string());
    std::sort(names.begin(), names.end());
    // The Help folder takes the spelling of the first entry that made it.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Help", "Help/Index.txt", "Other.txt", "Readme.txt"}));
    EXPECT_EQ(ReadFile("out/Readme.txt"), "first");
    EXPECT_EQ(ReadFile("out/Help/Index.txt"), "index");

    // aqx test foresees the same refusals.
    auto tested = Aqx({"test", "clash.aqx"});
    // The same three entries count as damaged under test as were refused under extract.
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_NE(tested.err.find("'README.TXT' is damaged: it would be refused: it is the same file "
                              "as the earlier entry 'Readme.txt'"),
              std::string::npos)
        << tested.err;
    EXPECT_NE(tested.err.find("3 of 6 entries are damaged"), std::string::npos) << tested.err;
}

TEST_F(ArchiveCommandTest, NamesReachTheTerminalWithTheirControlsEscaped) {
    // A newline would forge a line of its own, ESC and the C1 CSI would drive the terminal;
    // text in other scripts is shown as it is.
    std::string archive = HandMadeArchive({{"evil\nname.txt", "x"},
                                           {"\x1b]0;owned\x07\xc2\x9b"
                                            "2J.txt",
                                            "y"},
                                           {"Caf\xc3\xa9 \xe8\xaa\xac\xe6\x98\x8e.txt", "z"},
                                           {"bad\x1b[K.txt", "short"}});
    // Makes the entry with ESC in its name damaged, so test and extract must print that name in
    // their errors.
    SetUnpackedSize(archive, 3, 6);
    WriteFile("names.aqx", archive);
    auto listed = Aqx({"list", "names.aqx"});
    // Controls are shown as escapes: newline as \n, ESC and BEL as \x.., and the two-byte C1 CSI
    // as \xc2\x9b. Valid UTF-8 in other scripts is shown unchanged.
    EXPECT_EQ(listed.out,
              "    unpacked       packed  name\n"
              "           1            3  evil\\nname.txt\n"
              "           1            3  \\x1b]0;owned\\x07\\xc2\\x9b2J.txt\n"
              "           1            3  Caf\xc3\xa9 \xe8\xaa\xac\xe6\x98\x8e.txt\n"
              "           6            8  bad\\x1b[K.txt\n"
              "           9           17  4 entries, codec lzss\n");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"list", "names.aqx"}, 0},
        {{"test", "names.aqx"}, 1},
        {{"extract", "names.aqx", "-C", "out"}, 1},
    };
    for (const Case& c : cases) {
        auto result = Aqx(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << ": " << result.err;
        if (c.exitCode) {
            // The name must appear in its escaped form in the error text.
            EXPECT_NE(result.err.find("'bad\\x1b[K.txt' "), std::string::npos) << result.err;
        }
        for (const std::string* text : {&result.out, &result.err}) {
            // The set is built with an explicit length of 5 so that the NUL byte is part of it.
            EXPECT_EQ(text->find_first_of(std::string("\x1b\x07\r\t\0", 5)), std::string::npos)
                << c.args[0] << ": " << *text;
            // The C1 CSI is two bytes in UTF-8, so it is searched for as a substring rather than
            // as single characters.
            EXPECT_EQ(text->find("\xc2\x9b"), std::string::npos) << c.args[0];
        }
    }
}

}  // namespace
