// aqx create | list | test | extract: building and reading archives.
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_builder.h"
#include "archive/archive_extract.h"
#include "archive/archive_reader.h"
#include "archive/entry_name.h"
#include "platform/core/bundle.h"
#include "platform/core/cstring.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "tools/commands.h"
#include "tools/progress.h"
#include "tools/same_file.h"
#include "tools/usage.h"

namespace {

namespace fs = std::filesystem;

// The usage exit code is kept apart from this plain failure code.
constexpr int kExitFailure = 1;

// Messages name entries, whose names may hold any bytes: they reach the terminal escaped.
int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "aqx %s: %s\n", command, aqx::Printable(message).c_str());
    return kExitFailure;
}

// A mistake in the arguments: what it was, then the command's usage.
int BadUsage(const char* command, const std::string& message) {
    std::fprintf(stderr, "aqx %s: %s\n", command, aqx::Printable(message).c_str());
    // Prints the message, then returns whatever UsageError prints and returns for the command.
    return UsageError(command);
}

// The one positional argument of list and test; false (after saying why) when it is not so.
bool TakeArchiveArgument(const char* command, const Arguments& args, std::string& path) {
    // Options are checked first, so an unknown option is named even when the count is also wrong;
    // a lone '-' passes as a path.
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            BadUsage(command, "unknown option '" + arg + "'");
            return false;
        }
    }
    // No path, or more than one, prints only the usage.
    if (args.size() != 1) {
        UsageError(command);
        return false;
    }
    path = args[0];
    return true;
}

// Options "-x VALUE" among positional arguments; false on an unknown or incomplete one.
bool ParseArguments(const Arguments& args, const std::string& letters,
                    std::map<char, std::string>& options, std::vector<std::string>& positional,
                    std::string& error) {
    // A lone '-' and anything not starting with '-' are positional, and options may come anywhere:
    // 'a.aqx -C out x' gives C=out and the positionals a.aqx and x. A repeated option keeps its
    // last value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg.size() != 2 || letters.find(arg[1]) == std::string::npos) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "option '" + arg + "' needs a value";
            return false;
        }
        // The ++i consumes the value, so it is not read again as a positional argument, even if it
        // starts with '-'.
        options[arg[1]] = args[++i];
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// aqx create

struct SourceFile {
    std::string name;  // entry name, "\" between folders
    std::string host;  // where the bytes are
    // 0 when the size cannot be read; it only feeds the total and the progress display.
    std::uint64_t size = 0;
};

// Compares device and inode, so the archive is recognised under another path or through a link; a
// path that cannot be stat'ed never matches.
bool SameFile(const fs::path& path, const struct stat& other) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == other.st_dev &&
           info.st_ino == other.st_ino;
}

// Adds the file or the folder's files at host (relative path relative) to files.
bool CollectPath(const fs::path& base, const std::string& given,
                 std::map<std::string, SourceFile>& files, const struct stat* archive,
                 std::string& error) {
    // Names are relative to base after normalising: with base /src, 'a/../b/c.txt' becomes host
    // /src/b/c.txt and entry name b\c.txt, while '../x' is refused.
    fs::path host = (base / given).lexically_normal();
    fs::path relative = host.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
        error = "'" + given + "' is not inside the folder the names are relative to";
        return false;
    }
    std::error_code status;
    if (!fs::exists(host, status)) {
        error = "'" + given + "' does not exist";
        return false;
    }
    auto add = [&](const fs::path& file) -> bool {
        if (archive && SameFile(file, *archive))
            return true;  // never the archive itself
        std::string name = file.lexically_relative(base).generic_string();
        // After the swap below, a backslash in a host name could not be told from a folder
        // separator.
        if (name.find('\\') != std::string::npos) {
            error = "cannot add '" + file.string() +
                    "': its name holds a backslash, which separates folders";
            return false;
        }
        std::replace(name.begin(), name.end(), '/', '\\');
        std::error_code sizeError;
        std::uint64_t size = fs::file_size(file, sizeError);
        // Keyed by entry name, so a file reached through two given paths is stored once, with the
        // host from the last one.
        files[name] = SourceFile{name, file.string(), sizeError ? 0 : size};
        return true;
    };
    if (fs::is_regular_file(host, status)) {
        // Naming the archive itself is an error, while the archive met inside a folder walk is
        // quietly skipped by add.
        if (archive && SameFile(host, *archive)) {
            error = "will not add the archive to itself ('" + given + "')";
            return false;
        }
        return add(host);
    }
    if (!fs::is_directory(host, status)) {
        error = "'" + given + "' is neither a file nor a folder";
        return false;
    }
    std::error_code walkError;
    // The walk stops at the first error, which is reported after the loop.
    for (fs::recursive_directory_iterator it(host, walkError), end; !walkError && it != end;
         it.increment(walkError)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            if (!add(it->path()))
                return false;
        } else if (!it->is_directory(typeError)) {
            // Anything that is neither a regular file nor a folder, such as a dangling link, is
            // reported and skipped without failing the command.
            std::fprintf(stderr, "aqx create: skipping '%s': not a regular file\n",
                         aqx::Printable(it->path().string()).c_str());
        }
    }
    if (walkError) {
        error = "cannot read the folder '" + given + "': " + walkError.message();
        return false;
    }
    return true;
}

