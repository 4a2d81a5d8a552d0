/*
 * Keeps one TargetFolder per folder the installation touches, hung below the roots from the
 * NameSlot of its name, and finds names through a per-folder multimap keyed by the folded name,
 * filled from one listing on first use. Planning (FindFolder, FindName, Index) builds that tree
 * without the mutex. Acquire and Release take m_mutex, make planned folders on the way, open
 * descriptors below the root by plain names and count users. Open non-root folders sit in an LRU
 * list, and past the budget the unheld ones are closed, oldest first.
 */
#include "engine/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/beneath.h"
#include "platform/core/cstring.h"

namespace aqx {
namespace {

NameKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return NameKind::file;
    if (S_ISDIR(mode))
        return NameKind::folder;
    if (S_ISLNK(mode))
        return NameKind::symlink;
    return NameKind::other;
}

const char* KindWords(NameKind kind) {
    switch (kind) {
        case NameKind::file:
            return "a file";
        case NameKind::symlink:
            return "a symbolic link";
        default:
            return "something that is not a folder";
    }
}

// Half of what the process may open, so that archives, sources and the journal keep room.
std::size_t DescriptorBudget() {
    // Example: a soft limit of 1024 under a hard limit of 4096 is raised to 4096, giving a budget
    // of 2048. The second getrlimit reads whatever limit holds, even when setrlimit failed.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 64;
    if (limit.rlim_cur < limit.rlim_max && limit.rlim_cur < 65536) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // At least 32, even under a tiny limit.
    return std::max<std::size_t>(32, limit.rlim_cur / 2);
}

}  // namespace

// d_type answers without a system call. DT_UNKNOWN, which some file systems give for every entry,
// falls back to fstatat without following links, so a symlink is reported as one. A name that
// cannot be stat'ed counts as other.
NameKind KindOfEntry(int folder, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG:
            return NameKind::file;
        case DT_DIR:
            return NameKind::folder;
        case DT_LNK:
            return NameKind::symlink;
        case DT_UNKNOWN:
            break;
        default:
            return NameKind::other;
    }
    struct stat info;
    if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return NameKind::other;
    return KindOfMode(info.st_mode);
}

std::string NotAFileWhy(NameKind kind) {
    switch (kind) {
        case NameKind::folder:
            return "is a folder";
        case NameKind::symlink:
            return "is a symbolic link, which the installation does not follow";
        default:
            return "is not a plain file";
    }
}

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& ch : folded)
        ch = AsciiLower(ch);
    return folded;
}

FolderTree::FolderTree() : m_budget(DescriptorBudget()) {}

FolderTree::~FolderTree() {
    for (TargetFolder* folder : m_open)
        ::close(folder->m_fd);
    for (Root& root : m_roots)
        ::close(root.folder->m_fd);
}

// The root's number is its position in m_roots, which Root() and RootPath use. Made as not
// created, it counts as on disk and is listed on first lookup.
TargetFolder* FolderTree::AddRoot(int fd, std::string hostPath) {
    auto folder = std::unique_ptr<TargetFolder>(
        new TargetFolder(nullptr, static_cast<int>(m_roots.size()), {}, false));
    folder->m_fd = fd;
    TargetFolder* added = folder.get();
    m_roots.push_back({std::move(hostPath), std::move(folder)});
    return added;
}

// Example: root "/srv/app", folder path "bin" and name "run" give "/srv/app/bin/run". A root path
// already ending in "/" gets no second one.
std::string FolderTree::HostPath(const TargetFolder* folder, std::string_view name) const {
    std::string path = RootPath(folder->Root());
    std::string relative = name.empty() ? folder->Path() : folder->PathOf(name);
    if (!relative.empty())
        path += (path.empty() || path.back() != '/' ? "/" : "") + relative;
    return path;
}

bool FolderTree::Index(TargetFolder* folder, std::string& why) {
    if (folder->m_indexed)
        return true;
    int fd = Acquire(folder, why);
    if (fd < 0)
        return false;
    // fdopendir takes over its descriptor and closedir closes it, so the listing uses a second
    // descriptor and the tree's own stays open.
    int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        why = std::string("cannot list ") + HostPath(folder) + ": " + std::strerror(errno);
        if (listing >= 0)
            ::close(listing);
        Release(folder);
        return false;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        NameSlot slot;
        slot.name = name;
        slot.kind = KindOfEntry(fd, *entry);
        // A multimap: names that differ only in case are distinct on disk, and both are kept under
        // one key.
        folder->m_names.emplace(FoldName(name), std::move(slot));
    }
    ::closedir(dir);
    Release(folder);
    folder->m_indexed = true;
    return true;
}

// Example: with "Read.me" and "READ.ME" on disk, "READ.ME" gets its own slot and "read.ME" the
// first of the two in the range. With no match, a missing slot is inserted, so the same name in
// any case later finds that slot.
NameSlot* FolderTree::FindName(TargetFolder* folder, std::string_view name, std::string& why) {
    if (!Index(folder, why))
        return nullptr;
    std::string folded = FoldName(name);
    auto [first, last] = folder->m_names.equal_range(folded);
    NameSlot* found = nullptr;
    for (auto it = first; it != last; ++it) {
        if (it->second.name == name)
            return &it->second;
        if (!found)
            found = &it->second;
    }
    if (found)
        return found;
    NameSlot slot;
    slot.name = name;
    return &folder->m_names.emplace(std::move(folded), std::move(slot))->second;
}

