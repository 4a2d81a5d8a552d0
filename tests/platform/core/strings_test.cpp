/*
 * Checks the case-insensitive helpers that work on CString, and the token and trimming helpers
 * that edit C buffers in place. Each helper is called on a table or a few literal cases, and its
 * return value and the edited text are checked together.
 */
#include "platform/core/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ReplaceNoCase edits target in place and returns how many replacements it made; with all false it
// stops after the first. Matches do not overlap: "xxx" with "xx" gives "yx" and a count of 1. An
// empty find replaces nothing and returns 0.
TEST(ReplaceNoCaseTest, ReplacesWithoutRegardToCase) {
    struct Case {
        const char* target;
        const char* find;
        const char* replacement;
        bool all;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"$(WINDOWS)\\Win.ini", "$(Windows)", "C:\\WINDOWS", true, "C:\\WINDOWS\\Win.ini", 1},
        {"aXbxc", "x", "--", true, "a--b--c", 2},
        {"aXbxc", "x", "--", false, "a--bxc", 1},
        {"KeepCase abc", "ABC", "xyz", true, "KeepCase xyz", 1},
        // The replacement is never searched again, so this cannot loop.
        {"aa", "a", "aa", true, "aaaa", 2},
        {"xxx", "xx", "y", true, "yx", 1},
        {"nothing", "zz", "y", true, "nothing", 0},
        {"empty find", "", "y", true, "empty find", 0},
    };
    for (const auto& c : cases) {
        CString target = c.target;
        EXPECT_EQ(ReplaceNoCase(target, c.find, c.replacement, c.all), c.count) << c.target;
        EXPECT_EQ(target, c.expected) << c.target;
    }
}

TEST(FindNoCaseTest, FindsFromAStartIndex) {
    // The index is zero-based: ".exe" matches ".EXE" at position 10 of "C:\App\APP.EXE /s".
    // Started from 1, "abc" is next found at 3, and a start past the end gives -1.
    EXPECT_EQ(FindNoCase("C:\\App\\APP.EXE /s", ".exe"), 10);
    EXPECT_EQ(FindNoCase("abcABC", "abc", 1), 3);
    EXPECT_EQ(FindNoCase("abc", "x"), -1);
    EXPECT_EQ(FindNoCase("abc", "a", 10), -1);
}

// head receives what precedes the first separator, and text keeps what follows it. With no
// separator the call returns false and changes neither string. A separator at position 0 gives an
// empty head.
TEST(SplitFieldTest, SplitsAtTheFirstSeparatorOnly) {
    CString head = "unchanged", text = "a#b#c";
    EXPECT_TRUE(SplitField(head, text, '#'));
    EXPECT_EQ(head, "a");
    EXPECT_EQ(text, "b#c");

    head = "unchanged";
    text = "abc";
    EXPECT_FALSE(SplitField(head, text, '#'));
    EXPECT_EQ(head, "unchanged");
    EXPECT_EQ(text, "abc");

    text = "\tx";
    EXPECT_TRUE(SplitField(head, text, '\t'));
    EXPECT_EQ(head, "");
    EXPECT_EQ(text, "x");
}

// The token before the delimiter is copied into buffer, and the remainder is moved to the front of
// text. Without a delimiter the call returns false, yet buffer still receives the whole text.
TEST(ExtractTokenTest, TakesTheTokenBeforeTheDelimiter) {
    char buffer[16];
    char text[] = "Key=Val=ue";
    EXPECT_TRUE(ExtractToken(buffer, sizeof buffer, text, '='));
    EXPECT_STREQ(buffer, "Key");
    EXPECT_STREQ(text, "Val=ue");

    char none[] = "NoEquals";
    EXPECT_FALSE(ExtractToken(buffer, sizeof buffer, none, '='));
    EXPECT_STREQ(buffer, "NoEquals");
    EXPECT_STREQ(none, "NoEquals");

    // A token longer than the buffer is cut to fit, never written past it.
    char small[4];
    char longText[] = "abcdefgh=rest";
    EXPECT_TRUE(ExtractToken(small, sizeof small, longText, '='));
    // A 4-byte buffer holds 3 characters plus the terminator, so "abcdefgh" is cut to "abc" while
    // text still loses the whole token.
    EXPECT_STREQ(small, "abc");
    EXPECT_STREQ(longText, "rest");
}

// Only spaces and tabs are trimmed, at both ends and in place. Newlines count as text, and a
// string of blanks alone becomes empty.
TEST(TrimBlanksTest, TrimsSpacesAndTabsOnly) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"  \ta=b \t", "a=b"}, {"a b", "a b"}, {" \t ", ""}, {"", ""}, {"\nx\n", "\nx\n"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        TrimBlanks(text.data());
        EXPECT_STREQ(text.c_str(), c.expected);
    }
}

}  // namespace
