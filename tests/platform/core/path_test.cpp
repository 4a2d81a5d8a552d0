/*
 * Tests the mapping between Windows paths and host paths, and the Win32 and C runtime file calls
 * built on it. Each PathTest case runs in a TempFolderTest fixture: m_root is its host folder, and
 * m_driveC is the host folder behind C:, which WriteFile reaches as "drive_c/...". Drive letters
 * resolve to host roots. C: goes to m_driveC, Z: to the host's own root, and any other letter only
 * through an AQX_DRIVE_ variable. Dots collapse without leaving the drive, and existing names are
 * found whatever their case. Tests that change the environment or the current folder set it
 * themselves before the calls that depend on it.
 */
#include "platform/core/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;
namespace fs = std::filesystem;

// Adds nothing to TempFolderTest; it only gathers the path cases under one fixture name.
class PathTest : public TempFolderTest {};

// ToHostPath gives an optional value. It compares equal to the host string when the drive is known
// and tests false for an unknown letter or a \\server\share path.
TEST_F(PathTest, DrivesMapToTheirHostRoots) {
    EXPECT_EQ(aqx::ToHostPath("C:\\"), m_driveC);
    EXPECT_EQ(aqx::ToHostPath("c:\\Program Files\\App"), m_driveC + "/Program Files/App");
    // Z: maps straight onto the host root, so Z:\etc\hostname and /etc/hostname name the same
    // file.
    EXPECT_EQ(aqx::ToHostPath("Z:\\etc\\hostname"), "/etc/hostname");
    // A host path as a user types it is the same path on Z:.
    EXPECT_EQ(aqx::ToHostPath("/etc/hostname"), "/etc/hostname");
    // FullWindowsPath also takes a host path and returns its Z: form, with each forward slash
    // turned into a backslash.
    EXPECT_EQ(aqx::FullWindowsPath("/opt/app"), "Z:\\opt\\app");
    EXPECT_FALSE(aqx::ToHostPath("Q:\\x"));
    EXPECT_FALSE(aqx::ToHostPath("\\\\server\\share\\x"));

    ::setenv("AQX_DRIVE_Q", m_root.c_str(), 1);
    // The same Q: call that failed above now succeeds. The drive variable is therefore looked up
    // after that earlier call, not fixed at first use.
    EXPECT_EQ(aqx::ToHostPath("Q:\\x"), m_root + "/x");
    ::unsetenv("AQX_DRIVE_Q");
}

// Trace of the first case: "." is dropped and ".." removes b, so C:\a\.\b\..\c becomes C:\a\c.
// Each ".." at the drive root is dropped, so C:\..\..\etc stays inside m_driveC, and doubled or
// trailing backslashes collapse too.
TEST_F(PathTest, DotsResolveAndNeverClimbAboveTheDriveRoot) {
    EXPECT_EQ(aqx::FullWindowsPath("C:\\a\\.\\b\\..\\c"), "C:\\a\\c");
    EXPECT_EQ(aqx::FullWindowsPath("C:\\..\\..\\etc"), "C:\\etc");
    EXPECT_EQ(aqx::ToHostPath("C:\\..\\..\\etc"), m_driveC + "/etc");
    EXPECT_EQ(aqx::FullWindowsPath("C:\\a\\\\b\\"), "C:\\a\\b");
}

// "dir\file" is appended to the current folder. "\top" goes to the root of the current drive, and
// "C:rel" resolves against the current folder of C:.
TEST_F(PathTest, RelativePathsFollowTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(aqx::FullWindowsPath("dir\\file"), "C:\\dir\\file");
    EXPECT_EQ(aqx::FullWindowsPath("\\top"), "C:\\top");
    EXPECT_EQ(aqx::FullWindowsPath("C:rel"), "C:\\rel");
    char buffer[MAX_PATH];
    // When the buffer is big enough, the length returned leaves out the terminator: "C:\" gives 3.
    ASSERT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 3u);
    EXPECT_STREQ(buffer, "C:\\");
    // _getdrive counts drives from 1 for A:, so C: is 3.
    EXPECT_EQ(_getdrive(), 3);
    // Too small a buffer: the size needed, terminator included, and the buffer untouched.
    char tiny[2] = {'x', 'y'};
    // The 4 is the three characters of "C:\" plus the terminator.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), 4u);
    EXPECT_EQ(tiny[0], 'x');
}

// Each component that exists is found without regard to case and takes the spelling on disk.
// Components that do not exist yet keep the spelling given, so "New Folder\Name.TXT" is appended
// as typed under the found Docs.
TEST_F(PathTest, ExistingNamesAreFoundWhateverTheirCaseAndNewNamesKeepTheirs) {
    WriteFile("drive_c/Docs/Readme.txt", "x");
    EXPECT_EQ(aqx::ToHostPath("C:\\DOCS\\README.TXT"), m_driveC + "/Docs/Readme.txt");
    EXPECT_EQ(aqx::ToHostPath("C:\\docs\\New Folder\\Name.TXT"),
              m_driveC + "/Docs/New Folder/Name.TXT");
    // An exact match wins over another spelling.
    WriteFile("drive_c/Docs/README.TXT", "y");
    EXPECT_EQ(aqx::ToHostPath("C:\\Docs\\Readme.txt"), m_driveC + "/Docs/Readme.txt");
}