TargetFolder* FolderTree::FindFolder(TargetFolder* base, std::string_view relative, bool create,
                                     std::string& why, bool* missing) {
    TargetFolder* folder = base;
    std::size_t start = 0;
    // <= so that the last name, after the final separator or in a path with none, is handled; an
    // empty relative yields base.
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string_view name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        NameSlot* slot = FindName(folder, name, why);
        if (!slot)
            return nullptr;
        // A deleted name stays in the index with state deleted: it counts as missing, but it is
        // never made again as a folder.
        if (slot->kind == NameKind::missing || slot->state == NameState::deleted) {
            if (!create) {
                why = HostPath(folder, name) + " does not exist";
                if (missing)
                    *missing = true;
                return nullptr;
            }
            if (slot->state == NameState::deleted) {
                why = HostPath(folder, name) + " was deleted by this installation";
                return nullptr;
            }
            // The slot becomes a planned folder that starts indexed and empty, so lookups below it
            // need no listing, and its path keeps the case given.
            slot->kind = NameKind::folder;
            slot->state = NameState::created;
            slot->folder.reset(
                new TargetFolder(folder, folder->Root(), folder->PathOf(slot->name), true));
            slot->folder->m_name = slot->name;
            m_planned.push_back(slot->folder.get());
        } else if (slot->kind != NameKind::folder) {
            why = HostPath(folder, slot->name) + " is " + KindWords(slot->kind) + ", not a folder";
            return nullptr;
        } else if (!slot->folder) {
            slot->folder.reset(
                new TargetFolder(folder, folder->Root(), folder->PathOf(slot->name), false));
            slot->folder->m_name = slot->name;
        }
        folder = slot->folder.get();
    }
    return folder;
}

std::vector<TargetFolder*> FolderTree::TakePlannedFolders() {
    return std::exchange(m_planned, {});
}

bool FolderTree::MakeFolder(TargetFolder* folder, std::string& why) {
    std::lock_guard lock(m_mutex);
    return MakeLocked(folder, why);
}

bool FolderTree::OnDisk(const TargetFolder* folder) {
    std::lock_guard lock(m_mutex);
    return folder->m_onDisk;
}

// Recurses up to the first folder on disk. Roots and existing folders start on disk, so the
// recursion ends at the root at the latest.
bool FolderTree::MakeLocked(TargetFolder* folder, std::string& why) {
    if (folder->m_onDisk)
        return true;
    if (!MakeLocked(folder->m_parent, why))
        return false;
    int parent = DescriptorLocked(folder->m_parent, why);
    if (parent < 0)
        return false;
    bool made = ::mkdirat(parent, folder->m_name.c_str(), 0755) == 0;
    int error = errno;
    // fstatat does not follow links here, so only a real folder is accepted.
    if (!made && error == EEXIST) {
        // Made by someone else since it was planned: a folder will do, nothing else.
        struct stat info;
        made = ::fstatat(parent, folder->m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(info.st_mode);
    }
    if (!made) {
        why = "cannot make the folder " + HostPath(folder) + ": " +
              (error == EEXIST ? "something else has taken its name" : std::strerror(error));
        return false;
    }
    folder->m_onDisk = true;
    return true;
}

int FolderTree::DescriptorLocked(TargetFolder* folder, std::string& why) {
    // Roots have no parent and are not in m_open. Other folders move to the end of the LRU list on
    // each use, so eviction takes the longest unused first.
    if (folder->m_fd >= 0) {
        if (folder->m_parent)
            m_open.splice(m_open.end(), m_open, folder->m_lru);
        return folder->m_fd;
    }
    int root = m_roots.at(folder->Root()).folder->m_fd;
    // Opened from the root by its whole path, so no parent descriptor is needed and no symlink on
    // the way is followed.
    int fd = OpenFolderBeneath(root, folder->Path());
    if (fd < 0) {
        int error = errno;
        why = "cannot open the folder " + HostPath(folder) + ": " +
              (error == ELOOP || error == ENOTDIR ? "a symbolic link or a file stands in its way"
                                                  : std::strerror(error));
        return -1;
    }
    folder->m_fd = fd;
    folder->m_lru = m_open.insert(m_open.end(), folder);
    if (m_open.size() > m_budget)
        EvictUnused();
    return fd;
}

int FolderTree::Acquire(TargetFolder* folder, std::string& why) {
    std::lock_guard lock(m_mutex);
    // A folder the plan makes is made when a file first goes into it, by whichever thread
    // gets there first.
    if (!MakeLocked(folder, why))
        return -1;
    int fd = DescriptorLocked(folder, why);
    if (fd >= 0)
        ++folder->m_users;
    return fd;
}

void FolderTree::Release(TargetFolder* folder) {
    std::lock_guard lock(m_mutex);
    if (folder->m_users > 0)
        --folder->m_users;
}

void FolderTree::EvictUnused() {
    // Works from the oldest and stops at half the budget, so eviction runs again only after many
    // more opens. Held folders are passed over and can keep the list above that mark.
    for (auto it = m_open.begin(); it != m_open.end() && m_open.size() > m_budget / 2;) {
        TargetFolder* folder = *it;
        if (folder->m_users > 0) {
            ++it;
            continue;
        }
        ::close(folder->m_fd);
        folder->m_fd = -1;
        it = m_open.erase(it);
    }
}

}  // namespace aqx
