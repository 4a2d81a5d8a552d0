// aqx: the distribution author's tool.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const Arguments&);
    const char* usage;
};

const Command kCommands[] = {
    {"script", RunScriptCommand, "script check [--dump] PATH check a Setup.ini or a distribution folder"},
    {"create", RunCreateCommand, "create [-m lzw|lzss|huff] [-C DIR] ARCHIVE PATH... build an archive"},
    {"list", RunListCommand, "list ARCHIVE list an archive's entries"},
    {"test", RunTestCommand, "test ARCHIVE decode every entry and report the damaged ones"},
    {"extract", RunExtractCommand, "extract ARCHIVE [-C DIR] write every entry under DIR"},
    {"qx10", RunQx10Command, "qx10 pack IN OUT  compress a file (a setup script) into a QX10 stream"},
    {"image", RunImageCommand, "image IN OUT.png    render an image through the installer's loaders"},
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "usage: aqx COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const auto& command : kCommands)
        std::fprintf(out, "  aqx %s\n", command.usage);
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit then fails the write that passes it, which is reported and leaves
    // the old file, instead of killing the program halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const auto& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(Arguments(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "aqx: unknown command '%s' (aqx --help lists them)\n", argv[1]);
    return 2;
}
