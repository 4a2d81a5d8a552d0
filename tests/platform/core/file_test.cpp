/*
 * Drives CFile, CStdioFile and CMemFile through the fixture's temporary folder. There, paths on
 * drive C: open files under m_driveC, the drive_c folder named to WriteFile and ReadFile, and
 * names match regardless of case. A failed Open returns false and fills a CFileException, while
 * the constructor throws one; the failing reads, writes, seeks and removals tested here throw too.
 * With modeReplaceOnClose the target keeps its old bytes until Close, and abandoning the file
 * keeps them for good with no .~ temporary left behind.
 */
#include "platform/core/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;
namespace fs = std::filesystem;

class FileTest : public TempFolderTest {
  protected:
    // Files in the folder that no test made on purpose: temporary leftovers.
    std::size_t CountLeftovers(const std::string& folder) const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".~"))
                ++count;
        return count;
    }
};

TEST_F(FileTest, WritesReadsAndSeeks) {
    CFile out;
    ASSERT_TRUE(out.Open("C:\\data.bin", CFile::modeCreate | CFile::modeWrite));
    out.Write("hello world", 11);
    EXPECT_EQ(out.GetPosition(), 11u);
    out.Close();

    // Opened by a differently cased name; this constructor form throws instead of returning false.
    CFile in("C:\\DATA.BIN", CFile::modeRead);
    EXPECT_EQ(in.GetLength(), 11u);
    in.Seek(6, CFile::begin);
    char buffer[16] = {};
    // The buffer was zeroed, so the five bytes read from position 6 form a terminated "world".
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 5u);  // the end of the file is not a failure
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
    // Seek returns the new position: 11 - 5 = 6.
    EXPECT_EQ(in.Seek(-5, CFile::end), 6);
}

TEST_F(FileTest, FailedOpensReportTheirCause) {
    struct Case {
        const char* path;
        UINT flags;
        CFileException::Cause cause;
    };
    // A real folder, so opening it for reading is denied access rather than a missing file.
    fs::create_directories(m_driveC + "/Folder");
    const Case cases[] = {
        {"C:\\missing.txt", CFile::modeRead, CFileException::fileNotFound},
        {"C:\\Folder", CFile::modeRead, CFileException::accessDenied},
        {"C:\\no\\such\\folder\\x", CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound},
        {"Q:\\unmapped", CFile::modeRead, CFileException::badPath},
    };
    for (const auto& c : cases) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, c.flags, &error)) << c.path;
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        // The exception keeps the path exactly as it was passed.
        EXPECT_EQ(error.m_strFileName, c.path);
    }
    EXPECT_THROW(CFile("C:\\missing.txt", CFile::modeRead), CFileException);
}

TEST_F(FileTest, FailedReadsAndWritesThrow) {
    CFile full;
    // On Linux /dev/full opens normally and fails every write for lack of space, which must
    // surface as diskFull.
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
    try {
        full.Write("x", 1);
        FAIL() << "a write to a full device must throw";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::diskFull);
    }

    WriteFile("drive_c/w.txt", "abc");
    CFile writeOnly("C:\\w.txt", CFile::modeWrite);
    char buffer[4];
    // A file opened only for writing throws on Read.
    EXPECT_THROW(writeOnly.Read(buffer, 3), CFileException);
}

TEST_F(FileTest, ReplaceOnCloseLeavesTheTargetWholeUntilClose) {
    WriteFile("drive_c/target.txt", "old");
    {
        CFile file("C:\\target.txt",
                   CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose);
        file.Write("new contents", 12);
        // Before Close the target still holds its old text.
        EXPECT_EQ(ReadFile("drive_c/target.txt"), "old");
        file.Close();
    }
    EXPECT_EQ(ReadFile("drive_c/target.txt"), "new contents");

    {
        CFile abandoned("C:\\target.txt",
                        CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose);
        abandoned.Write("half", 4);
    }  // destroyed without Close, as when a write throws
    CFile aborted("C:\\target.txt",
                  CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose);
    aborted.Write("half", 4);
    aborted.Abort();

    EXPECT_EQ(ReadFile("drive_c/target.txt"), "new contents");
    EXPECT_EQ(CountLeftovers(m_driveC), 0u) << "no temporary file may be left behind";

    CFile created("C:\\fresh.txt",
                  CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose);
    // With replace-on-close, a new file does not exist until Close.
    EXPECT_FALSE(fs::exists(m_driveC + "/fresh.txt"));
    created.Close();
    EXPECT_TRUE(fs::exists(m_driveC + "/fresh.txt"));
}

