/*
 * Undoes an installation, or finishes a committed one, using only the journal's records. Folders
 * turns a record's root name and relative path into an open folder descriptor. It opens each root
 * once from the host path a "root" record gives and caches the folders below it. RollBack walks
 * the records from last to first, in two passes: files first, then the "folder" and "made"
 * records, so a folder is emptied before its removal is tried. FinishCommitted walks them from
 * first to last, placing manifests and deleting kept copies and temporaries, and only then prunes
 * the folders those removals emptied. WellFormed screens every record first, so the later code can
 * index its fields.
 */
#include "engine/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "engine/beneath.h"
#include "platform/core/ini.h"

namespace aqx {
namespace {

// The folders records name, opened once each: roots by their host paths, the rest below them.
class Folders {
  public:
    // Later records of the same kind overwrite earlier ones: a repeated root name keeps its last
    // host path, and the last "begin" record gives the id.
    explicit Folders(const std::vector<JournalRecord>& records) {
        for (const JournalRecord& record : records) {
            if (record.size() >= 3 && record[0] == "root")
                m_rootPaths[record[1]] = record[2];
            if (record.size() >= 2 && record[0] == "begin")
                m_id = record[1];
        }
    }
    // Closes every descriptor the object cached; both maps own theirs, including the dup'ed copies
    // of roots.
    ~Folders() {
        for (auto& [key, fd] : m_open)
            if (fd >= 0)
                ::close(fd);
        for (auto& [key, fd] : m_roots)
            if (fd >= 0)
                ::close(fd);
    }
    // The object owns open descriptors, so a copy would close each of them twice.
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    const std::string& Id() const { return m_id; }
    // The names of change number (a record's field, checked to be digits) beside its file.
    std::string Kept(const std::string& number) const {
        // The field passed WellFormed's Numbered check, which allows at most nine digits. So stoul
        // cannot throw here, and the value, at most 999,999,999, fits in 32 bits.
        return KeptName(m_id, static_cast<std::uint32_t>(std::stoul(number)));
    }
    std::string Temp(const std::string& number) const {
        return TempName(m_id, static_cast<std::uint32_t>(std::stoul(number)));
    }

    // The folder holding relative below root, and relative's last name; -1 when it is gone.
    int FolderOf(const std::string& root, const std::string& relative, std::string& name) {
        // For "bin/tools/a.exe" this yields the name "a.exe", the parent "bin/tools" and the key
        // "R\nbin/tools" under root R. A trailing slash leaves the name empty, and the method then
        // returns -1.
        std::size_t slash = relative.rfind('/');
        name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            return -1;
        std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
        auto key = root + "\n" + parent;
        // Failures are cached too, so a folder that could not be opened returns -1 without another
        // attempt.
        if (auto found = m_open.find(key); found != m_open.end())
            return found->second;
        int fd = -1;
        // A file directly under the root gets a dup of the root descriptor, so this cache and
        // m_roots each close their own.
        if (int rootFd = Root(root); rootFd >= 0)
            fd = parent.empty() ? ::dup(rootFd) : OpenFolderBeneath(rootFd, parent);
        // Keeps open descriptors bounded by closing and clearing the whole cache once it holds
        // more than 256 entries.
        if (m_open.size() > 256) {
            for (auto& [unused, open] : m_open)
                if (open >= 0)
                    ::close(open);
            m_open.clear();
        }
        m_open[key] = fd;
        return fd;
    }

    // Used only to build messages; a root with no "root" record shows as "?".
    std::string HostPath(const std::string& root, const std::string& relative) const {
        auto found = m_rootPaths.find(root);
        return (found == m_rootPaths.end() ? "?" : found->second) + "/" + relative;
    }