// The drive whose host root contains the path is chosen. A path under m_driveC reads back as C:,
// the root itself gives "C:\" with its trailing backslash, and anything else falls back to Z:.
TEST_F(PathTest, HostPathsReadBackUnderTheirClosestDrive) {
    EXPECT_EQ(aqx::ToWindowsPath(m_driveC + "/Program Files/App"), "C:\\Program Files\\App");
    EXPECT_EQ(aqx::ToWindowsPath(m_driveC), "C:\\");
    EXPECT_EQ(aqx::ToWindowsPath("/usr/bin"), "Z:\\usr\\bin");
    // A sibling whose name merely begins like the drive's root is not on that drive.
    EXPECT_EQ(aqx::ToWindowsPath(m_driveC + "x/y").substr(0, 3), "Z:\\");
}

// Matching ignores case. "*." matches only names without a dot, a trailing ".*" also accepts a
// name with no extension (foo matches, food does not), and "*.*" matches every name, "." and ".."
// included.
TEST(WildcardTest, FollowsTheWindowsRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "Readme.txt", true}, {"*.*", "Makefile", true},
        {"*.*", "a.b.c", true},      {"*.", "Makefile", true},
        {"*.", "data.old", false},   {"*", "x.y", true},
        {"*.txt", "A.TXT", true},    {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},        {"a?c", "ac", false},
        {"foo.*", "foo", true},      {"foo.*", "foo.bar", true},
        {"foo.*", "food", false},    {"*a*b", "xxaxxb", true},
        {"*.", ".", true},           {"*.*", "..", true},
        {"x*", ".", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aqx::MatchesWildcard(c.pattern, c.name), c.matches)
            << c.pattern << " vs " << c.name;
}

TEST_F(PathTest, FindListsMatchesInNameOrderWithAttributes) {
    WriteFile("drive_c/src/b.txt", "bb");
    WriteFile("drive_c/src/A.txt", "a");
    WriteFile("drive_c/src/Sub/x", "");
    WriteFile("drive_c/src/data.old/y", "");
    WriteFile("drive_c/src/NoDot", "");

    // list drains a _findfirst/_findnext walk into (name, folder bit) pairs. A -1 handle, meaning
    // no match or no folder, returns the empty vector, and _findclose is called only on a handle
    // that was opened.
    auto list = [](const char* spec) {
        std::vector<std::pair<std::string, unsigned>> found;
        _finddata_t data;
        std::intptr_t handle = _findfirst(spec, &data);
        if (handle == -1)
            return found;
        do {
            // Masking with _A_SUBDIR keeps only the folder bit, so a file records 0 and a folder
            // records _A_SUBDIR.
            found.emplace_back(data.name, data.attrib & _A_SUBDIR);
        } while (_findnext(handle, &data) == 0);
        _findclose(handle);
        return found;
    };
    using Entries = std::vector<std::pair<std::string, unsigned>>;
    // "." and ".." come first, then names sorted without regard to case: A.txt before b.txt,
    // data.old before NoDot. The folder data.old is listed although its name has a dot.
    EXPECT_EQ(list("C:\\src\\*.*"), (Entries{{".", _A_SUBDIR},
                                             {"..", _A_SUBDIR},
                                             {"A.txt", 0},
                                             {"b.txt", 0},
                                             {"data.old", _A_SUBDIR},
                                             {"NoDot", 0},
                                             {"Sub", _A_SUBDIR}}));
    // "*." keeps only names without a dot, folders included. The upper-case SRC still finds the
    // src folder.
    EXPECT_EQ(list("C:\\SRC\\*."),
              (Entries{{".", _A_SUBDIR}, {"..", _A_SUBDIR}, {"NoDot", 0}, {"Sub", _A_SUBDIR}}));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\src"));
    // With C:\src as the current folder, a pattern without a folder searches there.
    EXPECT_EQ(list("*.TXT"), (Entries{{"A.txt", 0}, {"b.txt", 0}}));
    EXPECT_TRUE(list("*.none").empty());
    // A missing folder makes _findfirst return -1, so list gives an empty vector rather than
    // failing.
    EXPECT_TRUE(list("C:\\missing\\*.*").empty());

    _finddata_t data;
    std::intptr_t handle = _findfirst("C:\\src\\b.txt", &data);
    ASSERT_NE(handle, -1);
    // WriteFile put "bb" in b.txt, so size reports 2 bytes.
    EXPECT_EQ(data.size, 2u);
    _findclose(handle);
}

