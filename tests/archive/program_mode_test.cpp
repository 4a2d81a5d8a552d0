/*
 * Checks MarkExecutableIfProgram on files whose first bytes either look like a program (an ELF
 * header, a #! line) or do not. For programs it must say so and add an execute bit beside each
 * read bit already set; a link, a folder and a missing path must all give false.
 */
#include "archive/program_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class MarkExecutableTest : public aqx::test::TempFolderTest {};

TEST_F(MarkExecutableTest, ProgramsBecomeExecutableWhereverReadable) {
    struct Case {
        const char* name;
        std::string contents;
        mode_t before;
        bool program;
        mode_t after;
    };
    // Execute follows read bit by bit: 0640 gives 0750, since owner and group read each gain
    // execute and the others have neither.
    const Case cases[] = {
        {"elf",
         std::string("\x7f"
                     "ELF\x02\x01",
                     6),
         0644, true, 0755},
        {"script", "#!/bin/sh\necho\n", 0640, true, 0750},
        {"private", "#!", 0600, true, 0700},
        {"text", "plain text", 0644, false, 0644},
        {"short",
         "\x7f"
         "EL",
         0644, false, 0644},
        {"empty", "", 0644, false, 0644},
    };
    for (const auto& c : cases) {
        std::string path = WriteFile(c.name, c.contents);
        ::chmod(path.c_str(), c.before);
        EXPECT_EQ(aqx::MarkExecutableIfProgram(path), c.program) << c.name;
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // 07777 keeps the permission and special bits and drops st_mode's file-type bits.
        EXPECT_EQ(info.st_mode & 07777, c.after) << c.name;
    }
    // A link is not followed, a folder or a missing file is no program.
    fs::create_symlink(Host("text"), Host("link"));
    EXPECT_FALSE(aqx::MarkExecutableIfProgram(Host("link")));
    EXPECT_FALSE(aqx::MarkExecutableIfProgram(m_root));
    EXPECT_FALSE(aqx::MarkExecutableIfProgram(Host("missing")));
}

}  // namespace