  private:
    int Root(const std::string& root) {
        auto found = m_roots.find(root);
        if (found != m_roots.end())
            return found->second;
        auto path = m_rootPaths.find(root);
        int fd =
            path == m_rootPaths.end()
                ? -1
                : ::open(path->second.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        m_roots[root] = fd;
        return fd;
    }

    std::string m_id;
    std::map<std::string, std::string> m_rootPaths;
    std::map<std::string, int> m_roots;
    std::map<std::string, int> m_open;
};

bool Exists(int folder, const std::string& name) {
    struct stat info;
    // AT_SYMLINK_NOFOLLOW makes a dangling symlink count as present.
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string Why(int error) {
    return std::strerror(error);
}

// Host path split into folder and name, for the records of files outside the targets.
std::pair<std::string, std::string> SplitHost(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // For "/etc/x" the slash is at 0, so the folder is "/" rather than empty, and the name is "x".
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

void UndoIni(Folders& folders, const JournalRecord& r, std::vector<std::string>& problems) {
    // ini ROOT RELATIVE N SECTION KEY HAD-OLD OLD NEW SECTION-MADE FILE-MADE [HAS-NEW]
    std::string name;
    // With the folder gone there is nothing to edit back.
    int folder = folders.FolderOf(r[1], r[2], name);
    if (folder < 0)
        return;
    std::string temp = folders.Temp(r[3]);
    ::unlinkat(folder, temp.c_str(), 0);
    if (!Exists(folder, name))
        return;
    const std::string &section = r[4], &key = r[5];
    std::optional<std::string> old;
    // When HAD-OLD is not "1", old stays empty, and Set receives that empty value.
    if (r[6] == "1")
        old = r[7];
    bool sectionMade = r[9] == "1", fileMade = r[10] == "1";
    // An edit that took the key away (a removal putting back a key's absence) wrote no value.
    std::optional<std::string> written;
    // A record without the HAS-NEW field is taken as having written NEW.
    if (r.size() < 12 || r[11] == "1")
        written = r[8];
    bool removeFile = false;
    std::string why;
    bool edited = EditIniFile(
        folder, name, temp,
        [&](IniDocument& ini, const IniEdit&) {
            // The key must still hold exactly what this change wrote. Otherwise it is reported and
            // the callback returns false.
            if (ini.Get(section, key) != written) {
                problems.push_back("[" + section + "] " + key + " in " +
                                   folders.HostPath(r[1], r[2]) +
                                   " was changed since; it is left as it is");
                return false;
            }
            ini.Set(section, key, old);
            if (sectionMade && ini.SectionIsEmpty(section))
                ini.RemoveSection(section);
            // The file goes only when this change created it and the edit left it blank.
            removeFile = fileMade && ini.IsBlank();
            return true;
        },
        why);
    if (!edited)
        problems.push_back("cannot put back [" + section + "] " + key + " in " +
                           folders.HostPath(r[1], r[2]) + ": " + why);
    else if (removeFile)
        ::unlinkat(folder, name.c_str(), 0);
}

// Puts the kept copy of change number back in place of name.
void PutBack(const Folders& folders, int folder, const std::string& number, const std::string& name,
             const std::string& shown, std::vector<std::string>& problems) {
    std::string kept = folders.Kept(number);
    // A missing kept copy also covers a put-back that already happened: the rename consumed it.
    if (!Exists(folder, kept))
        return;  // never kept aside: the file was not touched
    if (::renameat(folder, kept.c_str(), folder, name.c_str()) != 0)
        problems.push_back("cannot put back " + shown + ": " + Why(errno));
}

void UndoOne(Folders& folders, const JournalRecord& r, std::vector<std::string>& problems) {
    const std::string& kind = r[0];
    if (kind == "ini") {
        UndoIni(folders, r, problems);
        return;
    }
    // "made" folders are named by host path, not by root. ENOENT counts as done, and a folder that
    // still holds anything makes rmdir fail, which is reported.
    if (kind == "made" && r.size() >= 2) {
        if (::rmdir(r[1].c_str()) != 0 && errno != ENOENT)
            problems.push_back("left the folder " + r[1] + ": " + Why(errno));
        return;
    }
    // In a rollback only the manifest's temporary goes; the file at the manifest's path is left
    // alone.
    if (kind == "manifest") {
        auto [folderPath, name] = SplitHost(r[1]);
        std::string temp = folderPath + "/" + folders.Temp(r[2]);
        ::unlink(temp.c_str());
        return;
    }
    // Files outside the targets are opened by host path. A "1" in the fourth field means an old
    // file was kept aside and comes back; otherwise the file was new and is deleted.
    if (kind == "path" && r.size() >= 4) {
        auto [folderPath, name] = SplitHost(r[1]);
        int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        std::string temp = folders.Temp(r[2]);
        ::unlinkat(folder, temp.c_str(), 0);
        if (r[3] == "1") {
            PutBack(folders, folder, r[2], name, r[1], problems);
        } else if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            problems.push_back("cannot remove " + r[1] + ": " + Why(errno));
        }
        ::close(folder);
        return;
    }
    // Every remaining kind names a root and a relative path, so it needs at least three fields.
    if (r.size() < 3 || (kind != "folder" && kind != "new" && kind != "replace" &&
                         kind != "rewrite" && kind != "delete"))
        return;
    std::string name;
    int folder = folders.FolderOf(r[1], r[2], name);
    std::string shown = folders.HostPath(r[1], r[2]);
    // Only a replaced or deleted file had content to restore. For the other kinds a missing folder
    // leaves nothing to do.
    if (folder < 0) {
        if (kind == "replace" || kind == "delete")
            problems.push_back("cannot put back " + shown + ": its folder is gone");
        return;
    }
    if (kind == "folder") {
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            problems.push_back("left the folder " + shown + ": " + Why(errno));
    } else if (kind == "new") {
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            problems.push_back("cannot remove " + shown + ": " + Why(errno));
    } else if (r.size() >= 4) {
        std::string temp = folders.Temp(r[3]);
        ::unlinkat(folder, temp.c_str(), 0);
        if (kind != "rewrite")
            PutBack(folders, folder, r[3], name, shown, problems);
    }
}

bool Numbered(const JournalRecord& r, std::size_t index) {
    // Digits only, and fewer than ten of them, so Kept and Temp can convert the field without
    // overflow.
    return r.size() > index && !r[index].empty() &&
           r[index].find_first_not_of("0123456789") == std::string::npos && r[index].size() < 10;
}

// Checks the field count each kind's handler reads. An "ini" record needs eleven fields for
// HAD-OLD through FILE-MADE; "path" needs its fourth flag. Every other kind needs two fields,
// except "commit", which may stand alone.
bool WellFormed(const JournalRecord& r) {
    const std::string& kind = r[0];
    if (kind == "replace" || kind == "rewrite" || kind == "delete")
        return Numbered(r, 3);
    if (kind == "path")
        return Numbered(r, 2) && r.size() >= 4;
    if (kind == "manifest")
        return Numbered(r, 2);
    if (kind == "ini")
        return Numbered(r, 3) && r.size() >= 11;
    if (kind == "prune")
        return r.size() >= 3;
    return r.size() >= 2 || kind == "commit";
}

// After the commit, once the kept copies are gone: a folder a removal emptied goes.
void Prune(Folders& folders, const JournalRecord& r) {
    // rmdir and AT_REMOVEDIR both fail on a folder that still holds anything, so such a folder
    // stays; no problem is reported.
    if (r[0] == "prune-path") {
        ::rmdir(r[1].c_str());
        return;
    }
    std::string name;
    int folder = folders.FolderOf(r[1], r[2], name);
    if (folder >= 0)
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

bool IsCommitted(const std::vector<JournalRecord>& records) {
    // Only a final "commit" record counts; records written after a commit make the journal
    // uncommitted.
    return !records.empty() && !records.back().empty() && records.back()[0] == "commit";
}

std::vector<std::string> RollBack(const std::vector<JournalRecord>& records) {
    Folders folders(records);
    std::vector<std::string> problems;
    // Files first, then the folders they were in, each pass last change first.
    for (bool foldersPass : {false, true}) {
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            bool isFolder = !it->empty() && ((*it)[0] == "folder" || (*it)[0] == "made");
            if (!it->empty() && isFolder == foldersPass && WellFormed(*it))
                UndoOne(folders, *it, problems);
        }
    }
    return problems;
}

std::vector<std::string> FinishCommitted(const std::vector<JournalRecord>& records) {
    Folders folders(records);
    std::vector<std::string> problems;
    for (const JournalRecord& r : records) {
        if (r.empty() || !WellFormed(r))
            continue;
        const std::string& kind = r[0];
        if (kind == "manifest") {
            // Written beside its place before the commit; it takes its place now (again,
            // after a kill: a rename that is done already finds no temporary file).
            auto [folderPath, name] = SplitHost(r[1]);
            std::string temp = folderPath + "/" + folders.Temp(r[2]);
            // ENOENT means an earlier run already did the rename.
            if (::rename(temp.c_str(), r[1].c_str()) != 0 && errno != ENOENT)
                problems.push_back("cannot put the manifest " + r[1] + " in place: " + Why(errno));
            continue;
        }
        if (kind == "path" && r[3] == "1") {
            auto [folderPath, name] = SplitHost(r[1]);
            std::string kept = folderPath + "/" + folders.Kept(r[2]);
            if (::unlink(kept.c_str()) != 0 && errno != ENOENT)
                problems.push_back("cannot remove " + kept + ": " + Why(errno));
            continue;
        }
        // Only these kinds kept a temporary or an old copy beside the file.
        if (kind != "replace" && kind != "rewrite" && kind != "delete" && kind != "ini")
            continue;
        std::string name;
        int folder = folders.FolderOf(r[1], r[2], name);
        if (folder < 0)
            continue;
        ::unlinkat(folder, folders.Temp(r[3]).c_str(), 0);
        // "rewrite" and "ini" kept no old copy, so only their temporary is removed.
        if ((kind == "replace" || kind == "delete") &&
            ::unlinkat(folder, folders.Kept(r[3]).c_str(), 0) != 0 && errno != ENOENT)
            problems.push_back("cannot remove the old copy of " + folders.HostPath(r[1], r[2]) +
                               ": " + Why(errno));
    }
    // Runs after every kept copy is deleted, so a folder that held only kept copies is empty by
    // now.
    for (const JournalRecord& r : records)
        if (!r.empty() && (r[0] == "prune" || r[0] == "prune-path") && WellFormed(r))
            Prune(folders, r);
    return problems;
}

}  // namespace aqx
