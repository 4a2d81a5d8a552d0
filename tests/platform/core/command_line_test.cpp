#include "platform/core/command_line.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/cstring.h"

namespace {

using aqx::CommandLine;
using aqx::NameQueries;
using Arguments = std::vector<std::string>;

TEST(SplitWindowsArgumentsTest, FollowsTheRunTimeRules) {
    struct Case {
        const char* text;
        Arguments expected;
    };
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\b c\\\\d", {"a\\b", "c\\\\d"}},  // backslashes before no quote are literal
        {"a\\\"b", {"a\"b"}},                 // 2n+1 backslashes: n and a literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},         // 2n: n backslashes, the quote opens
        {"\"C:\\Program Files\\\\\" x", {"C:\\Program Files\\", "x"}},
        {"\"a\"\"b\" c", {"a\"b", "c"}},  // "" inside quotes: a literal quote
        {"\"unclosed arg", {"unclosed arg"}},
        {"trailing   ", {"trailing"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aqx::SplitWindowsArguments(c.text), c.expected) << c.text;
}

// A file system of the names given, compared without regard to case.
NameQueries Existing(std::set<std::string> files, std::set<std::string> folders = {}) {
    auto lower = [](std::string_view text) { return aqx::LowerCopy(text); };
    std::set<std::string> lowerFiles, lowerFolders;
    for (const auto& file : files)
        lowerFiles.insert(lower(file));
    for (const auto& folder : folders)
        lowerFolders.insert(lower(folder));
    NameQueries queries;
    queries.namesFile = [=](std::string_view path) { return lowerFiles.count(lower(path)) > 0; };
    queries.namesFileOrFolder = [=](std::string_view path) {
        return lowerFiles.count(lower(path)) > 0 || lowerFolders.count(lower(path)) > 0;
    };
    return queries;
}

void ExpectLine(const CommandLine& line, const std::string& program, const Arguments& arguments,
                const char* text) {
    EXPECT_EQ(line.program, program) << text;
    EXPECT_EQ(line.arguments, arguments) << text;
}

TEST(ReadCommandLineTest, QuotedProgramIsTakenAsQuoted) {
    auto none = Existing({});
    const char* text = "\"C:\\Program Files\\App\\App.exe\" /s \"two words\"";
    ExpectLine(aqx::ReadCommandLine(text, none), "C:\\Program Files\\App\\App.exe",
               {"/s", "two words"}, text);
    text = "  \"C:\\My App\\run\"x";
    ExpectLine(aqx::ReadCommandLine(text, none), "C:\\My App\\run", {"x"}, text);
    text = "\"C:\\unclosed path";
    ExpectLine(aqx::ReadCommandLine(text, none), "C:\\unclosed path", {}, text);
}

TEST(ReadCommandLineTest, UnquotedProgramWithBlanksEndsAtTheFirstExe) {
    auto none = Existing({});
    const char* text = "C:\\Program Files\\App\\Setup.EXE /X";
    ExpectLine(aqx::ReadCommandLine(text, none), "C:\\Program Files\\App\\Setup.EXE", {"/X"}, text);
    // ".exe" inside a word is no end of the program.
    text = "C:\\My.exedir\\App.exe a";
    ExpectLine(aqx::ReadCommandLine(text, none), "C:\\My.exedir\\App.exe", {"a"}, text);
}

TEST(ReadCommandLineTest, UnquotedProgramIsTheLongestExistingPrefix) {
    // "C:\Program" exists too, as Windows' own trap; the longer name wins.
    auto files = Existing(
        {"C:\\Program", "C:\\Program Files\\App\\tool", "c:\\program files\\app\\read me.txt"});
    const char* text = "c:\\program files\\app\\tool -v c:\\other";
    ExpectLine(aqx::ReadCommandLine(text, files), "c:\\program files\\app\\tool",
               {"-v", "c:\\other"}, text);
    // Without a longer match the shorter existing name is the program.
    text = "C:\\Program Files\\Missing\\tool x";
    ExpectLine(aqx::ReadCommandLine(text, files), "C:\\Program", {"Files\\Missing\\tool", "x"},
               text);
    // A program up to ".exe" is that program even when missing, never "C:\Program".
    text = "C:\\Program Files\\App\\App.exe /s";
    ExpectLine(aqx::ReadCommandLine(text, files), "C:\\Program Files\\App\\App.exe", {"/s"}, text);
    // Nothing exists: the first word, as the file that is not found.
    text = "C:\\No Such\\tool x";
    ExpectLine(aqx::ReadCommandLine(text, Existing({})), "C:\\No", {"Such\\tool", "x"}, text);
}

TEST(ReadCommandLineTest, RestNamingAnExistingFileIsOneArgument) {
    auto files = Existing(
        {"Z:\\usr\\share\\applications\\viewer.desktop", "c:\\program files\\app\\read me.txt"},
        {"c:\\program files\\app"});
    const char* text =
        "Z:\\usr\\share\\applications\\viewer.desktop c:\\program files\\app\\read me.txt  ";
    ExpectLine(aqx::ReadCommandLine(text, files), "Z:\\usr\\share\\applications\\viewer.desktop",
               {"c:\\program files\\app\\read me.txt"}, text);
    text = "Z:\\usr\\share\\applications\\viewer.desktop c:\\program files\\app";
    ExpectLine(aqx::ReadCommandLine(text, files), "Z:\\usr\\share\\applications\\viewer.desktop",
               {"c:\\program files\\app"}, text);
    text = "Z:\\usr\\share\\applications\\viewer.desktop c:\\program files\\app\\other.txt";
    ExpectLine(aqx::ReadCommandLine(text, files), "Z:\\usr\\share\\applications\\viewer.desktop",
               {"c:\\program", "files\\app\\other.txt"}, text);
}

}  // namespace