int RunCreate(const Arguments& args) {
    std::map<char, std::string> options;
    std::vector<std::string> positional;
    std::string error;
    if (!ParseArguments(args, "mC", options, positional, error))
        return BadUsage("create", error);
    // The archive plus at least one source.
    if (positional.size() < 2)
        return UsageError("create");
    PackedKind kind = kindLzss;
    if (options.count('m')) {
        const std::string& method = options['m'];
        // lzss unless -m names another codec; kindNone doubles as the marker for an unknown name.
        kind = method == "lzw"    ? kindLzw
               : method == "lzss" ? kindLzss
               : method == "huff" ? kindHuff
                                  : kindNone;
        if (kind == kindNone)
            return BadUsage("create", "unknown codec '" + method + "' (lzw, lzss or huff)");
    }
    std::string folder = options.count('C') ? options['C'] : ".";
    const std::string& archivePath = positional[0];

    auto baseHost = HostPathOf(folder);
    std::error_code status;
    if (!baseHost || !fs::is_directory(*baseHost, status))
        return Fail("create", "'" + folder + "' is not a folder");
    fs::path base = fs::path(*baseHost).lexically_normal();
    auto archiveHost = HostPathOf(archivePath);
    if (!archiveHost)
        return Fail("create", "'" + archivePath + "' is not a path on this machine");
    struct stat archiveInfo;
    // When the archive does not exist yet, there is nothing to exclude, so CollectPath gets
    // nullptr.
    bool archiveExists = ::stat(archiveHost->c_str(), &archiveInfo) == 0;

    std::map<std::string, SourceFile> files;  // byte order of the names
    for (std::size_t i = 1; i < positional.size(); ++i) {
        if (!CollectPath(base, positional[i], files, archiveExists ? &archiveInfo : nullptr,
                         error)) {
            return Fail("create", error);
        }
    }

    // The sizes are summed before writing and set the progress display's total.
    std::uint64_t total = 0;
    for (const auto& [name, file] : files)
        total += file.size;
    aqx::ArchiveBuilder builder(kind);
    // Begin runs only after every source has been collected, so a bad source fails before Begin is
    // called.
    if (!builder.Begin(archivePath, error))
        return Fail("create", error);
    aqx::ProgressDisplay progress("aqx create", total);
    for (const auto& [name, file] : files) {
        if (!builder.AddFile(name, file.host, error,
                             [&](std::uint64_t bytes) { progress.Advance(bytes); })) {
            // The progress line is cleared before each failure message.
            progress.Clear();
            return Fail("create", error);
        }
    }
    if (!builder.Finish(error)) {
        progress.Clear();
        return Fail("create", error);
    }
    progress.Clear();
    // One entry prints 'entry'; any other count prints 'entries'.
    std::printf("%s: %zu entr%s, %" PRIu64 " bytes (%s)\n", aqx::Printable(archivePath).c_str(),
                files.size(), files.size() == 1 ? "y" : "ies", total, aqx::KindName(kind));
    return 0;
}

// ---------------------------------------------------------------------------------------
// aqx list, aqx test

bool OpenArchive(const char* command, const std::string& path, aqx::ArchiveReader& reader) {
    std::string error;
    if (reader.Open(path, error))
        return true;
    Fail(command, path + ": " + error);
    return false;
}

// A bundle, for list and test: its files, and what each archive among them holds; nullopt
// when path is no bundle.
std::optional<aqx::BundleIndex> OpenBundle(const char* command, const std::string& path,
                                           int& status) {
    std::string why;
    auto host = HostPathOf(path);
    // A member of a bundle ("acme.run/Setup.aqx") is read as the archive it is.
    if (!host || !aqx::IsHostFile(*host))
        return std::nullopt;
    auto index = aqx::ReadBundleIndex(*host, why);
    // A non-empty why sets status to Fail's code; callers use a returned index first and look at
    // status only when none came back.
    if (!why.empty())
        status = Fail(command, path + ": " + why);
    return index;
}

bool IsArchiveMember(const aqx::BundleMember& member) {
    const std::string& name = member.path;
    // Only top-level members whose name ends in .aqx, in any case, with something before it:
    // 'Setup.aqx' counts, 'data/Setup.aqx' and '.aqx' do not.
    return name.find('/') == std::string::npos && name.size() > 4 &&
           aqx::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".aqx");
}