TEST_F(PathTest, WindowsAndSystemFoldersExistOnDriveC) {
    char windows[MAX_PATH], system[MAX_PATH];
    // The lengths leave out the terminator: "C:\WINDOWS" is 10 characters and
    // "C:\WINDOWS\SYSTEM32" is 19. The last check confirms the system folder also exists on the
    // host under m_driveC.
    EXPECT_EQ(GetWindowsDirectoryA(windows, sizeof windows), 10u);
    EXPECT_STREQ(windows, "C:\\WINDOWS");
    EXPECT_EQ(GetSystemDirectoryA(system, sizeof system), 19u);
    EXPECT_STREQ(system, "C:\\WINDOWS\\SYSTEM32");
    EXPECT_TRUE(fs::is_directory(m_driveC + "/WINDOWS/SYSTEM32"));
}

// The binary's Windows path is expected on Z:, not under C:, and its last component must be the
// test executable's name.
TEST_F(PathTest, ModulePathIsThisTestBinary) {
    char module[4096];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    ASSERT_GT(length, 3u);
    std::string path(module, length);
    EXPECT_EQ(path.substr(0, 3), "Z:\\");
    EXPECT_EQ(path.substr(path.rfind('\\') + 1), "platform_core_tests");
}

// GetTempPathA follows TMPDIR and gives its Windows form with a trailing backslash. With unique 0,
// GetTempFileNameA creates each file itself. Only the first three prefix characters are used
// ("~MSX" gives "~MS"), and 20 calls must give 20 distinct paths that exist on the host.
TEST_F(PathTest, TemporaryFilesAreCreatedWithUniqueNames) {
    ::setenv("TMPDIR", m_root.c_str(), 1);
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    EXPECT_EQ(std::string(folder), aqx::ToWindowsPath(m_root) + "\\");
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        char name[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(folder, "~MSX", 0, name), 0u);
        std::string path = name;
        EXPECT_EQ(path.substr(path.rfind('\\') + 1, 3), "~MS");
        EXPECT_EQ(path.substr(path.size() - 4), ".TMP");
        EXPECT_TRUE(fs::exists(*aqx::ToHostPath(path)));
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 20u);
    ::unsetenv("TMPDIR");
}

// CreateDirectoryA fails for a folder that already exists and for a missing parent, so
// intermediate folders are not made. DeleteFileA matches without regard to case and fails a second
// time once the file is gone.
TEST_F(PathTest, FoldersAndFilesAreCreatedAndDeleted) {
    EXPECT_TRUE(CreateDirectoryA("C:\\New", nullptr));
    EXPECT_FALSE(CreateDirectoryA("C:\\New", nullptr));
    EXPECT_FALSE(CreateDirectoryA("C:\\Missing\\Deeper", nullptr));
    EXPECT_EQ(_mkdir("C:\\New\\Sub"), 0);
    WriteFile("drive_c/New/file.txt", "x");
    EXPECT_FALSE(DeleteFileA("C:\\New\\Sub"));  // folders are not files
    EXPECT_TRUE(DeleteFileA("C:\\NEW\\FILE.TXT"));
    EXPECT_FALSE(DeleteFileA("C:\\New\\file.txt"));
    EXPECT_EQ(GetFileAttributesA("C:\\New\\Sub") & FILE_ATTRIBUTE_DIRECTORY,
              FILE_ATTRIBUTE_DIRECTORY);
    // A path that does not exist gives INVALID_FILE_ATTRIBUTES, not a zero attribute set.
    EXPECT_EQ(GetFileAttributesA("C:\\New\\gone"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(RemoveDirectoryA("C:\\New\\Sub"));
}

TEST_F(PathTest, FreeSpaceIsReported) {
    // FreeDiskBytes accepts a path whose folders do not exist yet and still reports the free bytes
    // of its drive.
    auto bytes = aqx::FreeDiskBytes("C:\\Not\\Yet\\There");
    ASSERT_TRUE(bytes);
    EXPECT_GT(*bytes, 0u);
    DWORD sectors = 0, bytesPerSector = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytesPerSector, &freeClusters, &total));
    // The first DWORD is widened to 64 bits before the product of the three is taken, since that
    // product can overflow 32 bits.
    EXPECT_GT(std::uint64_t{sectors} * bytesPerSector * freeClusters, 0u);
    EXPECT_GE(total, freeClusters);
}

// SplitPath follows the _splitpath rules. The drive is the letter and colon, and the folder keeps
// its leading and trailing separators. The extension starts at the last dot of the final component
// only, so Name.tar.gz splits into Name.tar and .gz, while the dot in Dir.x makes no extension.
// Forward slashes count as separators.
TEST(SplitPathTest, GivesTheFourPartsOfSplitpath) {
    struct Case {
        const char* path;
        const char* drive;
        const char* folder;
        const char* title;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\Dir\\Name.Ext", "C:", "\\Dir\\", "Name", ".Ext"},
        {"C:\\Dir\\Name", "C:", "\\Dir\\", "Name", ""},
        {"C:\\Dir.x\\Name", "C:", "\\Dir.x\\", "Name", ""},
        {"Name.tar.gz", "", "", "Name.tar", ".gz"},
        {"dir/file.bmp", "", "dir/", "file", ".bmp"},
        {"C:", "C:", "", "", ""},
    };
    for (const auto& c : cases) {
        aqx::PathParts parts = aqx::SplitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.title, c.title) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

}  // namespace
