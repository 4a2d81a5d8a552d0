// aqx --help, --version, each command's help and the mistakes in calling it, through the
// real binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/version.h"
#include "tests/support/run_process.h"

namespace {

using aqx::test::ProcessResult;
using aqx::test::RunProcess;
using aqx::test::ToolPath;

// Runs the built aqx binary with these arguments and returns its exit code together with what it
// wrote on stdout and stderr.
ProcessResult Aqx(const std::vector<std::string>& args) {
    return RunProcess(ToolPath("aqx"), args);
}

// Rebuilds the command line for failure messages: {"help", "extract"} gives "aqx help extract".
std::string Describe(const std::vector<std::string>& args) {
    std::string text = "aqx";
    for (const auto& arg : args)
        text += " " + arg;
    return text;
}

TEST(HelpTest, HelpListsEveryCommandAndSubcommandOnStdout) {
    // Each form must appear somewhere in the top-level help. The trailing newline makes each entry
    // match only a whole line, so "aqx test ARCHIVE" cannot be met by a line that goes on past
    // ARCHIVE.
    const char* const forms[] = {
        "aqx script check [--dump] PATH\n",
        "aqx qx10 pack IN OUT\n",
        "aqx qx10 unpack IN OUT\n",
        "aqx image IN OUT.png\n",
        "aqx create [-m lzw|lzss|huff] [-C DIR] ARCHIVE PATH...\n",
        "aqx list ARCHIVE\n",
        "aqx test ARCHIVE\n",
        "aqx extract ARCHIVE [-C DIR]\n",
    };
    // Each of the three ways to ask for help is held to the same checks: status 0, empty stderr,
    // and the full list on stdout.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
        auto result = Aqx(args);
        EXPECT_EQ(result.exitCode, 0) << Describe(args);
        EXPECT_EQ(result.err, "") << Describe(args);
        // rfind with position 0 can only match at the very start, so this checks that stdout
        // begins with the usage line.
        EXPECT_EQ(result.out.rfind("usage: aqx COMMAND", 0), 0u) << result.out;
        for (const char* form : forms)
            EXPECT_NE(result.out.find(form), std::string::npos) << form << "in:\n" << result.out;
    }
    // Without a command it is a mistake: the same list, on stderr.
    auto bare = Aqx({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, "");
    // The bare call's stderr must equal, byte for byte, what --help prints on stdout, so the two
    // texts cannot drift apart.
    EXPECT_EQ(bare.err, Aqx({"--help"}).out);
}

TEST(HelpTest, VersionIsTheBuildsOwn) {
    auto result = Aqx({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("aqx ") + aqx::kVersion + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(HelpTest, EachCommandExplainsItsUsageAndOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string usage;                 // how the help begins
        std::vector<std::string> options;  // options it explains besides -h, --help
    };
    // Usage is matched only as a prefix. "usage: aqx qx10 pack" for the pack and unpack cases
    // therefore shows that each one prints the whole qx10 help. The -h after "unpack in out" still
    // wins over the positional arguments. "extract missing.aqx --help" succeeds even though no
    // such archive exists.
    const Case cases[] = {
        {{"script", "--help"}, "usage: aqx script check [--dump] PATH\n", {"--dump "}},
        {{"script", "check", "-h"}, "usage: aqx script check", {"--dump "}},
        {{"qx10", "--help"}, "usage: aqx qx10 pack IN OUT\n       aqx qx10 unpack IN OUT\n", {}},
        {{"qx10", "pack", "--help"}, "usage: aqx qx10 pack", {}},
        {{"qx10", "unpack", "in", "out", "-h"}, "usage: aqx qx10 pack", {}},
        {{"image", "-h"}, "usage: aqx image IN OUT.png\n", {}},
        {{"create", "--help"},
         "usage: aqx create [-m lzw|lzss|huff] [-C DIR] ARCHIVE PATH...\n",
         {"-m CODEC ", "-C DIR "}},
        {{"list", "--help"}, "usage: aqx list ARCHIVE\n", {}},
        {{"test", "-h"}, "usage: aqx test ARCHIVE\n", {}},
        {{"extract", "missing.aqx", "--help"},
         "usage: aqx extract ARCHIVE [-C DIR]\n",
         {"-C DIR "}},
        {{"help", "extract"}, "usage: aqx extract ARCHIVE [-C DIR]\n", {"-C DIR "}},
    };
    for (const Case& c : cases) {
        auto result = Aqx(c.args);
        EXPECT_EQ(result.exitCode, 0) << Describe(c.args) << ": " << result.err;
        EXPECT_EQ(result.err, "") << Describe(c.args);
        EXPECT_EQ(result.out.rfind(c.usage, 0), 0u) << result.out;
        // Every command's help lists -h, --help on a line of its own, with this exact indent and
        // spacing.
        EXPECT_NE(result.out.find("\n  -h, --help  show this help\n"), std::string::npos)
            << result.out;
        // Each help text must also contain an "exit status: " part.
        EXPECT_NE(result.out.find("exit status: "), std::string::npos) << result.out;
        // Options are looked for at the start of a line after two spaces. The trailing space in
        // each entry stops "-C DIR " from matching a longer word.
        for (const std::string& option : c.options)
            EXPECT_NE(result.out.find("\n  " + option), std::string::npos) << option << result.out;
    }
}

TEST(HelpTest, UnknownCommandsAndOptionsAreSaidOnStderrWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message names the command level where parsing stopped, e.g. "aqx qx10 pack:" for an
    // unknown option after pack, and plain "aqx:" at the top.
    const Case cases[] = {
        {{"frobnicate"}, "aqx: unknown command 'frobnicate'"},
        {{"--verbose"}, "aqx: unknown option '--verbose'"},
        {{"help", "frobnicate"}, "aqx: unknown command 'frobnicate'"},
        {{"script", "lint", "x"}, "aqx script: unknown command 'lint'"},
        {{"script", "check", "--all", "x"}, "aqx script check: unknown option '--all'"},
        {{"qx10", "squeeze", "in", "out"}, "aqx qx10: unknown command 'squeeze'"},
        {{"qx10", "pack", "-9", "in", "out"}, "aqx qx10 pack: unknown option '-9'"},
        {{"image", "--scale", "in.bmp", "out.png"}, "aqx image: unknown option '--scale'"},
        {{"create", "-v", "x.aqx", "in"}, "aqx create: unknown option '-v'"},
        {{"list", "-l", "x.aqx"}, "aqx list: unknown option '-l'"},
        {{"test", "x.aqx", "--quick"}, "aqx test: unknown option '--quick'"},
        {{"extract", "x.aqx", "-o", "dir"}, "aqx extract: unknown option '-o'"},
    };
    for (const Case& c : cases) {
        auto result = Aqx(c.args);
        EXPECT_EQ(result.exitCode, 2) << Describe(c.args);
        EXPECT_EQ(result.out, "") << Describe(c.args);
        // Only the start of stderr is fixed, because usage lines may follow the message.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
}

}  // namespace