// Declared ahead so ForEachBundleArchive can call back into them for each member archive.
int RunList(const Arguments& args);
int RunTest(const Arguments& args);

// Lists or tests a bundle: its files, then each archive among them as a member path.
int ForEachBundleArchive(const char* command, const std::string& path,
                         const aqx::BundleIndex& index, int (*run)(const Arguments&)) {
    int status = 0;
    if (std::string(command) == "list") {
        std::printf("%12s %6s  %s\n", "size", "mode", "file");
        for (const aqx::BundleMember& member : index.members)
            std::printf("%12" PRIu64 " %6o  %s\n", member.size, member.mode,
                        aqx::Printable(member.path).c_str());
        std::printf("%12" PRIu64 "         setup, then %zu files\n", index.programSize,
                    index.members.size());
    } else {
        std::string why;
        auto host = HostPathOf(path);
        if (!host || !aqx::CheckBundle(*host, index, why))
            status = Fail(command, path + ": " + why);
        else
            std::printf("%s: all %zu files are whole\n", aqx::Printable(path).c_str(),
                        index.members.size());
    }
    for (const aqx::BundleMember& member : index.members) {
        if (!IsArchiveMember(member))
            continue;
        std::printf("\n%s:\n", aqx::Printable(path + "/" + member.path).c_str());
        // The flush keeps the heading ahead of anything the member run prints to stderr.
        std::fflush(stdout);
        // The member path is no host file, so OpenBundle returns nullopt and the run reads it as
        // an archive; the highest exit code of all the runs is returned.
        status = std::max(status, run({path + "/" + member.path}));
    }
    return status;
}

int RunList(const Arguments& args) {
    std::string path;
    if (!TakeArchiveArgument("list", args, path))
        return kExitUsage;
    int failed = 0;
    // A bundle is handled as a whole; failed matters only when no index came back.
    if (auto bundle = OpenBundle("list", path, failed))
        return ForEachBundleArchive("list", path, *bundle, RunList);
    if (failed)
        return failed;
    aqx::ArchiveReader reader;
    if (!OpenArchive("list", path, reader))
        return kExitFailure;
    int damaged = 0;
    std::uint64_t unpacked = 0, packed = 0;
    std::printf("%12s %12s  %s\n", "unpacked", "packed", "name");
    aqx::ArchiveEntry entry;
    while (reader.Next(entry)) {
        std::printf("%12u %12u  %s\n", entry.unpackedSize, entry.packedSize,
                    aqx::Printable(entry.name).c_str());
        unpacked += entry.unpackedSize;
        packed += entry.packedSize;
        // A damaged entry is reported and counted, but the listing goes on; the flush keeps the
        // stdout lines ahead of the stderr message.
        if (!entry.problem.empty()) {
            std::fflush(stdout);
            Fail("list", path + ": '" + entry.name + "' is damaged: " + entry.problem);
            ++damaged;
        }
    }
    std::printf("%12" PRIu64 " %12" PRIu64 "  %d entr%s, codec %s\n", unpacked, packed,
                reader.NameCount(), reader.NameCount() == 1 ? "y" : "ies",
                aqx::KindName(reader.Kind()));
    // A problem with the archive as a whole fails the command even when every entry was fine.
    if (!reader.Problem().empty()) {
        std::fflush(stdout);
        return Fail("list", path + ": " + reader.Problem());
    }
    return damaged ? kExitFailure : 0;
}

int RunTest(const Arguments& args) {
    std::string path;
    if (!TakeArchiveArgument("test", args, path))
        return kExitUsage;
    int failed = 0;
    if (auto bundle = OpenBundle("test", path, failed))
        return ForEachBundleArchive("test", path, *bundle, RunTest);
    if (failed)
        return failed;
    aqx::ArchiveReader reader;
    if (!OpenArchive("test", path, reader))
        return kExitFailure;
    aqx::ProgressDisplay progress("aqx test", reader.TotalUnpacked());
    int damaged = 0;
    aqx::EntryNameClashes clashes;
    aqx::ArchiveEntry entry;
    while (reader.Next(entry)) {
        // Decoding passes the bytes only to this callback, which advances the progress and returns
        // true every time.
        std::string problem = reader.Decode(entry, [&](const BYTE*, UINT count) {
            progress.Advance(count);
            return true;
        });
        // What extraction would refuse, found in the same order.
        std::string refusal = aqx::UnsafeNameReason(entry.name);
        // A name that fails the safety check never reaches the clash check.
        if (refusal.empty())
            refusal = clashes.Check(entry.name);
        // A decode problem takes precedence; a refusal is reported only for an entry that decodes.
        if (problem.empty() && !refusal.empty())
            problem = "it would be refused: " + refusal;
        if (!problem.empty()) {
            progress.Clear();
            Fail("test", path + ": '" + entry.name + "' is damaged: " + problem);
            ++damaged;
        }
    }
    progress.Clear();
    if (!reader.Problem().empty()) {
        Fail("test", path + ": " + reader.Problem());
        // A whole-archive problem counts as one more damaged item.
        ++damaged;
    }
    if (damaged) {
        return Fail("test", path + ": " + std::to_string(damaged) + " of " +
                                std::to_string(reader.NameCount()) + " entries are damaged");
    }
    std::printf("%s: all %d entries are whole\n", aqx::Printable(path).c_str(), reader.NameCount());
    return 0;
}

