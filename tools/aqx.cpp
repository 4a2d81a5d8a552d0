// aqx: the distribution author's tool.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/printable.h"
#include "platform/core/product.h"
#include "platform/core/version.h"
#include "tools/commands.h"
#include "tools/usage.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const Arguments&);
};

// Each has its help in usage.cpp under the same name.
const Command kCommands[] = {
    {"script", RunScriptCommand},   {"qx10", RunQx10Command},     {"image", RunImageCommand},
    {"create", RunCreateCommand},   {"list", RunListCommand},     {"test", RunTestCommand},
    {"extract", RunExtractCommand}, {"bundle", RunBundleCommand},
};

const Command* FindCommand(const std::string& name) {
    for (const auto& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

int Unknown(const char* what, const std::string& name) {
    std::fprintf(stderr, "aqx: unknown %s '%s' (aqx --help lists the commands)\n", what,
                 aqx::Printable(name).c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    aqx::SetProductName("aqx");
    // A file-size limit then fails the write that passes it, which is reported and leaves
    // the old file, instead of killing the program halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        PrintCommandList(stderr);
        return kExitUsage;
    }
    std::string first = argv[1];
    Arguments args(argv + 2, argv + argc);
    if (first == "--help" || first == "-h") {
        PrintCommandList(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("aqx %s\n", aqx::kVersion);
        return 0;
    }
    if (first == "help") {
        // "aqx help extract" is "aqx extract --help".
        if (args.empty()) {
            PrintCommandList(stdout);
            return 0;
        }
        return FindCommand(args[0]) ? ShowCommandHelp(args[0]) : Unknown("command", args[0]);
    }
    if (first.size() > 1 && first[0] == '-')
        return Unknown("option", first);
    const Command* command = FindCommand(first);
    if (!command)
        return Unknown("command", first);
    if (AsksForHelp(args))
        return ShowCommandHelp(command->name);
    return command->run(args);
}
