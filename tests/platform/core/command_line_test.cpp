/*
 * Checks two ways of reading a Windows-style command line. SplitWindowsArguments splits an
 * argument string by the run-time rules for blanks, quotes and backslashes. ReadCommandLine first
 * separates the program from the rest, asking the NameQueries callbacks which prefixes name
 * existing files or folders. It then either keeps the rest whole or splits it. Existing builds
 * those callbacks from fixed sets of names compared without regard to case, so each case decides
 * exactly what exists.
 */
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
    // Stored names and queried paths are lowered by the same function, which makes every lookup
    // blind to case.
    auto lower = [](std::string_view text) { return aqx::LowerCopy(text); };
    std::set<std::string> lowerFiles, lowerFolders;
    for (const auto& file : files)
        lowerFiles.insert(lower(file));
    for (const auto& folder : folders)
        lowerFolders.insert(lower(folder));
    NameQueries queries;
    // [=] copies the lowered sets into each lambda, so the queries stay valid after this function
    // returns.
    queries.namesFile = [=](std::string_view path) { return lowerFiles.count(lower(path)) > 0; };
    // This query accepts folders as well as files, while namesFile sees only the file set.
    queries.namesFileOrFolder = [=](std::string_view path) {
        return lowerFiles.count(lower(path)) > 0 || lowerFolders.count(lower(path)) > 0;
    };
    return queries;
}

TEST(ReadCommandLineTest, TellsTheProgramFromItsArguments) {
    const NameQueries nothing = Existing({});
    // "C:\Program" exists too, as Windows' own trap.
    const NameQueries programFiles = Existing(
        {"C:\\Program", "C:\\Program Files\\App\\tool", "c:\\program files\\app\\read me.txt"});
    const std::string viewer = "Z:\\usr\\share\\applications\\viewer.desktop";
    // The folder c:\program files\app is only in the folder set, so a rest naming it can be found
    // only by a query that accepts folders.
    const NameQueries viewerAndDocument =
        Existing({viewer, "c:\\program files\\app\\read me.txt"}, {"c:\\program files\\app"});
    struct Case {
        std::string text;
        // Held by reference; the NameQueries objects above are locals that outlive the case array.
        const NameQueries& names;
        std::string program;
        Arguments arguments;
        const char* note;
    };
    // In "c:\program files\app\tool -v c:\other" both c:\program and the full tool path exist
    // despite the different case, and the longer wins, leaving -v and c:\other. A word ending in
    // .exe ends the program even when that file is missing and a shorter name exists.
    const Case cases[] = {
        {"\"C:\\Program Files\\App\\App.exe\" /s \"two words\"",
         nothing,
         "C:\\Program Files\\App\\App.exe",
         {"/s", "two words"},
         "a quoted program as quoted"},
        {"  \"C:\\My App\\run\"x",
         nothing,
         "C:\\My App\\run",
         {"x"},
         "blanks before it are skipped; its closing quote ends it inside a word"},
        {"\"C:\\unclosed path",
         nothing,
         "C:\\unclosed path",
         {},
         "an unclosed quote runs to the end"},
        {"C:\\Program Files\\App\\Setup.EXE /X",
         nothing,
         "C:\\Program Files\\App\\Setup.EXE",
         {"/X"},
         "unquoted with blanks, the program ends at the first .exe"},
        {"C:\\My.exedir\\App.exe a",
         nothing,
         "C:\\My.exedir\\App.exe",
         {"a"},
         ".exe inside a word is no end of the program"},
        {"c:\\program files\\app\\tool -v c:\\other",
         programFiles,
         "c:\\program files\\app\\tool",
         {"-v", "c:\\other"},
         "the longest existing prefix wins"},
        {"C:\\Program Files\\Missing\\tool x",
         programFiles,
         "C:\\Program",
         {"Files\\Missing\\tool", "x"},
         "without a longer match, the shorter existing name"},
        {"C:\\Program Files\\App\\App.exe /s",
         programFiles,
         "C:\\Program Files\\App\\App.exe",
         {"/s"},
         "up to .exe is the program even when missing, never C:\\Program"},
        {"C:\\No Such\\tool x",
         nothing,
         "C:\\No",
         {"Such\\tool", "x"},
         "nothing exists: the first word, as the file that is not found"},
        {viewer + " c:\\program files\\app\\read me.txt  ",
         viewerAndDocument,
         viewer,
         {"c:\\program files\\app\\read me.txt"},
         "a rest naming an existing file is one argument"},
        {viewer + " c:\\program files\\app",
         viewerAndDocument,
         viewer,
         {"c:\\program files\\app"},
         "a rest naming an existing folder is one argument"},
        {viewer + " c:\\program files\\app\\other.txt",
         viewerAndDocument,
         viewer,
         {"c:\\program", "files\\app\\other.txt"},
         "a rest naming nothing is split"},
    };
    // The program and the argument list must both match, and a failure prints the note and the
    // text.
    for (const Case& c : cases) {
        CommandLine line = aqx::ReadCommandLine(c.text, c.names);
        EXPECT_EQ(line.program, c.program) << c.note << ": " << c.text;
        EXPECT_EQ(line.arguments, c.arguments) << c.note << ": " << c.text;
    }
}

}  // namespace
