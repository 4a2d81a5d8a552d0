// Folder checks, folder creation and the whole-file copy that installs files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "script/file_ops.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FileOpsTest : public aqx::test::TempFolderTest {};

// The upper-case "C:\\DIR" still finds "dir", so the folder lookup ignores case, while a regular
// file at a folder's path does not count as a folder.
TEST_F(FileOpsTest, FolderExistsOnlyForFoldersThatCanBeEntered) {
    WriteFile("drive_c/dir/file.txt", "x");
    EXPECT_TRUE(FolderExists("C:\\dir"));
    EXPECT_TRUE(FolderExists("C:\\DIR"));
    EXPECT_FALSE(FolderExists("C:\\dir\\file.txt"));
    EXPECT_FALSE(FolderExists("C:\\missing"));
    // The current folder is left where it was.
    EXPECT_EQ(fs::current_path(), fs::path(m_root));
}

// CreateFolderPath returns true even when it cannot make the folder, as the blocked case shows, so
// its result never tells a caller whether the path exists afterwards.
TEST_F(FileOpsTest, CreateFolderPathMakesEveryMissingParent) {
    EXPECT_TRUE(CreateFolderPath("C:\\a\\b\\c"));
    EXPECT_TRUE(fs::is_directory(m_driveC + "/a/b/c"));
    EXPECT_TRUE(CreateFolderPath("C:\\a\\b\\c\\"));  // existing, trailing backslash
    // A failure is passed over: a file stands where a folder should be.
    WriteFile("drive_c/blocked", "x");
    EXPECT_TRUE(CreateFolderPath("C:\\blocked\\sub"));
    EXPECT_FALSE(fs::exists(m_driveC + "/blocked/sub"));
}

// The target's mode of 0640, set before the copy, is read back unchanged afterwards, while its
// contents become the source's.
TEST_F(FileOpsTest, CopyReplacesTheTargetAndKeepsItsMode) {
    WriteFile("drive_c/src.txt", "new contents");
    WriteFile("drive_c/dst.txt", "old");
    ::chmod((m_driveC + "/dst.txt").c_str(), 0640);
    ASSERT_TRUE(CopyWholeFile("C:\\src.txt", "C:\\dst.txt", false));
    EXPECT_EQ(ReadFile("drive_c/dst.txt"), "new contents");
    struct stat info;
    ASSERT_EQ(::stat((m_driveC + "/dst.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(FileOpsTest, CopyOfAnEmptyFileCreatesAnEmptyTarget) {
    WriteFile("drive_c/empty", "");
    ASSERT_TRUE(CopyWholeFile("C:\\empty", "C:\\copy", false));
    EXPECT_TRUE(fs::exists(m_driveC + "/copy"));
    EXPECT_EQ(fs::file_size(m_driveC + "/copy"), 0u);
}

// Passing true as the third argument refuses to replace an existing target. The file keeps "old"
// after every refused or failed copy, including the copy into a folder that does not exist. The
// scan then checks that no file whose name starts with ".~" is left in drive_c.
TEST_F(FileOpsTest, FailedCopiesLeaveTheTargetAsItWas) {
    WriteFile("drive_c/src.txt", "new");
    WriteFile("drive_c/dst.txt", "old");
    EXPECT_FALSE(CopyWholeFile("C:\\src.txt", "C:\\dst.txt", true));       // may not replace
    EXPECT_FALSE(CopyWholeFile("C:\\missing.txt", "C:\\dst.txt", false));  // no source
    ::chmod((m_driveC + "/dst.txt").c_str(), 0444);
    EXPECT_FALSE(CopyWholeFile("C:\\src.txt", "C:\\dst.txt", false));  // read-only target
    EXPECT_EQ(ReadFile("drive_c/dst.txt"), "old");
    EXPECT_FALSE(CopyWholeFile("C:\\src.txt", "C:\\no\\such\\folder\\dst.txt", false));
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(m_driveC))
        EXPECT_EQ(entry.path().filename().string().rfind(".~", 0), std::string::npos)
            << entry.path();

    // The no-replace flag only stops the copy when the target already exists.
    EXPECT_TRUE(CopyWholeFile("C:\\src.txt", "C:\\fresh.txt", true));  // missing target: copies
}

// The copied shell script can be run by this process, while the copied text file has none of the
// three execute bits (mask 0111). The "out\\.." step in the target still leads back into drive_c,
// even though "out" was never created.
TEST_F(FileOpsTest, CopiedProgramsBecomeExecutable) {
    WriteFile("drive_c/run.sh", "#!/bin/sh\necho hi\n");
    WriteFile("drive_c/notes.txt", "plain text\n");
    ASSERT_TRUE(CopyWholeFile("C:\\run.sh", "C:\\out\\..\\run2.sh", false));
    ASSERT_TRUE(CopyWholeFile("C:\\notes.txt", "C:\\notes2.txt", false));
    EXPECT_EQ(::access((m_driveC + "/run2.sh").c_str(), X_OK), 0);
    struct stat info;
    ASSERT_EQ(::stat((m_driveC + "/notes2.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u);
}

}  // namespace
