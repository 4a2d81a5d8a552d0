// The progress line: silent for the first second, then redrawn at most ten times a second,
// and erased before other messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/progress.h"

namespace {

TEST(ProgressDisplayTest, AppearsAfterASecondAndErasesItself) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    double now = 0;
    {
        aqx::ProgressDisplay progress("aqx test", 2'000'000, stream, true, [&] { return now; });
        progress.Advance(500'000);  // within the first second: nothing
        std::fflush(stream);
        EXPECT_EQ(std::string(text, size), "");
        now = 1.5;
        progress.Advance(500'000);
        now = 1.55;
        progress.Advance(500'000);  // too soon after the last drawing
        std::fflush(stream);
        EXPECT_EQ(std::string(text, size), "\raqx test:  50% (1.0 MB of 2.0 MB)\x1b[K");
        progress.Clear();
    }
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), "\raqx test:  50% (1.0 MB of 2.0 MB)\x1b[K\r\x1b[K");
    std::free(text);
}

TEST(ProgressDisplayTest, ShowsNothingWhenNotATerminal) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    double now = 10;
    {
        aqx::ProgressDisplay progress("aqx extract", 100, stream, false, [&] { return now; });
        now = 20;
        progress.Advance(50);
    }
    std::fclose(stream);
    EXPECT_EQ(size, 0u);
    std::free(text);
}

}  // namespace
