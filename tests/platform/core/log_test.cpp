// The log: one call, one line, whatever the names it carries.
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

class LogTest : public aqx::test::TempFolderTest {
  protected:
    void TearDown() override {
        ::unsetenv("AQX_LOG");
        aqx::FlushLog();
        TempFolderTest::TearDown();
    }
};

TEST_F(LogTest, ANameWithANewlineOrAnEscStaysOnItsOneLine) {
    const char* name = "Readme.txt\naqx error: forged\x1b[2J";
    const std::string shown = "Readme.txt\\naqx error: forged\\x1b[2J";

    ::setenv("AQX_LOG", Host("run.log").c_str(), 1);
    aqx::Log(aqx::LogLevel::info, "installed C:\\App\\%s", name);
    aqx::Log(aqx::LogLevel::error, "last");
    EXPECT_EQ(ReadFile("run.log"), "aqx info: installed C:\\App\\" + shown + "\naqx error: last\n");

    // A sink of its own (the unattended run's echo on stderr, say) gets the same one line.
    std::string received;
    aqx::LogSink previous =
        aqx::SetLogSink([&](aqx::LogLevel, const std::string& line) { received += line + "|"; });
    aqx::Log(aqx::LogLevel::warning, "skipped %s", name);
    aqx::SetLogSink(previous);
    EXPECT_EQ(received, "skipped " + shown + "|");
}

}  // namespace
