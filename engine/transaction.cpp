/*
 * Carries out an install, repair or uninstall as one journaled change set, so that it can be
 * undone as a whole. Windows paths are mapped onto host paths that must lie inside one of three
 * role folders (destination, Windows folder, system folder), and each file or folder is reached
 * through the shared TargetFolder tree. Every change gets a journal record first, and a durable
 * journal write comes before the disk changes; the record kinds are begin, made, root, folder,
 * new, replace, rewrite, delete, ini, path, prune, manifest and commit. Begin sets up the journal
 * and reads the earlier manifest. The install, copy, delete and INI methods plan, journal and then
 * perform their changes. Commit retires what the earlier version left behind, writes the manifest
 * and appends the commit record, while RollBack or the destructor undoes everything else.
 */
#include "engine/transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "archive/archive_reader.h"
#include "archive/entry_name.h"
#include "engine/archive_source.h"
#include "engine/record_line.h"
#include "engine/undo.h"
#include "platform/core/bundle.h"
#include "platform/core/change_hook.h"
#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/ini.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/sha256.h"

namespace aqx {
namespace {

// The transaction that CurrentTransactionScope has made current, restored as scopes end; null
// outside any scope.
Transaction* g_current = nullptr;

// Long plans let the caller's display catch up every so many files or folders.
constexpr std::size_t kIdleStride = 512;

// True when path is folder or lies below it (host paths without trailing slashes).
bool IsInside(const std::string& path, const std::string& folder) {
    // A role with no host path has an empty folder, so it never holds anything.
    if (folder.empty())
        return false;
    if (folder == "/")
        return true;
    // The slash test keeps siblings apart: "/a/bc" is not inside "/a/b", but "/a/b/c" is.
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

// The part of path below folder, which contains it ("" for folder itself).
std::string Below(const std::string& path, const std::string& folder) {
    // Assumes path is folder or below it; a path no longer than folder can only be folder itself.
    if (path.size() <= folder.size())
        return {};
    // The root has no separator of its own to skip: "/x/y" below "/" is "x/y", and "/a/b/c" below
    // "/a" is "b/c".
    return path.substr(folder == "/" ? 1 : folder.size() + 1);
}

// The host form of a Windows path: lexical (as the path names it) and, where it exists, with
// its symlinks resolved; empty when it is not on this machine.
struct HostForms {
    // Trailing slashes are removed, except for a lone "/".
    std::string lexical;
    // Equals lexical when the path cannot be canonicalised.
    std::string canonical;
};

HostForms HostFormsOfHost(const std::string& hostPath) {
    HostForms forms;
    forms.lexical = hostPath;
    // "/opt/app//" becomes "/opt/app"; "/" stays as it is.
    while (forms.lexical.size() > 1 && forms.lexical.back() == '/')
        forms.lexical.pop_back();
    std::error_code error;
    // weakly_canonical resolves only the part of the path that exists, so a folder still to be
    // made keeps its tail as written.
    auto canonical = std::filesystem::weakly_canonical(forms.lexical, error);
    forms.canonical = error ? forms.lexical : canonical.string();
    while (forms.canonical.size() > 1 && forms.canonical.back() == '/')
        forms.canonical.pop_back();
    return forms;
}

HostForms HostFormsOf(const std::string& windowsPath) {
    // If either conversion fails, the forms stay empty, and IsInside never treats an empty folder
    // as holding anything.
    auto full = FullWindowsPath(windowsPath);
    auto host = full ? ToHostPath(*full) : std::nullopt;
    return host ? HostFormsOfHost(*host) : HostForms{};
}

bool IsInside(const HostForms& path, const HostForms& folder) {
    // A match of either pair is enough, so a symlinked alias of a folder counts as the folder
    // itself.
    return IsInside(path.lexical, folder.lexical) || IsInside(path.canonical, folder.canonical);
}

std::string Timestamp() {
    char text[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // UTC in ISO 8601 form with a trailing Z; its twenty characters fit the buffer with room to
    // spare.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The folder part of an entry name and its last name.
std::pair<std::string_view, std::string_view> SplitEntryName(std::string_view name) {
    // Both separators count: "a\\b/c" splits into "a\\b" and "c", and a name with no separator has
    // an empty folder part.
    std::size_t slash = name.find_last_of("\\/");
    if (slash == std::string_view::npos)
        return {{}, name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

// The jobs of a repair's plan that KeepIntact left alone have no folder.
void DropIntact(std::vector<FileJob>& jobs) {
    // Only jobs that PlanWrite filled in get a folder, so what remains is exactly the files that
    // will be written.
    std::erase_if(jobs, [](const FileJob& job) { return job.folder == nullptr; });
}

}  // namespace

// Returns an empty string on success and a message otherwise; normalised is written only on
// success. The checks run from the cheapest to those that need the host paths.
std::string CheckDestination(const TransactionOptions& options, std::string& normalised) {
    std::string given = options.destination;
    // An empty destination, or one made only of spaces and tabs, counts as not given.
    if (given.find_first_not_of(" \t") == std::string::npos)
        return "no destination folder was given";
    auto full = FullWindowsPath(given);
    if (!full || !ToHostPath(*full))
        return "the destination '" + given + "' is not on this machine (its drive is not mapped)";
    // A full path of three characters or fewer is a bare drive such as "C:\", and substr gives the
    // drive letter with its colon.
    if (full->size() <= 3)
        return "the destination '" + given + "' is the root of drive " + full->substr(0, 2) +
               "; choose a folder on it";
    HostForms destination = HostFormsOf(*full);
    // A drive mapped straight onto the host root would put the installation over the whole file
    // system.
    if (destination.lexical == "/" || destination.canonical == "/")
        return "the destination '" + given + "' is the root of the file system; choose a folder";
    if (!options.sourceFolder.empty()) {
        HostForms source = HostFormsOf(options.sourceFolder);
        // Installing into the distribution folder would write over the files setup is reading.
        if (IsInside(destination, source))
            return "the destination '" + given + "' lies inside the distribution folder " +
                   source.lexical + ", which setup installs from";
    }
    if (!options.copySource.empty()) {
        HostForms copy = HostFormsOf(options.copySource);
        // Overlap is refused in both directions: either folder holding the other would make the
        // copy read its own output.
        if (IsInside(copy, destination))
            return "the destination '" + given + "' contains the folder " + copy.lexical +
                   " that the files are copied from";
        if (IsInside(destination, copy))
            return "the destination '" + given + "' lies inside the folder " + copy.lexical +
                   " that the files are copied from";
    }
    normalised = *full;
    return {};
}

// A caller that passes a host destination skips the Windows checks. That path must be absolute and
// longer than "/", so "" and "/" are both refused.
std::unique_ptr<Transaction> Transaction::Begin(const TransactionOptions& options,
                                                std::string& why) {
    std::unique_ptr<Transaction> transaction(new Transaction);
    if (options.destinationHost.empty()) {
        why = CheckDestination(options, transaction->m_destination);
    } else if (options.destinationHost.size() < 2 || options.destinationHost[0] != '/') {
        why = "the destination '" + options.destinationHost + "' is no folder to change";
    } else {
        transaction->m_destination = options.destination;
    }
    if (!why.empty())
        return nullptr;
    transaction->m_options = options;
    // Both arrays are indexed in role order (destination, Windows, system), which must agree with
    // roleCount and the role constants. A host path wins over a Windows path.
    const std::string* windowsPaths[roleCount] = {&transaction->m_destination,
                                                  &options.windowsFolder, &options.systemFolder};
    const std::string* hostPaths[roleCount] = {&options.destinationHost, &options.windowsHost,
                                               &options.systemHost};
    for (int role = 0; role < roleCount; ++role) {
        HostForms forms;
        if (!hostPaths[role]->empty())
            forms = HostFormsOfHost(*hostPaths[role]);
        else if (!windowsPaths[role]->empty())
            forms = HostFormsOf(*windowsPaths[role]);
        // A role with neither path stays empty, and the Locate methods skip it.
        transaction->m_rolePaths[role] = forms.lexical;
        transaction->m_roleCanonical[role] = forms.canonical;
    }
    transaction->m_journal = Journal::Create(options.stateFolder + "/transactions", why);
    if (!transaction->m_journal)
        return nullptr;
    Journal& journal = *transaction->m_journal;
    const char* purposes[] = {"install", "repair", "uninstall"};
    // The purpose enum is used as an index, so its order must match install, repair, uninstall.
    journal.Add({"begin", journal.Id(), std::to_string(::getpid()), Timestamp(), options.name,
                 purposes[static_cast<int>(options.purpose)]});
    // Nothing has changed yet: the record reaches the disk with the first change's.
    if (!transaction->WriteJournal(false, why)) {
        // Removes the journal that could not be written, so no orphan is left for recovery to
        // find.
        journal.Remove();
        return nullptr;
    }
    // Starts watching for interrupt signals only once a journal exists to roll back from; Commit
    // and RollBack drop the watch.
    transaction->m_interrupts = std::make_unique<InterruptWatch>();
    transaction->m_manifestPath = ManifestPathFor(options.stateFolder, options.name,
                                                  transaction->m_rolePaths[destinationRole]);
    // An uninstall reads no earlier manifest. For the other purposes it drives KeepIntact and
    // RetireEarlierVersion.
    if (options.purpose != Purpose::uninstall) {
        std::string problem;
        transaction->m_earlier = ReadManifest(transaction->m_manifestPath, problem);
        // An absent manifest means a first installation and is silent; one that exists but cannot
        // be read is warned of and ignored.
        if (!transaction->m_earlier && ::access(transaction->m_manifestPath.c_str(), F_OK) == 0)
            Log(LogLevel::warning, "the earlier manifest %s is not used: %s",
                transaction->m_manifestPath.c_str(), problem.c_str());
    }
    Log(LogLevel::info, "installation %s into %s begins (journal %s)", journal.Id().c_str(),
        transaction->m_destination.c_str(), journal.Path().c_str());
    return transaction;
}

Transaction::~Transaction() {
    // A transaction dropped while still open, for example after an error return, is undone here,
    // and each problem is logged.
    if (m_state != State::open || !m_journal)
        return;
    for (const std::string& problem : RollBack())
        Log(LogLevel::error, "rollback: %s", problem.c_str());
}

bool Transaction::Interrupted(std::string& why) const {
    // The signal is checked first, so an interrupt is reported even when the state is also wrong;
    // once committed or rolled back, every change method refuses.
    if (int signal = InterruptSignal()) {
        why = "interrupted by signal " + std::to_string(signal);
        return true;
    }
    if (m_state != State::open) {
        why = "the installation is over";
        return true;
    }
    return false;
}

// Durable writes come before any change on disk. A non-durable one only stores records that the
// next durable write will carry.
bool Transaction::WriteJournal(bool durable, std::string& why) {
    return m_journal->Write(durable, why);
}

TargetFolder* Transaction::OpenTopRoot(const std::string& hostPath, std::string& why) {
    // Folders missing on the way are made, each written down first.
    std::vector<std::string> missing;
    // Walks upward until an ancestor exists. For "/opt/a/b" with only "/opt" present, it collects
    // "/opt/a/b" and then "/opt/a".
    for (std::string path = hostPath; path.size() > 1; path = path.substr(0, path.rfind('/'))) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0)
            break;
        missing.push_back(path);
        // A path just below the root is the last one tried.
        if (path.rfind('/') == 0)
            break;
    }
    // Parents must be made before their children, so the list is reversed to "/opt/a", "/opt/a/b".
    std::reverse(missing.begin(), missing.end());
    for (const std::string& path : missing)
        m_journal->Add({"made", path});
    // The "made" records reach the disk before any mkdir, so a rollback after a crash knows which
    // folders to remove.
    if (!missing.empty() && !WriteJournal(true, why))
        return nullptr;
    for (const std::string& path : missing) {
        // EEXIST is tolerated for a folder that appeared since the stat. The folder is then noted
        // in m_madeFolders as if this code had made it.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        m_madeFolders.push_back(path);
    }
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open the folder " + hostPath + ": " + std::strerror(errno);
        return nullptr;
    }
    std::error_code error;
    // The root is registered under its resolved path when that can be found, so both forms of a
    // path lead to the same root.
    std::string real = std::filesystem::canonical(hostPath, error).string();
    if (error)
        real = hostPath;
    TargetFolder* root = m_tree.AddRoot(fd, real);
    // Later records name a root number and a relative path; this record ties the number to a real
    // path, and the next journal write carries it.
    m_journal->Add({"root", std::to_string(root->Root()), real});
    return root;
}

TargetFolder* Transaction::RoleFolder(int role, std::string& why) {
    // Each role is opened at most once and then served from m_roles.
    if (m_roles[role])
        return m_roles[role];
    const std::string& hostPath = m_rolePaths[role];
    if (hostPath.empty()) {
        why = "the folder is not on this machine";
        return nullptr;
    }
    // A folder inside another target folder is reached through it, so that a symlink planted
    // on the way between them is met like any other.
    int outer = -1;
    for (int other = 0; other < roleCount; ++other) {
        if (other == role || !IsInside(hostPath, m_rolePaths[other]))
            continue;
        // A role inside another is reached through it. When two roles name the same folder, only
        // the lower index is taken as outer, which keeps the two from recursing into each other.
        bool shorter = m_rolePaths[other].size() < hostPath.size();
        // Among several containing roles, the one with the shortest path wins. Example: with the
        // Windows folder at "/w" and the destination at "/w/app", the destination goes through the
        // Windows role.
        if ((shorter || other < role) &&
            (outer < 0 || m_rolePaths[other].size() < m_rolePaths[outer].size()))
            outer = other;
    }
    if (outer < 0) {
        m_roles[role] = OpenTopRoot(hostPath, why);
        return m_roles[role];
    }
    TargetFolder* base = RoleFolder(outer, why);
    if (!base)
        return nullptr;
    // Folders missing between the outer role and this one are planned here and then made with
    // their journal records.
    TargetFolder* folder = m_tree.FindFolder(base, Below(hostPath, m_rolePaths[outer]), true, why);
    if (!folder || !MakePlannedFolders(why))
        return nullptr;
    m_roles[role] = folder;
    return folder;
}

TargetFolder* Transaction::LocateFolder(const std::string& windowsPath, bool create,
                                        std::string& why, bool* missing) {
    HostForms path = HostFormsOf(windowsPath);
    // An empty lexical form means the path failed to convert, so it lies on no mapped drive.
    if (path.lexical.empty()) {
        why = "'" + windowsPath + "' is not on this machine";
        return nullptr;
    }
    return LocateHostFolder(path.lexical, path.canonical, windowsPath, create, why, missing);
}

TargetFolder* Transaction::LocateHostFolder(const std::string& lexical,
                                            const std::string& canonical, const std::string& shown,
                                            bool create, std::string& why, bool* missing) {
    const HostForms path{lexical, canonical};
    int best = -1;
    std::string relative;
    std::size_t bestLength = 0;
    // The deepest target folder that holds the path, as written or with symlinks resolved.
    for (int role = 0; role < roleCount; ++role) {
        if (m_rolePaths[role].empty())
            continue;
        const std::pair<const std::string*, const std::string*> forms[] = {
            {&path.lexical, &m_rolePaths[role]}, {&path.canonical, &m_roleCanonical[role]}};
        for (auto [candidate, folder] : forms) {
            // Both forms are compared against each role. The longest matching role path wins, and
            // a tie keeps the role found first.
            if (IsInside(*candidate, *folder) && (best < 0 || folder->size() > bestLength)) {
                best = role;
                bestLength = folder->size();
                // The relative part comes from whichever form matched, so the walk below the root
                // follows the path as that form spells it.
                relative = Below(*candidate, *folder);
            }
        }
    }
    if (best < 0) {
        why = "'" + shown +
              "' lies outside the folders the installation may change (the destination, the "
              "Windows folder and the system folder)";
        return nullptr;
    }
    // A removal makes no folder, not even a target folder that is gone.
    struct stat info {};
    // Opening the role folder would make it through OpenTopRoot. An uninstall whose role folder is
    // gone therefore reports the path as missing, and the callers count that as absent.
    if (m_options.purpose == Purpose::uninstall && !m_roles[best] &&
        ::stat(m_rolePaths[best].c_str(), &info) != 0) {
        why = "'" + shown + "' is not there";
        if (missing)
            *missing = true;
        return nullptr;
    }
    TargetFolder* base = RoleFolder(best, why);
    if (!base)
        return nullptr;
    TargetFolder* folder = m_tree.FindFolder(base, relative, create, why, missing);
    // Folders are made only when the caller asked for creation. Otherwise a missing folder is the
    // tree's failure, reported through missing.
    if (!folder || (create && !MakePlannedFolders(why)))
        return nullptr;
    return folder;
}

bool Transaction::LocateFile(const std::string& windowsPath, Location& location, std::string& why,
                             bool* missing) {
    auto [folderPart, name] = SplitEntryName(windowsPath);
    // A name of "." or ".." would reach a folder, not a file; a trailing separator leaves the name
    // empty.
    if (name.empty() || name == "." || name == "..") {
        why = "'" + windowsPath + "' names no file";
        return false;
    }
    location.folder =
        LocateFolder(std::string(folderPart.empty() ? "." : folderPart), false, why, missing);
    if (!location.folder)
        return false;
    location.slot = m_tree.FindName(location.folder, name, why);
    return location.slot != nullptr;
}

bool Transaction::LocateHostFile(const std::string& hostPath, Location& location, std::string& why,
                                 bool* missing) {
    std::size_t slash = hostPath.rfind('/');
    std::string name = slash == std::string::npos ? std::string() : hostPath.substr(slash + 1);
    // A name directly below "/" is refused, since no role folder can hold it.
    if (name.empty() || name == "." || name == ".." || slash == 0) {
        why = "'" + hostPath + "' names no file in a target folder";
        return false;
    }
    HostForms folder = HostFormsOfHost(hostPath.substr(0, slash));
    location.folder =
        LocateHostFolder(folder.lexical, folder.canonical, hostPath, false, why, missing);
    if (!location.folder)
        return false;
    location.slot = m_tree.FindName(location.folder, name, why);
    return location.slot != nullptr;
}

std::vector<TargetFolder*> Transaction::AnnouncePlannedFolders() {
    // Folders the tree planned since the last call each get a "folder" record; the caller decides
    // when to write the journal and make them.
    std::vector<TargetFolder*> planned = m_tree.TakePlannedFolders();
    for (TargetFolder* folder : planned)
        m_journal->Add({"folder", std::to_string(folder->Root()), folder->Path()});
    return planned;
}

bool Transaction::MakeFolders(const std::vector<TargetFolder*>& planned, std::string& why) {
    for (TargetFolder* folder : planned) {
        // Stops at the first folder that cannot be made, and only a full success is noted here.
        if (!m_tree.MakeFolder(folder, why))
            return false;
    }
    NoteMadeFolders(planned);
    return true;
}

void Transaction::NoteMadeFolders(const std::vector<TargetFolder*>& planned) {
    for (TargetFolder* folder : planned) {
        // Only folders that really reached the disk are noted, because the workers in RunPlan may
        // not have made all of them before a failure.
        if (m_tree.OnDisk(folder))
            m_madeFolders.push_back(m_tree.HostPath(folder));
    }
}

bool Transaction::MakePlannedFolders(std::string& why) {
    std::vector<TargetFolder*> planned = AnnouncePlannedFolders();
    // With nothing planned there is no journal write, so a lookup that found every folder costs no
    // disk wait.
    return planned.empty() || (WriteJournal(true, why) && MakeFolders(planned, why));
}

// Fills in the job and moves the slot on in step: missing to file/created; an already touched file
// becomes a rewrite; an untouched file is checked on disk and becomes a replace with a backup
// number. Folders, symlinks and other kinds are refused.
bool Transaction::PlanWrite(TargetFolder* folder, NameSlot& slot, FileJob& job, std::string& why) {
    std::string shown = m_tree.HostPath(folder, slot.name);
    job.folder = folder;
    job.name = slot.name;
    switch (slot.kind) {
        case NameKind::missing:
            // A new file has nothing to keep aside, so this path takes no change number.
            job.way = WriteWay::create;
            slot.kind = NameKind::file;
            slot.state = NameState::created;
            return true;
        case NameKind::folder:
        case NameKind::symlink:
        case NameKind::other:
            why = shown + " " + NotAFileWhy(slot.kind);
            return false;
        case NameKind::file:
            break;
    }
    job.number = ++m_changes;
    if (slot.state != NameState::untouched) {
        // Written by this installation already, or deleted by it: its old content is kept.
        job.way = WriteWay::rewrite;
        if (slot.state == NameState::deleted)
            slot.state = NameState::replaced;
        return true;
    }
    int fd = m_tree.Acquire(folder, why);
    if (fd < 0)
        return false;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW means a symlink swapped in since the listing shows as not a plain file
    // and is reported as changed.
    bool found = ::fstatat(fd, slot.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    // Windows replaces no read-only file, whatever the user's rights.
    bool writable = found && S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 &&
                    ::faccessat(fd, slot.name.c_str(), W_OK, 0) == 0;
    m_tree.Release(folder);
    if (!writable) {
        why = found && S_ISREG(info.st_mode) ? shown + " is read-only"
                                             : shown + " has changed since it was listed";
        return false;
    }
    job.way = WriteWay::replace;
    // The old mode is passed on, so the new file can be given the mode of the one it replaces.
    job.keepMode = info.st_mode;
    slot.state = NameState::replaced;
    // The backup number names the kept copy that a rollback moves back.
    slot.backup = job.number;
    return true;
}

bool Transaction::HasRoomFor(TargetFolder* folder, std::uint64_t bytes, std::string& why) {
    // Kept free beyond the files, as the installer always has. Files that are replaced keep
    // their old copies until the commit, so they free nothing meanwhile.
    constexpr std::uint64_t kReserve = 1'500'000;
    int fd = m_tree.Acquire(folder, why);
    if (fd < 0)
        return false;
    struct statvfs space {};
    bool known = ::fstatvfs(fd, &space) == 0;
    m_tree.Release(folder);
    // Blocks available to unprivileged users, times the fragment size, gives bytes.
    std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
    // When the free space cannot be read, the write goes ahead. Example: 10,000,000 bytes to
    // unpack need 11,500,000 free.
    if (!known || bytes + kReserve <= free)
        return true;
    why = "there is not room enough in " + m_tree.HostPath(folder) + ": the files take " +
          std::to_string(bytes) + " bytes, and " + std::to_string(free) + " are free";
    return false;
}

void Transaction::JournalWrite(const FileJob& job) {
    std::string root = std::to_string(job.folder->Root());
    std::string path = job.folder->PathOf(job.name);
    // The record kind follows the way; only replace and rewrite carry a number, because only they
    // refer to a kept copy.
    switch (job.way) {
        case WriteWay::create:
            m_journal->Add({"new", root, path});
            break;
        case WriteWay::replace:
            m_journal->Add({"replace", root, path, std::to_string(job.number)});
            break;
        case WriteWay::rewrite:
            m_journal->Add({"rewrite", root, path, std::to_string(job.number)});
            break;
    }
}

void Transaction::NoteWrite(const FileJob& job) {
    // Keyed by host path, so writing the same file again overwrites its entry; the manifest is
    // built from this map.
    m_installed[m_tree.HostPath(job.folder, job.name)] = {job.size, job.sha256};
}

bool Transaction::InstallArchive(const std::string& archivePath, const std::string& targetFolder,
                                 InstallObserver& observer, std::string& why) {
    // m_failedTarget names what the caller should blame; it moves on to each entry as it is
    // planned.
    m_failedTarget = archivePath;
    if (Interrupted(why))
        return false;
    ArchiveReader reader;
    std::string error;
    if (!reader.Open(archivePath, error)) {
        why = "cannot read the archive: " + error;
        return false;
    }
    if (!reader.Problem().empty()) {
        why = "the archive is damaged: " + reader.Problem();
        return false;
    }
    std::vector<ArchiveEntry> entries;
    for (ArchiveEntry entry; reader.Next(entry);)
        entries.push_back(entry);
    // An empty archive changes nothing, not even the target folder.
    if (entries.empty())
        return true;

    TargetFolder* base = LocateFolder(targetFolder, true, why);
    // Room is checked against the full unpacked size, because replaced files keep their old copies
    // until the commit.
    if (!base || !HasRoomFor(base, reader.TotalUnpacked(), why))
        return false;
    std::string prefix = targetFolder;
    // "C:\App" becomes "C:\App\" before entry names are appended to it.
    if (prefix.empty() || prefix.back() != '\\')
        prefix += '\\';
    std::vector<FileJob> jobs(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (k % kIdleStride == kIdleStride - 1)
            observer.OnIdle();
        const ArchiveEntry& entry = entries[k];
        FileJob& job = jobs[k];
        job.shown = entry.name;
        job.target = prefix + entry.name;
        job.source = k;
        // Names are judged only for undamaged entries; a damaged entry fails on its damage, after
        // m_failedTarget already names it.
        std::string reason = entry.problem.empty() ? UnsafeNameReason(entry.name) : std::string();
        auto [folderPart, name] = SplitEntryName(entry.name);
        m_failedTarget = job.target;
        if (!entry.problem.empty()) {
            why = "damaged: " + entry.problem;
            return false;
        }
        // A name that ends in a separator, such as "dir/", leaves an empty last part and names no
        // file.
        if (reason.empty() && (name.empty() || name == "."))
            reason = "the name names no file";
        TargetFolder* folder =
            reason.empty() ? m_tree.FindFolder(base, folderPart, true, reason) : nullptr;
        NameSlot* slot = folder ? m_tree.FindName(folder, name, reason) : nullptr;
        // In a repair an intact file is left alone and its job stays without a folder. Any refusal
        // stops the plan before any file is written.
        if (!slot || (!KeepIntact(folder, *slot) && !PlanWrite(folder, *slot, job, reason))) {
            why = "refused: " + reason;
            return false;
        }
    }
    DropIntact(jobs);
    // The entries move into the source only after planning; job.source is each entry's index in
    // it.
    ArchiveSource source(archivePath, std::move(entries));
    return RunPlan(jobs, source, observer, why);
}

bool Transaction::InstallTree(const SourceTree& tree, const std::string& targetFolder,
                              InstallObserver& observer, std::string& why) {
    m_failedTarget = targetFolder;
    if (Interrupted(why))
        return false;
    if (tree.files.empty())
        return true;
    TargetFolder* base = LocateFolder(targetFolder, true, why);
    if (!base)
        return false;
    std::vector<FileJob> jobs(tree.files.size());
    for (std::size_t k = 0; k < tree.files.size(); ++k) {
        if (k % kIdleStride == kIdleStride - 1)
            observer.OnIdle();
        const std::string& relative = tree.files[k];
        FileJob& job = jobs[k];
        auto [folderPart, name] = SplitEntryName(relative);
        // Unlike an archive job, which shows the whole entry name, a tree job shows only the
        // file's last name.
        job.shown = std::string(name);
        job.target = targetFolder + "\\" + relative;
        // Relative paths may use forward slashes; the target is given in Windows form throughout.
        std::replace(job.target.begin(), job.target.end(), '/', '\\');
        job.source = k;
        std::string reason;
        TargetFolder* folder = m_tree.FindFolder(base, folderPart, true, reason);
        NameSlot* slot = folder ? m_tree.FindName(folder, name, reason) : nullptr;
        if (!slot || (!KeepIntact(folder, *slot) && !PlanWrite(folder, *slot, job, reason))) {
            m_failedTarget = job.target;
            why = "refused: " + reason;
            return false;
        }
    }
    DropIntact(jobs);
    TreeSource source(tree);
    return RunPlan(jobs, source, observer, why);
}

bool Transaction::RunPlan(std::vector<FileJob>& jobs, JobSource& source, InstallObserver& observer,
                          std::string& why) {
    // Folders before the files in them, all written down before the first file is made; the
    // workers make the folders as they fill them.
    std::vector<TargetFolder*> planned = AnnouncePlannedFolders();
    for (const FileJob& job : jobs)
        JournalWrite(job);
    if (!WriteJournal(true, why))
        return false;
    std::size_t failed = RunJobs(jobs, source, m_tree, m_journal->Id(), observer);
    NoteMadeFolders(planned);
    // RunJobs's result is used as the index of the first failed job: the jobs before it are noted
    // as written, and a value below the job count makes that job's failure the result.
    for (std::size_t k = 0; k < failed && k < jobs.size(); ++k)
        NoteWrite(jobs[k]);
    if (failed < jobs.size()) {
        m_failedTarget = jobs[failed].target;
        why = jobs[failed].failure;
        return false;
    }
    return true;
}

bool Transaction::CopyFile(const std::string& source, const std::string& target, std::string& why) {
    auto full = FullWindowsPath(source);
    auto host = full ? ToHostPath(*full) : std::nullopt;
    if (!host) {
        why = "the source '" + source + "' is not on this machine";
        return false;
    }
    return CopyHostFile(*host, target, why);
}

bool Transaction::CopyHostFile(const std::string& hostSource, const std::string& target,
                               std::string& why, std::uint64_t length) {
    if (Interrupted(why))
        return false;
    // Non-blocking, so that a FIFO cannot hold the installation up.
    int in = ::open(hostSource.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file of the bundle setup runs from is read in place, each piece checked.
    std::optional<BundleMemberView> member;
    if (in < 0 && (errno == ENOTDIR || errno == ENOENT) &&
        (member = FindBundleMember(hostSource))) {
        in = OpenForReading(member->bundlePath);
        length = std::min(length, member->member->size);
    }
    struct stat info {};
    // The fstat applies to the bundle file in that case. S_ISREG also turns away the FIFOs that
    // O_NONBLOCK kept from blocking.
    if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "cannot read " + hostSource + ": " +
              (in < 0 ? std::strerror(errno) : "it is not a plain file");
        if (in >= 0)
            ::close(in);
        return false;
    }
    Location location;
    FileJob job;
    job.target = target;
    if (!LocateFile(target, location, why)) {
        ::close(in);
        return false;
    }
    // In a repair an unchanged target is left as it is, and the copy succeeds without reading
    // anything.
    if (KeepIntact(location.folder, *location.slot)) {
        ::close(in);
        return true;
    }
    if (!PlanWrite(location.folder, *location.slot, job, why)) {
        ::close(in);
        return false;
    }
    JournalWrite(job);
    // The record must be durable before FileWriter touches the target.
    if (!WriteJournal(true, why)) {
        ::close(in);
        return false;
    }
    FileWriter out(m_tree, job, m_journal->Id());
    std::vector<char> buffer(256 * 1024);
    bool written = true;
    for (std::uint64_t copied = 0;;) {
        // wanted reaches zero once length bytes are copied, which ends the loop the same way end
        // of file does.
        std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - copied));
        std::string damage;
        std::int64_t got =
            wanted == 0 ? 0
            : member    ? ReadBundleMember(*member, in, copied, buffer.data(), wanted, damage)
                        : ::read(in, buffer.data(), wanted);
        // A bundle read error carries its own damage text, so it is not read through errno.
        if (member && got < 0) {
            out.Abort(damage);
            written = false;
            break;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            copied += static_cast<std::uint64_t>(got);
        if (got < 0) {
            out.Abort(std::string("cannot read the source: ") + std::strerror(errno));
            written = false;
            break;
        }
        // End of input or a failed write ends the loop; written stays true only for the end of
        // input.
        if (got == 0 || !(written = out.Write(buffer.data(), static_cast<std::size_t>(got))))
            break;
    }
    ::close(in);
    // FileWriter leaves its reason in job.failure, both for Abort and for a failed Write or
    // Finish.
    if (!written || !out.Finish()) {
        why = job.failure;
        return false;
    }
    NoteWrite(job);
    return true;
}

DeleteOutcome Transaction::DeleteFile(const std::string& target, std::string& why) {
    if (Interrupted(why))
        return DeleteOutcome::failed;
    Location location;
    bool missing = false;
    if (!LocateFile(target, location, why, &missing))
        return missing ? DeleteOutcome::absent : DeleteOutcome::failed;
    return DeleteAt(location, why);
}

// Decides without changing anything: absent for a missing or already deleted file, and deleted for
// a file this installation wrote. An untouched file is refused only when it has no write bit.
DeleteOutcome Transaction::MayDelete(const Location& location, std::string& why) {
    const NameSlot& slot = *location.slot;
    std::string shown = m_tree.HostPath(location.folder, slot.name);
    switch (slot.kind) {
        case NameKind::missing:
            return DeleteOutcome::absent;
        case NameKind::folder:
            why = shown + " is a folder, which is not deleted";
            return DeleteOutcome::failed;
        case NameKind::symlink:
        case NameKind::other:
            why = shown + " " + NotAFileWhy(slot.kind);
            return DeleteOutcome::failed;
        case NameKind::file:
            break;
    }
    if (slot.state == NameState::deleted)
        return DeleteOutcome::absent;
    // A file this installation created or replaced can go without checking its mode.
    if (slot.state != NameState::untouched)
        return DeleteOutcome::deleted;
    int fd = m_tree.Acquire(location.folder, why);
    if (fd < 0)
        return DeleteOutcome::failed;
    struct stat info {};
    // If fstatat fails, the file is not taken as read-only; the later rename then reports the real
    // error.
    bool readOnly = ::fstatat(fd, slot.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    (info.st_mode & 0222) == 0;
    m_tree.Release(location.folder);
    if (readOnly) {
        why = shown + " is read-only";
        return DeleteOutcome::failed;
    }
    return DeleteOutcome::deleted;
}

std::uint32_t Transaction::AnnounceDelete(const Location& location) {
    // The record is only added; the caller makes it durable, once per file or once for a batch.
    std::uint32_t number = ++m_changes;
    m_journal->Add({"delete", std::to_string(location.folder->Root()),
                    location.folder->PathOf(location.slot->name), std::to_string(number)});
    return number;
}

DeleteOutcome Transaction::CarryOutDelete(Location& location, std::uint32_t number,
                                          std::string& why) {
    NameSlot& slot = *location.slot;
    std::string shown = m_tree.HostPath(location.folder, slot.name);
    int fd = m_tree.Acquire(location.folder, why);
    if (fd < 0)
        return DeleteOutcome::failed;
    const char* name = slot.name.c_str();
    bool done = false;
    if (number != 0) {
        // Kept aside under its kept name until the commit.
        done = ::renameat(fd, name, fd, KeptName(m_journal->Id(), number).c_str()) == 0;
        if (done)
            slot.backup = number;
    } else {
        // A file of this installation: its old content, if any, is kept already.
        done = ::unlinkat(fd, name, 0) == 0 || errno == ENOENT;
    }
    if (!done)
        why = "cannot delete " + shown + ": " + std::strerror(errno);
    m_tree.Release(location.folder);
    if (!done)
        return DeleteOutcome::failed;
    m_installed.erase(shown);
    // A file this installation created returns to missing/untouched, as if it had never been
    // there; any other file is marked deleted so a later write becomes a replace.
    if (slot.state == NameState::created) {
        slot.kind = NameKind::missing;
        slot.state = NameState::untouched;
    } else {
        slot.state = NameState::deleted;
    }
    return DeleteOutcome::deleted;
}

DeleteOutcome Transaction::DeleteAt(Location& location, std::string& why) {
    DeleteOutcome may = MayDelete(location, why);
    if (may != DeleteOutcome::deleted)
        return may;
    std::uint32_t number = 0;
    // Only an untouched file needs a record, because only it is kept aside.
    if (location.slot->state == NameState::untouched) {
        number = AnnounceDelete(location);
        if (!WriteJournal(true, why))
            return DeleteOutcome::failed;
    }
    return CarryOutDelete(location, number, why);
}

std::size_t Transaction::DeleteInstalledFiles(const std::vector<std::string>& hostPaths,
                                              std::vector<std::string>& failures) {
    // Written down together and made durable once, then moved aside: a removal of many
    // files waits for the disk once, not for each.
    std::vector<std::pair<Location, std::uint32_t>> planned;
    // Each path is judged first, and only the files that may go get a record and a number;
    // failures are collected, not returned early.
    for (const std::string& path : hostPaths) {
        Location location;
        bool missing = false;
        std::string why;
        DeleteOutcome may = LocateHostFile(path, location, why, &missing)
                                ? MayDelete(location, why)
                                : (missing ? DeleteOutcome::absent : DeleteOutcome::failed);
        if (may == DeleteOutcome::failed)
            failures.push_back(why);
        if (may != DeleteOutcome::deleted)
            continue;
        std::uint32_t number =
            location.slot->state == NameState::untouched ? AnnounceDelete(location) : 0;
        planned.emplace_back(location, number);
    }
    std::string why;
    // If the records cannot be made durable, nothing is deleted and the count is zero.
    if (!WriteJournal(true, why)) {
        failures.push_back(why);
        return 0;
    }
    std::size_t deleted = 0;
    for (auto& [location, number] : planned) {
        // After a signal the loop stops. When the transaction is merely over, each remaining file
        // fails with that reason.
        if (Interrupted(why) || CarryOutDelete(location, number, why) == DeleteOutcome::failed) {
            failures.push_back(why);
            if (InterruptSignal())
                break;
            continue;
        }
        ++deleted;
    }
    return deleted;
}

bool Transaction::SetIniValue(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& value, std::string& why) {
    if (Interrupted(why))
        return false;
    std::string path = file;
    // A bare name such as "win.ini" is taken to be in the Windows folder.
    if (path.find_first_of("\\/:") == std::string::npos)
        path = m_options.windowsFolder + "\\" + path;
    Location location;
    if (!LocateFile(path, location, why))
        return false;
    NameSlot& slot = *location.slot;
    std::string shown = m_tree.HostPath(location.folder, slot.name);
    // A missing file is allowed, because EditIniFile creates it.
    if (slot.kind != NameKind::file && slot.kind != NameKind::missing) {
        why = shown + " " + NotAFileWhy(slot.kind);
        return false;
    }
    int fd = m_tree.Acquire(location.folder, why);
    if (fd < 0)
        return false;
    // The number keeps the temporary file's name unique to this edit.
    std::uint32_t number = ++m_changes;
    ManifestIni change{shown, section, key, std::nullopt, value};
    std::string journalFailure;
    bool changed = false;
    bool edited = EditIniFile(
        fd, slot.name, TempName(m_journal->Id(), number),
        [&](IniDocument& ini, const IniEdit& edit) {
            // The old value and whether this edit makes the section or the file are captured
            // inside the edit, before Set, so the record and the manifest know exactly what to
            // undo.
            change.old = ini.Get(section, key);
            change.sectionMade = !ini.HasSection(section);
            change.fileMade = !edit.existed;
            if (!ini.Set(section, key, value))
                return false;
            m_journal->Add({"ini", std::to_string(location.folder->Root()),
                            location.folder->PathOf(slot.name), std::to_string(number), section,
                            key, change.old ? "1" : "0", change.old.value_or(""), value,
                            change.sectionMade ? "1" : "0", change.fileMade ? "1" : "0"});
            // Written down before the file changes; under the lock, so nobody changes the key
            // between.
            if (!WriteJournal(true, journalFailure))
                return false;
            changed = true;
            return true;
        },
        why);
    m_tree.Release(location.folder);
    // A journal failure inside the edit takes precedence over whatever reason EditIniFile gave.
    if (!journalFailure.empty())
        why = journalFailure;
    if (!edited || !journalFailure.empty())
        return false;
    // A file made by this edit now counts as this installation's own, so a later delete unlinks it
    // instead of keeping it aside.
    if (slot.kind == NameKind::missing && changed) {
        slot.kind = NameKind::file;
        slot.state = NameState::created;
    }
    // The change enters the manifest only if a record was written and the file really changed.
    if (changed)
        m_iniChanges.push_back(std::move(change));
    return true;
}

// Keeps a file outside the role folders (reached through the change hook) undoable. Each path is
// recorded once; asking again returns its first number.
std::optional<std::uint32_t> Transaction::RecordOutsideChange(const std::string& hostPath) {
    if (m_state != State::open)
        return std::nullopt;
    if (auto found = m_outside.find(hostPath); found != m_outside.end())
        return found->second;
    // The number is taken even when the path is then refused, so numbers may have gaps.
    std::uint32_t number = ++m_changes;
    struct stat info {};
    // lstat, so a symlink counts as not a plain file and is refused.
    bool existed = ::lstat(hostPath.c_str(), &info) == 0;
    if (existed && !S_ISREG(info.st_mode)) {
        Log(LogLevel::error, "%s is not a plain file; it is not changed", hostPath.c_str());
        return std::nullopt;
    }
    std::string why;
    // The flag says whether the file existed, so a rollback knows whether to restore it or remove
    // it.
    m_journal->Add({"path", hostPath, std::to_string(number), existed ? "1" : "0"});
    if (!WriteJournal(true, why)) {
        Log(LogLevel::error, "%s", why.c_str());
        return std::nullopt;
    }
    if (existed) {
        std::string folder = hostPath.substr(0, hostPath.rfind('/'));
        std::string kept = folder + "/" + KeptName(m_journal->Id(), number);
        // A hard link in the same folder keeps the old content under the kept name while the
        // original is replaced or unlinked.
        if (::link(hostPath.c_str(), kept.c_str()) != 0) {
            Log(LogLevel::error, "cannot keep %s aside: %s", hostPath.c_str(),
                std::strerror(errno));
            return std::nullopt;
        }
    }
    m_outside.emplace(hostPath, number);
    return number;
}

bool Transaction::KeepOutsideChange(const std::string& hostPath) {
    // Lets the file-change hook report whether the change could be recorded.
    return RecordOutsideChange(hostPath).has_value();
}

bool Transaction::RemoveOutsideFile(const std::string& hostPath, std::string& why) {
    if (Interrupted(why))
        return false;
    // The change is recorded, and the file linked aside, before the unlink, so a rollback can
    // bring it back.
    if (!RecordOutsideChange(hostPath)) {
        why = "cannot remove " + hostPath + " (the log says why)";
        return false;
    }
    if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
        why = "cannot remove " + hostPath + ": " + std::strerror(errno);
        return false;
    }
    // Removed files are left out of the manifest's menus.
    m_removedOutside.insert(hostPath);
    return true;
}

void Transaction::RemoveFolderWhenEmpty(const std::string& hostPath) {
    HostForms forms = HostFormsOfHost(hostPath);
    std::string why;
    bool missing = false;
    bool inside = false;
    // Only paths strictly below a role folder go through the tree; a role folder itself, or one
    // made on the way to it, is recorded by its host path.
    for (const std::string& role : m_rolePaths)
        inside =
            inside || (!role.empty() && IsInside(forms.lexical, role) && forms.lexical != role);
    if (!inside) {
        // A target folder itself, or one made on the way to it.
        m_journal->Add({"prune-path", forms.lexical});
        return;
    }
    // Only records are added here; a folder that cannot be located gets no record.
    TargetFolder* folder =
        LocateHostFolder(forms.lexical, forms.canonical, hostPath, false, why, &missing);
    if (folder && !folder->Path().empty())
        m_journal->Add({"prune", std::to_string(folder->Root()), folder->Path()});
}

std::optional<ManifestFile> Transaction::DigestAt(TargetFolder* folder, const std::string& name) {
    std::string why;
    int fd = m_tree.Acquire(folder, why);
    if (fd < 0)
        return std::nullopt;
    // O_NOFOLLOW turns away a symlink, and O_NONBLOCK keeps a FIFO from blocking before the
    // S_ISREG test rejects it.
    int file = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The folder can be released at once, because the open file no longer depends on it.
    m_tree.Release(folder);
    struct stat info {};
    if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (file >= 0)
            ::close(file);
        return std::nullopt;
    }
    ManifestFile digest{m_tree.HostPath(folder, name), 0, {}};
    Sha256 sha;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        ssize_t got = ::read(file, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(file);
            // A read error yields no digest, since a partial one would be wrong.
            if (got < 0)
                return std::nullopt;
            break;
        }
        sha.Update(buffer.data(), static_cast<std::size_t>(got));
        digest.size += static_cast<std::uint64_t>(got);
    }
    digest.sha256 = sha.HexDigest();
    return digest;
}

std::optional<ManifestFile> Transaction::Digest(const std::string& hostPath) {
    Location location;
    std::string why;
    // Only untouched files are digested. A file this installation wrote or deleted gives no
    // digest, and RetireEarlierVersion treats that as gone.
    if (!LocateHostFile(hostPath, location, why) || location.slot->kind != NameKind::file ||
        location.slot->state != NameState::untouched)
        return std::nullopt;
    return DigestAt(location.folder, location.slot->name);
}

bool Transaction::KeepIntact(TargetFolder* folder, const NameSlot& slot) {
    // Only a repair with a readable earlier manifest, and only for an untouched plain file, may
    // keep a file.
    if (m_options.purpose != Purpose::repair || !m_earlier || slot.kind != NameKind::file ||
        slot.state != NameState::untouched)
        return false;
    std::string host = m_tree.HostPath(folder, slot.name);
    const ManifestFile* earlier = m_earlier->FindFile(host);
    if (!earlier)
        return false;
    auto now = DigestAt(folder, slot.name);
    if (!now || now->size != earlier->size || now->sha256 != earlier->sha256)
        return false;
    // The kept file is listed with its earlier size and digest, so the new manifest still owns it.
    m_installed[host] = {earlier->size, earlier->sha256};
    return true;
}

// Sets an INI value back to what it was before, but only if it still holds the value the
// installation set; otherwise it reports changedSince and leaves the file alone.
Transaction::IniRestore Transaction::RestoreIniValue(const ManifestIni& change, std::string& why) {
    if (Interrupted(why))
        return IniRestore::failed;
    Location location;
    bool missing = false;
    if (!LocateHostFile(change.file, location, why, &missing))
        return missing ? IniRestore::absent : IniRestore::failed;
    NameSlot& slot = *location.slot;
    if (slot.kind == NameKind::missing || slot.state == NameState::deleted)
        return IniRestore::absent;
    if (slot.kind != NameKind::file) {
        why = change.file + " " + NotAFileWhy(slot.kind);
        return IniRestore::failed;
    }
    int fd = m_tree.Acquire(location.folder, why);
    if (fd < 0)
        return IniRestore::failed;
    // Takes its own number, like any edit, for the temporary file and the record.
    std::uint32_t number = ++m_changes;
    IniRestore outcome = IniRestore::restored;
    bool blank = false;
    std::string journalFailure;
    bool edited = EditIniFile(
        fd, slot.name, TempName(m_journal->Id(), number),
        [&](IniDocument& ini, const IniEdit&) {
            std::optional<std::string> now = ini.Get(change.section, change.key);
            if (now != change.value) {
                outcome = IniRestore::changedSince;
                return false;
            }
            // change.old without a value is set as it is, which is also how the old absent state
            // is set back.
            ini.Set(change.section, change.key, change.old);
            // A section this installation made is removed once restoring has emptied it.
            if (change.sectionMade && ini.SectionIsEmpty(change.section))
                ini.RemoveSection(change.section);
            blank = ini.IsBlank();
            // Undone as any edit is: the value this sets is the one a rollback looks for.
            m_journal->Add({"ini", std::to_string(location.folder->Root()),
                            location.folder->PathOf(slot.name), std::to_string(number),
                            change.section, change.key, "1", *now, change.old.value_or(""), "0",
                            "0", change.old ? "1" : "0"});
            if (!WriteJournal(true, journalFailure))
                return false;
            return true;
        },
        why);
    m_tree.Release(location.folder);
    if (!journalFailure.empty()) {
        why = journalFailure;
        return IniRestore::failed;
    }
    if (!edited)
        return IniRestore::failed;
    // A file this installation made that is now blank is deleted too, through DeleteAt, which
    // records it first.
    if (outcome == IniRestore::restored && blank && change.fileMade &&
        DeleteAt(location, why) == DeleteOutcome::failed)
        return IniRestore::failed;
    return outcome;
}

void Transaction::RetireEarlierVersion() {
    if (!m_earlier || m_options.purpose == Purpose::uninstall)
        return;
    const Manifest& earlier = *m_earlier;
    std::vector<Manifest> installed = ReadInstalled(m_options.stateFolder);
    // A path that another installed product's manifest also lists is left alone.
    auto shared = [&](const std::string& path) {
        return !OtherOwners(installed, m_manifestPath, path).empty();
    };
    // What stays is still the product's: a removal later meets it again.
    std::vector<std::string> stale;
    for (const ManifestFile& file : earlier.files) {
        // Files written by this run, and shared files, are not retired.
        if (m_installed.count(file.path) || shared(file.path))
            continue;
        auto now = Digest(file.path);
        if (!now)
            continue;  // gone already
        // Only files still as the earlier version left them are deleted. A changed file is kept
        // and listed with the earlier version's size and digest.
        if (now->sha256 == file.sha256) {
            stale.push_back(file.path);
            continue;
        }
        Log(LogLevel::warning, "kept %s of the earlier version: it was changed since",
            file.path.c_str());
        m_installed[file.path] = {file.size, file.sha256};
    }
    std::vector<std::string> failures;
    DeleteInstalledFiles(stale, failures);
    for (const std::string& failure : failures)
        Log(LogLevel::warning, "kept a file of the earlier version: %s", failure.c_str());
    for (const std::string& path : stale) {
        // A stale file that is still untouched and on disk failed to delete, so it stays in the
        // manifest with its current digest. A deleted one gives no digest.
        if (auto kept = Digest(path))
            m_installed[path] = {kept->size, kept->sha256};
    }
    for (const std::string& menu : earlier.menus) {
        if (m_outside.count(menu) || shared(menu))
            continue;
        std::string why;
        // A repair leaves the menu as it is.
        if (m_options.purpose == Purpose::repair || !RemoveOutsideFile(menu, why)) {
            if (!why.empty())
                Log(LogLevel::warning, "kept %s of the earlier version: %s", menu.c_str(),
                    why.c_str());
            m_carriedMenus.insert(menu);
        }
    }
    // The manifest lists parents first, so walking it backward reaches children before their
    // parents. Each folder is also noted as made, so the new manifest lists it too.
    for (auto folder = earlier.folders.rbegin(); folder != earlier.folders.rend(); ++folder) {
        if (std::find(m_madeFolders.begin(), m_madeFolders.end(), *folder) != m_madeFolders.end())
            continue;
        RemoveFolderWhenEmpty(*folder);
        m_madeFolders.push_back(*folder);
    }
    // Undone last change first: the earlier version's before this one's.
    m_iniChanges.insert(m_iniChanges.begin(), earlier.inis.begin(), earlier.inis.end());
}

bool Transaction::WriteManifest(std::string& why) {
    Manifest manifest;
    manifest.name = m_options.name;
    manifest.date = Timestamp();
    manifest.source = m_options.sourceFolder;
    manifest.destination = m_destination;
    manifest.destinationHost = m_rolePaths[destinationRole];
    manifest.windows = m_options.windowsFolder;
    manifest.windowsHost = m_rolePaths[windowsRole];
    manifest.system = m_options.systemFolder;
    manifest.systemHost = m_rolePaths[systemRole];
    // Parents sort before their children.
    manifest.folders = m_madeFolders;
    // Sorting the paths both puts parents first and lets unique drop repeats.
    std::sort(manifest.folders.begin(), manifest.folders.end());
    manifest.folders.erase(std::unique(manifest.folders.begin(), manifest.folders.end()),
                           manifest.folders.end());
    for (const auto& [path, file] : m_installed)
        manifest.files.push_back({path, file.size, file.sha256});
    manifest.inis = m_iniChanges;
    std::set<std::string> menus = m_carriedMenus;
    // Every outside file this run touched is listed, plus the carried menus, minus the ones
    // removed.
    for (const auto& [path, number] : m_outside)
        menus.insert(path);
    for (const std::string& path : menus)
        if (!m_removedOutside.count(path))
            manifest.menus.push_back(path);
    std::string text = FormatManifest(manifest);

    // Written beside its place first; the journal's "manifest" record, made durable with the
    // commit, says that it goes there (recovery finishes the rename after a kill).
    std::string folder = m_manifestPath.substr(0, m_manifestPath.rfind('/'));
    std::error_code made;
    // A failure here is not checked; the open below then fails and reports it.
    std::filesystem::create_directories(folder, made);
    std::uint32_t number = ++m_changes;
    m_journal->Add({"manifest", m_manifestPath, std::to_string(number)});
    // Non-durable: the commit's durable write carries this record.
    if (!WriteJournal(false, why))
        return false;
    std::string temp = folder + "/" + TempName(m_journal->Id(), number);
    // O_EXCL with a per-transaction temporary name refuses to write into a file already there.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0 && WriteAll(fd, text);
    // errno is saved before close can change it. A close failure counts only if the write itself
    // succeeded.
    int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        why = "cannot write the manifest " + m_manifestPath + ": " + std::strerror(error);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool Transaction::Commit(std::string& why) {
    // Retiring is skipped once interrupted; the second check then rolls back with the interrupt as
    // the reason.
    if (!Interrupted(why))
        RetireEarlierVersion();
    // An uninstall writes no manifest.
    if (Interrupted(why) || (m_options.purpose != Purpose::uninstall && !WriteManifest(why))) {
        RollBack();
        return false;
    }
    m_journal->Add({"commit"});
    // The durable commit record is the point after which the installation is not rolled back.
    if (!WriteJournal(true, why)) {
        RollBack();
        return false;
    }
    m_state = State::committed;
    // Problems after the commit are only logged; the installation still counts as complete.
    for (const std::string& problem : FinishCommitted(m_journal->Records()))
        Log(LogLevel::warning, "after the installation: %s", problem.c_str());
    m_journal->Remove();
    m_interrupts.reset();
    Log(LogLevel::info, "installation %s complete: %zu files; manifest %s", m_journal->Id().c_str(),
        m_installed.size(), m_manifestPath.c_str());
    return true;
}

std::vector<std::string> Transaction::RollBack() {
    // Runs at most once, and not at all after a commit.
    if (m_state != State::open || !m_journal)
        return {};
    std::string ignored;
    // Flushes records only added so far, so that they reach the journal file too.
    WriteJournal(false, ignored);
    m_state = State::rolledBack;
    std::vector<std::string> problems = aqx::RollBack(m_journal->Records());
    // The journal is removed whether or not every change could be undone; the problems are
    // returned, and logged by the destructor.
    m_journal->Remove();
    m_interrupts.reset();
    Log(problems.empty() ? LogLevel::info : LogLevel::error, "installation %s rolled back%s",
        m_journal->Id().c_str(), problems.empty() ? "" : ", but not all of it");
    return problems;
}

Transaction* CurrentTransaction() {
    return g_current;
}

CurrentTransactionScope::CurrentTransactionScope(Transaction& transaction)
    : m_previous(std::exchange(g_current, &transaction)) {
    // The lambda holds the transaction by reference, so the transaction must outlive the scope. A
    // false return tells the hook's caller that the change could not be recorded.
    m_previousHook = SetFileChangeHook([&transaction](const std::string& hostPath) {
        return transaction.KeepOutsideChange(hostPath);
    });
}

CurrentTransactionScope::~CurrentTransactionScope() {
    // Restores the previous hook and transaction, so nested scopes must end in reverse order.
    SetFileChangeHook(std::move(m_previousHook));
    g_current = m_previous;
}

}  // namespace aqx
