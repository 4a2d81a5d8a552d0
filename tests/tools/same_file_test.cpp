// aqx image, qx10 and extract never write over their own input, whatever names it by,
// through the real binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pictures.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::RunProcess;
using aqx::test::ToolPath;
namespace fs = std::filesystem;

class SameFileTest : public aqx::test::TempFolderTest {
  protected:
    // Runs the built aqx with these arguments.
    aqx::test::ProcessResult Aqx(const std::vector<std::string>& args) {
        return RunProcess(ToolPath("aqx"), args);
    }
};

TEST_F(SameFileTest, ImageAndQx10RefuseAnOutputThatIsTheirInput) {
    fs::copy_file(aqx::test::FixturePath("bmp24.bmp"), Host("pic.bmp"));
    WriteFile("s.ini", "[General]\nTitle=Same\n");
    ASSERT_EQ(Aqx({"qx10", "pack", "s.ini", "s.qx"}).exitCode, 0);
    // Beside each input goes link-NAME, a symbolic link by relative name, and hard-NAME, a second
    // hard link, so every input has three names for one file.
    for (const std::string input : {"pic.bmp", "s.ini", "s.qx"}) {
        fs::create_symlink(input, Host("link-" + input));
        fs::create_hard_link(Host(input), Host("hard-" + input));
    }
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    // The output reaches the input by the same name, by another case, by the symbolic link or by
    // the hard link. The hard link also works the other way: 'hard-s.ini' as input, 's.ini' as
    // output.
    const Case cases[] = {
        {{"image", "pic.bmp", "pic.bmp"}, "pic.bmp", "will not write over the input 'pic.bmp'"},
        {{"image", "pic.bmp", "PIC.BMP"}, "pic.bmp", "'PIC.BMP' is the same file as 'pic.bmp'"},
        {{"image", "pic.bmp", "link-pic.bmp"}, "pic.bmp", "'link-pic.bmp' is the same file"},
        {{"image", Host("pic.bmp"), "hard-pic.bmp"}, "pic.bmp", "'hard-pic.bmp' is the same file"},
        {{"qx10", "pack", "s.ini", "s.ini"}, "s.ini", "will not write over the input 's.ini'"},
        {{"qx10", "pack", "s.ini", "S.Ini"}, "s.ini", "'S.Ini' is the same file as 's.ini'"},
        {{"qx10", "pack", "s.ini", "link-s.ini"}, "s.ini", "'link-s.ini' is the same file"},
        {{"qx10", "pack", "hard-s.ini", "s.ini"}, "s.ini", "'s.ini' is the same file"},
        {{"qx10", "unpack", "s.qx", "s.qx"}, "s.qx", "will not write over the input 's.qx'"},
        {{"qx10", "unpack", "s.qx", "link-s.qx"}, "s.qx", "'link-s.qx' is the same file"},
    };
    for (const Case& c : cases) {
        std::string before = ReadFile(c.input);
        auto result = Aqx(c.args);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The input keeps its bytes.
        EXPECT_EQ(ReadFile(c.input), before) << c.message;
        // The link must still be a link, and the hard link count must still be 2. Writing a new
        // file and renaming it over the target would pass the content check but break both of
        // these.
        EXPECT_TRUE(fs::is_symlink(Host("link-" + c.input))) << c.message;
        EXPECT_EQ(fs::hard_link_count(Host(c.input)), 2u) << c.message;
    }
    // A different file is written as ever.
    EXPECT_EQ(Aqx({"image", "pic.bmp", "pic.png"}).exitCode, 0);
}

TEST_F(SameFileTest, ExtractRefusesEntriesWhoseFileIsTheArchiveAndWritesTheRest) {
    // Extracted into its own folder, "A.AQX" finds "a.aqx" (names are found whatever their
    // case); the links there lead to it too.
    for (const std::string name : {"A.AQX", "link.dat", "hard.dat", "other.txt"})
        WriteFile("src/" + name, "entry " + name);
    fs::create_directories(Host("dist"));
    auto created = Aqx({"create", "-C", "src", "dist/a.aqx", "."});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    // Made after packing, so the archive's link.dat and hard.dat entries meet a symbolic and a
    // hard link to a.aqx.
    fs::create_symlink("a.aqx", Host("dist/link.dat"));
    fs::create_hard_link(Host("dist/a.aqx"), Host("dist/hard.dat"));
    std::string archive = ReadFile("dist/a.aqx");

    // Extracts into dist, the folder that holds the archive itself.
    auto result = Aqx({"extract", "dist/a.aqx", "-C", "dist"});
    EXPECT_EQ(result.exitCode, 1);
    for (const std::string name : {"A.AQX", "link.dat", "hard.dat"}) {
        EXPECT_NE(result.err.find("aqx extract: dist/a.aqx: '" + name + "' refused: its file '"),
                  std::string::npos)
            << name << " in:\n"
            << result.err;
    }
    EXPECT_NE(result.err.find("' is the archive itself\n"), std::string::npos) << result.err;
    // Only the three entries that lead to the archive are counted as not extracted; other.txt is
    // still written, and the status is 1.
    EXPECT_NE(result.err.find("3 of 4 entries were not extracted"), std::string::npos);
    // The archive, its symbolic link and its second hard link all come through unchanged.
    EXPECT_EQ(ReadFile("dist/a.aqx"), archive);
    EXPECT_TRUE(fs::is_symlink(Host("dist/link.dat")));
    EXPECT_EQ(fs::hard_link_count(Host("dist/a.aqx")), 2u);
    EXPECT_EQ(ReadFile("dist/other.txt"), "entry other.txt");
}

}  // namespace
