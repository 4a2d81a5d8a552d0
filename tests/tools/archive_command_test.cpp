// aqx create, list, test and extract through the real binary.
#include <gtest/gtest.h>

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

std::string Dword(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

class ArchiveCommandTest : public TempFolderTest {
  protected:
    ProcessResult Aqx(const std::vector<std::string>& args) {
        return RunProcess(ToolPath("aqx"), args);
    }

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
        std::string bytes = "QXFFLZSS";
        for (const auto& [name, data] : entries) {
            std::string coded;
            std::uint64_t rack = 0;
            int bits = 0;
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
            put(0, 13);
            if (bits)
                coded += static_cast<char>(rack << (8 - bits));
            bytes += Dword(static_cast<std::uint32_t>(data.size())) +
                     Dword(static_cast<std::uint32_t>(coded.size())) + coded;
        }
        std::string table = Dword(static_cast<std::uint32_t>(entries.size()));
        for (const auto& entry : entries)
            table += Dword(static_cast<std::uint32_t>(entry.first.size())) + entry.first;
        return bytes + table + Dword(static_cast<std::uint32_t>(bytes.size()));
    }

    // Sets entry index's unpacked size in an archive made by HandMadeArchive.
    static void SetUnpackedSize(std::string& archive, int index, std::uint32_t size) {
        std::size_t at = 8;
        for (int k = 0; k < index; ++k) {
            std::uint32_t packed = 0;
            for (int i = 3; i >= 0; --i)
                packed = packed << 8 | static_cast<std::uint8_t>(archive[at + 4 + i]);
            at += 8 + packed;
        }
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
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'),
                  c.exitCode == 2 && c.message.find("usage") == std::string::npos ? 2 : 1)
            << result.err;
    }
    EXPECT_FALSE(fs::exists(Host("x.aqx")));
}

TEST_F(ArchiveCommandTest, TestNamesEveryDamagedEntry) {
    std::string archive =
        HandMadeArchive({{"good.txt", "fine"}, {"bad.txt", "short"}, {"also-good.txt", "ok"}});
    SetUnpackedSize(archive, 1, 6);  // bad.txt claims 6 bytes but codes 5
    WriteFile("damaged.aqx", archive);
    auto result = Aqx({"test", "damaged.aqx"});
    EXPECT_EQ(result.exitCode, 1);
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
    EXPECT_NE(result.err.find("4 of 5 entries were not extracted"), std::string::npos);
    EXPECT_EQ(ReadFile("target/kept.txt"), "old");
    EXPECT_EQ(ReadFile("target/Sub/ok.txt"), "ok");
    EXPECT_FALSE(fs::exists(Host("escape.txt")));
    EXPECT_FALSE(fs::exists(Host("drive_c/drive.txt")));
    EXPECT_FALSE(fs::exists("/abs.txt"));
}

}  // namespace
