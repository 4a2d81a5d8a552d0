/*
 * Keeps all of aqx's help text in one static table of commands, each with one or more forms (a
 * synopsis and a one-line summary) and a block of details. PrintCommandList walks the whole table
 * to list every form with its summary. ShowCommandHelp and UsageError look a command up by name
 * with Find. The first prints its usage lines, summary sentences and details on stdout and returns
 * 0. The second prints only the usage lines on stderr, or the full list when the name is unknown,
 * and returns kExitUsage.
 */
#include "tools/usage.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// One way to call a command: its synopsis (printed after "aqx ") and a lowercase summary without a
// final period, which ShowCommandHelp turns into a sentence.
struct Form {
    std::string_view synopsis;  // after "aqx "
    std::string_view summary;   // one line for the command list
};

// A command's help; forms keep the order in which they are printed, and details already ends with
// its own newline.
struct CommandHelp {
    std::string_view name;
    std::vector<Form> forms;
    std::string_view details;  // what it does, its options and exit status
};

// The table is built once, on the first call; its string_views refer to string literals, which
// live for the whole program, so references and pointers into it never dangle.
const std::vector<CommandHelp>& Commands() {
    static const std::vector<CommandHelp> commands = {
        {"script",
         {{"script check [--dump] PATH", "check a setup script for what its author must know"}},
         "PATH is a Setup.ini, plain or in the QX10 form, or a distribution folder that holds\n"
         "one. The script is read exactly as the installer reads it; each warning is a line on\n"
         "stdout with the line of the script it comes from.\n"
         "\n"
         "options:\n"
         "  --dump      print what the installer's store holds instead: a [section] line, then\n"
         "              its key=value lines, in byte order, values as stored\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 nothing to say, 1 warnings, 2 the script cannot be read or bad usage\n"},
        {"qx10",
         {{"qx10 pack IN OUT", "compress IN (a setup script) into the QX10 stream OUT"},
          {"qx10 unpack IN OUT", "expand the QX10 stream IN into OUT"}},
         "OUT is written under a temporary name beside it and takes its place only when the\n"
         "conversion succeeded, so a failure leaves OUT as it was. OUT may not be IN, by any\n"
         "name or link.\n"
         "\n"
         "options:\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 done, 1 failed, 2 bad usage\n"},
        {"image",
         {{"image IN OUT.png", "render an image through the installer's loaders as a PNG file"}},
         "IN is a .bmp, .dib or .pcx file, or the name of one of the program's own resources\n"
         "ending in .p (PCX), .b4 or .b8 (bitmaps); the extension picks the loader, whatever its\n"
         "case. OUT.png is written whole or not at all, and may not be IN.\n"
         "\n"
         "options:\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 written, 1 the image cannot be loaded or written, 2 bad usage\n"},
        {"create",
         {{"create [-m lzw|lzss|huff] [-C DIR] ARCHIVE PATH...",
           "build an archive of files and folders"}},
         "Each PATH is a file, or a folder whose files are added recursively. An entry's name\n"
         "is its path relative to DIR, with \"\\\" between folders; entries are written in byte\n"
         "order of their names. The archive is never added to itself, and it replaces ARCHIVE\n"
         "only once it is complete.\n"
         "\n"
         "options:\n"
         "  -m CODEC    the codec of the entries: lzw, lzss (the default) or huff\n"
         "  -C DIR      the folder PATHs and entry names are relative to (default: the current\n"
         "              folder)\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 built, 1 failed, 2 bad usage\n"},
        {"list",
         {{"list ARCHIVE", "list an archive's entries with their sizes"}},
         "Prints a line per entry (unpacked size, packed size, name), then the totals and the\n"
         "codec; a damaged entry is named on stderr.\n"
         "\n"
         "options:\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 listed, 1 the archive or an entry is damaged, 2 bad usage\n"},
        {"test",
         {{"test ARCHIVE", "decode every entry and name the damaged ones"}},
         "Checks that every entry decodes to exactly its unpacked size, and that extracting it\n"
         "would not be refused; each one that fails is named on stderr.\n"
         "\n"
         "options:\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 every entry is whole, 1 damaged entries, 2 bad usage\n"},
        {"extract",
         {{"extract ARCHIVE [-C DIR]", "write every entry of an archive under a folder"}},
         "Each entry is written under DIR at its stored path, creating folders as needed and\n"
         "replacing files already there; a file is written beside its target and renamed into\n"
         "place only when whole, so a damaged entry never replaces one. Refused and named on\n"
         "stderr, while the others are written: a name that is absolute, carries a drive or\n"
         "climbs out with \"..\"; an entry whose file would be the archive itself; an entry that\n"
         "is one file with an earlier one on Windows (the names differ only in case).\n"
         "\n"
         "options:\n"
         "  -C DIR      the folder to extract into (default: the current folder; made when\n"
         "              missing)\n"
         "  -h, --help  show this help\n"
         "\n"
         "exit status: 0 every entry written, 1 failures, 2 bad usage\n"},
        {"bundle",
         {{"bundle [--setup SETUP] DIST OUT", "make one executable file of a distribution folder"},
          {"bundle --check BUNDLE", "check every file a bundle carries"},
          {"bundle --extract BUNDLE DIR", "write a bundle's distribution folder back"}},
         "OUT is SETUP (by default the setup beside aqx, or the one the package installs) with\n"
         "every file of DIST appended, but for DIST's own setup: a file that installs as setup\n"
         "in DIST would, reading its files in place. Each file carries its SHA-256 (and one per\n"
         "MiB), checked as it is read. OUT is written beside its place and renamed there whole.\n"
         "--check reads every file once and names the first damaged one; --extract gives the\n"
         "folder back byte for byte (DIR made when missing; files there are not replaced).\n"
         "\n"
         "options:\n"
         "  --setup SETUP  the program to put before the files\n"
         "  -h, --help     show this help\n"
         "\n"
         "exit status: 0 done, 1 failed (a damaged bundle included), 2 bad usage\n"},
    };
    return commands;
}