TEST_F(FileTest, StatusRemoveAndRename) {
    WriteFile("drive_c/a.txt", "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus("c:\\A.TXT", status));
    EXPECT_EQ(status.m_size, 5u);
    // The full name comes back with the drive letter upper-cased and the rest as passed, not as
    // the name is stored on disk.
    EXPECT_STREQ(status.m_szFullName, "C:\\A.TXT");
    // A drive root counts as existing.
    EXPECT_TRUE(CFile::GetStatus("C:\\", status));
    EXPECT_FALSE(CFile::GetStatus("C:\\b.txt", status));

    CFile::Rename("C:\\a.txt", "C:\\b.txt");
    EXPECT_EQ(ReadFile("drive_c/b.txt"), "12345");
    CFile::Remove("C:\\b.txt");
    EXPECT_FALSE(fs::exists(m_driveC + "/b.txt"));
    EXPECT_THROW(CFile::Remove("C:\\b.txt"), CFileException);
}

TEST_F(FileTest, StdioReadsLinesWithEitherLineEnd) {
    // A line of 1048576 bytes, so ReadString must return a line longer than any small buffer,
    // whole.
    std::string longLine(1 << 20, 'x');
    WriteFile("drive_c/lines.txt", "one\r\ntwo\n\nthree\r\r\n" + longLine + "\nlast");
    CStdioFile file;
    ASSERT_TRUE(file.Open("C:\\lines.txt", CFile::modeRead | CFile::typeText));
    std::vector<std::string> lines;
    CString line;
    while (file.ReadString(line))
        lines.push_back(line.str());
    // In text mode \r\n and \n each end a line, and one \r before \n is dropped, so "three\r\r\n"
    // keeps one \r. A last line with no line end is still returned.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three\r", longLine, "last"}));

    CStdioFile binary;
    ASSERT_TRUE(binary.Open("C:\\lines.txt", CFile::modeRead | CFile::typeBinary));
    ASSERT_TRUE(binary.ReadString(line));
    // In binary mode only \n ends the line, and the \r stays.
    EXPECT_EQ(line, "one\r");
}

TEST_F(FileTest, StdioWritesStrings) {
    CStdioFile file;
    ASSERT_TRUE(file.Open("C:\\out.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    file.WriteString("a line\n");
    file.Write("raw", 3);
    // 7 bytes of "a line\n" plus 3 raw bytes: the \n stays one byte even in text mode.
    EXPECT_EQ(file.GetLength(), 10u);
    file.Close();
    EXPECT_EQ(ReadFile("drive_c/out.txt"), "a line\nraw");
}

TEST(MemFileTest, GrowsAndReadsBack) {
    CMemFile file;
    file.Write("abcdef", 6);
    file.Seek(2, CFile::begin);
    file.Write("XY", 2);
    // Seeking past the end and writing grows the file to 11 bytes.
    file.Seek(10, CFile::begin);
    file.Write("!", 1);
    EXPECT_EQ(file.GetLength(), 11u);
    file.SeekToBegin();
    char buffer[32] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 11u);
    EXPECT_EQ(std::string(buffer, 6), "abXYef");
    // A seek before the start throws rather than clamping.
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
    // Detach hands over all 11 bytes and leaves the file empty.
    std::vector<BYTE> data = file.Detach();
    EXPECT_EQ(data.size(), 11u);
    EXPECT_EQ(file.GetLength(), 0u);
}

}  // namespace
