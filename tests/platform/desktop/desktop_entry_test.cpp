/*
 * Tests the desktop entry helpers: quoting arguments into an Exec value, expanding Exec field
 * codes, reading the [Desktop Entry] group of a file, and checking UTF-8. FormatExecValue applies
 * the Exec quoting and then the general value escapes. UnescapeDesktopValue undoes the second
 * layer and ExpandExec the first, so writing and reading can be checked as a round trip.
 */
#include "platform/desktop/desktop_entry.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using aqx::ExecContext;
using Arguments = std::vector<std::string>;

TEST(DesktopEntryExecTest, QuotesReservedCharacters) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    const Case cases[] = {
        {"/usr/bin/viewer", "/usr/bin/viewer"},
        {"a=b,c:d", "a=b,c:d"},
        {"", "\"\""},
        {"/home/me/My App/app", "\"/home/me/My App/app\""},
        {"100%", "100%%"},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"$HOME", "\"\\$HOME\""},
        {"`x`", "\"\\`x\\`\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"~user", "\"~user\""},
        {"a;b&c|d", "\"a;b&c|d\""},
        {"it's", "\"it's\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aqx::QuoteExecArgument(c.argument), c.quoted) << c.argument;
    // The general escapes come on top: each backslash of the quoting is doubled in the file.
    EXPECT_EQ(aqx::FormatExecValue({"wine", "C:\\a b", "50%"}), "wine \"C:\\\\\\\\a b\" 50%%");
}

// Each argument hits a quoting rule. The newline must be kept off the single line, and "%f" and
// "100%%" must come back as literal text, not as field codes.
TEST(DesktopEntryExecTest, WrittenArgumentsReadBackUnchanged) {
    const Arguments arguments = {
        "/opt/My App/run", "",         "  spaced  ", "tab\there", "new\nline", "back\\slash\\",
        "quote\"inside",   "%f",       "100%%",      "$(x)",      "`cmd`",     "#hash",
        "naïve",           "*?<>|&;~",
    };
    std::string value = aqx::FormatExecValue(arguments);
    EXPECT_EQ(value.find('\n'), std::string::npos);
    // An empty ExecContext has no files, so nothing is appended to the arguments.
    auto expanded = aqx::ExpandExec(aqx::UnescapeDesktopValue(value), ExecContext{});
    ASSERT_TRUE(expanded);
    EXPECT_EQ(*expanded, arguments);
}

TEST(DesktopEntryExecTest, ExpandsFieldCodes) {
    ExecContext context{
        {"/d/one.txt", "/d/two words.txt"}, "viewer-icon", "Viewer", "/apps/viewer.desktop"};
    struct Case {
        const char* exec;
        Arguments expected;
    };
    // %f takes the first file, while %F and %U give every file as separate arguments. Inside
    // "--file=%u" the code expands in place, and %i becomes the two arguments --icon and the icon.
    // An argument made only of %d%D%n%N%v%m becomes an empty argument.
    const Case cases[] = {
        {"viewer %f", {"viewer", "/d/one.txt"}},
        {"viewer %U", {"viewer", "/d/one.txt", "/d/two words.txt"}},
        {"viewer --file=%u %i", {"viewer", "--file=/d/one.txt", "--icon", "viewer-icon"}},
        {"viewer --title=%c %k %f",
         {"viewer", "--title=Viewer", "/apps/viewer.desktop", "/d/one.txt"}},
        {"viewer 100%% %d%D%n%N%v%m %F", {"viewer", "100%", "", "/d/one.txt", "/d/two words.txt"}},
        // Without a file field code the files follow the command, as a Windows line has them.
        {"\"/opt/a b/viewer\" -n", {"/opt/a b/viewer", "-n", "/d/one.txt", "/d/two words.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aqx::ExpandExec(c.exec, context), c.expected) << c.exec;
    ExecContext noFiles;
    // With no files, %f and %F drop out entirely rather than leaving empty arguments.
    EXPECT_EQ(aqx::ExpandExec("viewer %f %F", noFiles), (Arguments{"viewer"}));
    // Refused: the unknown code %z, a lone % at the end, an unclosed quote, an empty or blank
    // line, and a line whose only word expands to nothing and so leaves no program.
    for (const char* invalid : {"viewer %z", "viewer 50%", "\"viewer", "", "  ", "%f"})
        EXPECT_FALSE(aqx::ExpandExec(invalid, noFiles)) << invalid;
}

class DesktopEntryFileTest : public aqx::test::TempFolderTest {};

// Only keys of [Desktop Entry] count; [Other] before it and [Desktop Action New] after it are
// ignored. Name[de] is not stored, so values holds 2 keys. Blanks around "=" are trimmed, and "\s"
// reads as a space. For Exec, the four backslashes in the file become two on reading, and
// SplitExec turns those into the single one of a\b.
TEST_F(DesktopEntryFileTest, ReadsTheDesktopEntryGroupOnly) {
    std::string path =
        WriteFile("x.desktop",
                  "# comment\r\n[Other]\r\nName=wrong\r\n"
                  "[Desktop Entry]\r\nName = Viewer\\sApp\r\nName[de]=Betrachter\r\n"
                  "Exec=viewer \"a\\\\\\\\b\" %f\r\n[Desktop Action New]\r\nExec=no\r\n");
    auto entry = aqx::ReadDesktopEntry(path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Get("Name"), "Viewer App");
    EXPECT_EQ(entry->Get("Exec"), "viewer \"a\\\\b\" %f");
    EXPECT_EQ(entry->values.size(), 2u);
    EXPECT_EQ(aqx::SplitExec(entry->Get("Exec")), (Arguments{"viewer", "a\\b", "%f"}));

    // A file without the group, and a missing file, both give no entry.
    EXPECT_FALSE(aqx::ReadDesktopEntry(WriteFile("none.desktop", "Name=x\n")));
    EXPECT_FALSE(aqx::ReadDesktopEntry(Host("missing.desktop")));
}

TEST(Utf8Test, TellsWellFormedText) {
    // The rejected cases, in the order written, are a lone Windows code page byte, an overlong
    // form, a surrogate, a cut-off sequence and a code point above U+10FFFF.
    EXPECT_TRUE(aqx::IsValidUtf8("plain"));
    EXPECT_TRUE(aqx::IsValidUtf8("na\xc3\xafve \xe2\x82\xac \xf0\x9f\x98\x80"));
    for (const char* invalid :
         {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(aqx::IsValidUtf8(invalid)) << invalid;
}

}  // namespace