// Linear search by exact name; returns a pointer into the static table, or null for an unknown or
// empty name.
const CommandHelp* Find(std::string_view name) {
    for (const CommandHelp& command : Commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

void PrintForms(FILE* out, const CommandHelp& command) {
    // "%-6s" pads "usage:" and later the empty lead to six columns, so every form lines up:
    // "usage: aqx qx10 pack IN OUT" then "       aqx qx10 unpack IN OUT".
    const char* lead = "usage:";
    for (const Form& form : command.forms) {
        // A string_view need not end in a terminator, so the length goes through "%.*s", cast to
        // int as printf requires.
        std::fprintf(out, "%-6s aqx %.*s\n", lead, static_cast<int>(form.synopsis.size()),
                     form.synopsis.data());
        lead = "";
    }
}

}  // namespace

// The list follows the table's order, with one synopsis line and an indented summary line for each
// form, so a command with three forms gives three entries.
void PrintCommandList(FILE* out) {
    std::fputs(
        "usage: aqx COMMAND [ARGUMENTS]\n"
        "       aqx COMMAND --help\n"
        "       aqx --help | --version\n"
        "\n"
        "commands:\n",
        out);
    for (const CommandHelp& command : Commands()) {
        for (const Form& form : command.forms) {
            std::fprintf(out, "  aqx %.*s\n      %.*s\n", static_cast<int>(form.synopsis.size()),
                         form.synopsis.data(), static_cast<int>(form.summary.size()),
                         form.summary.data());
        }
    }
}

// Every argument is scanned, so "-h" or "--help" counts wherever it appears among them.
bool AsksForHelp(const Arguments& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

// True for exactly the names in the table, which is what ShowCommandHelp needs to succeed.
bool HasCommandHelp(std::string_view command) {
    return Find(command) != nullptr;
}

int ShowCommandHelp(std::string_view name) {
    const CommandHelp* command = Find(name);
    // An unknown name gets the usage treatment instead: Find fails again inside UsageError, so the
    // full command list goes to stderr and the status is kExitUsage rather than 0.
    if (!command)
        return UsageError(name);
    PrintForms(stdout, *command);
    std::fputs("\n", stdout);
    for (const Form& form : command->forms) {
        std::string sentence(form.summary);
        // With several forms, each sentence is prefixed with the words that tell it apart; a
        // single form just has its summary capitalised, as in "Check a setup script for what its
        // author must know.".
        if (command->forms.size() > 1) {
            // "aqx qx10 pack: compress ..."
            std::string_view words =
                form.synopsis.substr(0, form.synopsis.find(' ', name.size() + 1));
            sentence = "aqx " + std::string(words) + ": " + sentence;
        } else {
            sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        }
        std::fprintf(stdout, "%s.\n", sentence.c_str());
    }
    // The leading newline leaves a blank line after the sentences; details supply their own final
    // newline.
    std::fprintf(stdout, "\n%.*s", static_cast<int>(command->details.size()),
                 command->details.data());
    return 0;
}

// Used after a mistake: only the usage lines are printed, not the details, so the error output
// stays short.
int UsageError(std::string_view name) {
    if (const CommandHelp* command = Find(name)) {
        PrintForms(stderr, *command);
    } else {
        PrintCommandList(stderr);
    }
    return kExitUsage;
}
