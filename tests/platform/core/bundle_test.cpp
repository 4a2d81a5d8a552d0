// Bundles: a program with a folder's files appended. Written and read back byte for byte;
// any byte changed is found and named; a damaged index is refused, never half read.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/bundle.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a small program and a folder, dist, holding an INI file, a three-piece
// binary, a nested file, an empty file and a file named setup that the writer is told to leave
// out.
class BundleTest : public aqx::test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // These bytes must remain the first programSize bytes of the bundle.
        WriteFile("program", "#!/bin/sh\necho the program\n");
        WriteFile("dist/Setup.ini", "[General]\nName=Acme\n");
        // Two whole pieces and 123 bytes more, so this member needs three pieces and its last one
        // is partial.
        std::string big(2 * aqx::kBundlePiece + 123, '\0');
        // The pattern k * 7 + k / 1000 keeps neighbouring bytes different and shifts every
        // thousand bytes, so a misplaced or repeated piece would not compare equal.
        for (std::size_t k = 0; k < big.size(); ++k)
            big[k] = static_cast<char>(k * 7 + k / 1000);
        WriteFile("dist/Setup.aqx", big);
        WriteFile("dist/Payload/Docs/Guide.txt", "the guide");
        WriteFile("dist/empty", "");
        WriteFile("dist/setup", "the folder's own setup, left out");
        // Adds the owner's execute bit, which the index then reports as mode 0755.
        fs::permissions(Host("dist/Payload/Docs/Guide.txt"), fs::perms::owner_exec,
                        fs::perm_options::add);
    }
    // Writes the bundle with setup excluded and reads its index back. On either failure why holds
    // the reason, and a failed write yields no index.
    std::optional<aqx::BundleIndex> Write(std::string& why) {
        if (!aqx::WriteBundle(Host("program"), Host("dist"), Host("out.run"), {"setup"}, why))
            return std::nullopt;
        return aqx::ReadBundleIndex(Host("out.run"), why);
    }
};

TEST_F(BundleTest, WrittenAndExtractedByteForByte) {
    std::string why;
    auto index = Write(why);
    ASSERT_TRUE(index) << why;
    EXPECT_EQ(index->programSize, ReadFile("program").size());
    std::vector<std::string> paths;
    for (const auto& member : index->members)
        paths.push_back(member.path);
    // Members come in byte order of their paths, uppercase before lowercase, with nested paths
    // joined by forward slashes.
    EXPECT_EQ(paths, (std::vector<std::string>{"Payload/Docs/Guide.txt", "Setup.aqx", "Setup.ini",
                                               "empty"}));
    EXPECT_EQ(index->Find("Setup.aqx")->pieces.size(), 3u);
    EXPECT_EQ(index->Find("Payload/Docs/Guide.txt")->mode, 0755u);
    EXPECT_EQ(index->Find("setup"), nullptr);
    EXPECT_TRUE(aqx::CheckBundle(Host("out.run"), *index, why)) << why;

    ASSERT_TRUE(aqx::ExtractBundle(Host("out.run"), *index, Host("back"), why)) << why;
    for (const char* path : {"Setup.ini", "Setup.aqx", "Payload/Docs/Guide.txt", "empty"})
        EXPECT_TRUE(ReadFile(std::string("back/") + path) == ReadFile(std::string("dist/") + path))
            << path;
    EXPECT_FALSE(fs::exists(Host("back/setup")));
    EXPECT_EQ(ReadFile("out.run").substr(0, index->programSize), ReadFile("program"));

    // Not a bundle: no index, and no complaint.
    EXPECT_FALSE(aqx::ReadBundleIndex(Host("program"), why));
    // A plain program yields no index and leaves why empty.
    EXPECT_EQ(why, "");
}

TEST_F(BundleTest, AChangedByteIsFoundAndNamed) {
    std::string why;
    auto index = Write(why);
    ASSERT_TRUE(index) << why;
    std::string bytes = ReadFile("out.run");
    const aqx::BundleMember* archive = index->Find("Setup.aqx");
    // Flips one bit in the sixth byte of the member's second piece. The member offset counts from
    // the start of the whole bundle file.
    bytes[archive->offset + aqx::kBundlePiece + 5] ^= 0x20;
    WriteFile("out.run", bytes);
    EXPECT_FALSE(aqx::CheckBundle(Host("out.run"), *index, why));
    EXPECT_NE(why.find("Setup.aqx is damaged"), std::string::npos) << why;
    EXPECT_FALSE(aqx::ExtractBundle(Host("out.run"), *index, Host("back"), why));
    // Extraction refuses the damaged member and writes no file for it.
    EXPECT_FALSE(fs::exists(Host("back/Setup.aqx")));
}

TEST_F(BundleTest, ADamagedIndexIsRefused) {
    std::string why;
    auto index = Write(why);
    ASSERT_TRUE(index) << why;
    std::string bytes = ReadFile("out.run");
    struct Case {
        const char* what;
        std::size_t at;  // from the end
        char value;
        const char* said;
    };
    // The distance from the end of the file back to the start of the directory, in the same terms
    // as each case's at field.
    std::size_t directoryAt = bytes.size() - index->directoryOffset;
    // Positions count back from the end, so 64 - 8, 64 - 12 and 64 - 16 are 56, 52 and 48 bytes
    // before it. The climbing path is aimed two bytes into the directory.
    for (const Case& c : {
             Case{"another version", 64 - 8, 2, "another version"},
             Case{"a directory elsewhere", 64 - 16, 1, "not where its trailer says"},
             Case{"a path that climbs", directoryAt - 2, '.', "path"},
             Case{"a member count too large", 64 - 12, 9, "directory"},
         }) {
        std::string damaged = bytes;
        damaged[damaged.size() - c.at] = c.value;
        // For the climbing path, the three bytes there become "../" and overwrite the single byte
        // set just above.
        if (std::string(c.what) == "a path that climbs")
            damaged.replace(damaged.size() - c.at, 3, "../");
        WriteFile("bad.run", damaged);
        // Each kind of damage makes the whole read fail, and why must name the fault.
        EXPECT_FALSE(aqx::ReadBundleIndex(Host("bad.run"), why)) << c.what;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
