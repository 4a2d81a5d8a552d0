// Printable: what a name looks like on the terminal and in the log.
#include "platform/core/printable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using aqx::Printable;

TEST(PrintableTest, EscapesControlsDelC1AndInvalidUtf8AndKeepsText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Readme.txt", "Readme.txt"},
        {"", ""},
        {"a\nforged line", "a\\nforged line"},
        {"tab\there\r", "tab\\there\\r"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        // C1 controls: NEL and CSI in UTF-8; U+00A0 is the first character that is not one.
        {"\xc2\x85\xc2\x9b"
         "2J",
         "\\xc2\\x85\\xc2\\x9b2J"},
        {"\xc2\xa0", "\xc2\xa0"},
        // Accents, CJK, an emoji: valid UTF-8 of two, three and four bytes.
        {"Caf\xc3\xa9 \xe8\xaa\xac\xe6\x98\x8e \xf0\x9f\x93\xa6",
         "Caf\xc3\xa9 \xe8\xaa\xac\xe6\x98\x8e \xf0\x9f\x93\xa6"},
        // Invalid UTF-8: a stray continuation, a lead byte cut short, an overlong "/", a
        // surrogate, a code point above U+10FFFF, bytes that never occur.
        {"\x80x", "\\x80x"},
        {"\xc3", "\\xc3"},
        {"\xe8\xaa", "\\xe8\\xaa"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xfe\xff", "\\xfe\\xff"},
        // Backslashes: as they are, in paths and before what follows them.
        {"C:\\Program Files\\App\\Readme.txt", "C:\\Program Files\\App\\Readme.txt"},
        {"C:\\temp\\new\\x.dat", "C:\\temp\\new\\x.dat"},
        {"a\\\nb", "a\\\\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

TEST(PrintableTest, AnyBytesComeOutOnOneLineWithoutControls) {
    std::mt19937 random(7);
    const std::string alphabet =
        "\\nrtx\n\t\x1b\x7f\xc2\x85\x9b\xe8\xaa\xac\xf0\x9f\x93\xa6"
        "aZ";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = random() % 12; i > 0; --i) {
            text += round % 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        }
        std::string shown = Printable(text);
        for (char ch : shown) {
            auto byte = static_cast<std::uint8_t>(ch);
            ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << shown;
        }
        ASSERT_EQ(shown.find("\xc2\x85"), std::string::npos) << shown;
        ASSERT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
    }
}

}  // namespace