// ---------------------------------------------------------------------------------------
// aqx extract

class ExtractReport : public aqx::ExtractObserver {
  public:
    ExtractReport(const std::string& path, aqx::ProgressDisplay& progress)
        : m_path(path), m_progress(progress) {}

    void OnEntryStart(const aqx::ArchiveEntry&) override { m_entryBytes = 0; }
    void OnBytes(std::uint64_t count) override {
        m_entryBytes += count;
        m_progress.Advance(count);
    }
    void OnEntryDone(const aqx::ArchiveEntry& entry, const std::string& failure) override {
        // Tops up the progress for bytes never reported: unpackedSize 100 with 60 seen adds 40, so
        // the display stays in step when an entry fails or is skipped.
        if (entry.unpackedSize > m_entryBytes)
            m_progress.Advance(entry.unpackedSize - m_entryBytes);
        if (failure.empty())
            return;
        m_progress.Clear();
        Fail("extract", m_path + ": '" + entry.name + "' " + failure);
    }

  private:
    // References: the path and the progress display must outlive the report, as they do in
    // RunExtract.
    const std::string& m_path;
    aqx::ProgressDisplay& m_progress;
    std::uint64_t m_entryBytes = 0;
};

int RunExtract(const Arguments& args) {
    std::map<char, std::string> options;
    std::vector<std::string> positional;
    std::string error;
    if (!ParseArguments(args, "C", options, positional, error))
        return BadUsage("extract", error);
    if (positional.size() != 1)
        return UsageError("extract");
    const std::string& path = positional[0];
    std::string folder = options.count('C') ? options['C'] : ".";
    int unreadable = 0;
    // A bundle's index is used even when OpenBundle also reported a problem with it.
    if (auto bundle = OpenBundle("extract", path, unreadable)) {
        // A bundle's files come out as they went in: its archives stay archives.
        std::string why;
        auto host = HostPathOf(path);
        auto folderHost = HostPathOf(folder);
        if (!host || !folderHost || !aqx::ExtractBundle(*host, *bundle, *folderHost, why))
            return Fail("extract", path + ": " + why);
        std::printf("%s: %zu files extracted into %s\n", aqx::Printable(path).c_str(),
                    bundle->members.size(), aqx::Printable(folder).c_str());
        return 0;
    }
    if (unreadable)
        return unreadable;
    aqx::ArchiveReader reader;
    if (!OpenArchive("extract", path, reader))
        return kExitFailure;
    auto folderHost = HostPathOf(folder);
    std::error_code status;
    // An existing folder is used as it is; otherwise it is created along with any missing parents.
    if (!folderHost ||
        (!fs::is_directory(*folderHost, status) && !fs::create_directories(*folderHost, status))) {
        return Fail("extract", "cannot create the folder '" + folder + "'");
    }
    aqx::ProgressDisplay progress("aqx extract", reader.TotalUnpacked());
    ExtractReport report(path, progress);
    aqx::ExtractSummary summary = aqx::ExtractArchive(reader, path, folder, report);
    progress.Clear();
    int failed = summary.failed;
    if (!reader.Problem().empty()) {
        Fail("extract", path + ": " + reader.Problem());
        ++failed;
    }
    if (failed) {
        return Fail("extract", path + ": " + std::to_string(summary.failed) + " of " +
                                   std::to_string(reader.NameCount()) +
                                   " entries were not extracted");
    }
    std::printf("%s: %d entries extracted into %s\n", aqx::Printable(path).c_str(), summary.written,
                aqx::Printable(folder).c_str());
    return 0;
}

}  // namespace

// These entry points are named in aqx's command table, and each one only forwards to its function
// in the unnamed namespace.
int RunCreateCommand(const Arguments& args) {
    return RunCreate(args);
}
int RunListCommand(const Arguments& args) {
    return RunList(args);
}
int RunTestCommand(const Arguments& args) {
    return RunTest(args);
}
int RunExtractCommand(const Arguments& args) {
    return RunExtract(args);
}
