// The folders an installation writes into, each resolved once.
//
// A target root is held open; every folder below it is found through a name index, built by
// one listing of the folder and kept current by the installation's own changes, so finding
// a name costs a lookup whatever the folder's size. Names match without regard to case, as
// on Windows (an existing "README.TXT" is what "Readme.txt" names; an exact match wins when
// both exist), and new names keep the case given. A folder that the installation makes
// itself needs no listing at all.
//
// Folders are opened below their root by plain names without following symlinks
// (beneath.h) and kept open while used, up to a budget of descriptors. A planned folder is
// made on disk when first acquired (or by MakeFolder), so worker threads make the folders of
// a plan as they fill them. Planning (FindFolder, FindName) belongs to one thread; Acquire,
// Release, MakeFolder and OnDisk may be called from any.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace aqx {

enum class NameKind : std::uint8_t { missing, file, folder, symlink, other };

// What the installation has done to a name so far.
enum class NameState : std::uint8_t { untouched, created, replaced, deleted };

class TargetFolder;

// One name of a folder's index.
struct NameSlot {
    std::string name;  // as on disk, or as it will be made
    NameKind kind = NameKind::missing;
    NameState state = NameState::untouched;
    std::uint32_t backup = 0;              // number of the copy kept aside (replaced, deleted)
    std::unique_ptr<TargetFolder> folder;  // kind folder, once looked into
};

class TargetFolder {
  public:
    TargetFolder* Parent() const { return m_parent; }
    int Root() const { return m_root; }
    // Relative to the root, names joined by "/"; empty for the root itself.
    const std::string& Path() const { return m_path; }
    // The path of a name inside this folder, relative to the root.
    std::string PathOf(std::string_view name) const {
        return m_path.empty() ? std::string(name) : m_path + "/" + std::string(name);
    }
    // Made by this installation (planned, or made already).
    bool Created() const { return m_created; }

  private:
    friend class FolderTree;
    TargetFolder(TargetFolder* parent, int root, std::string path, bool created)
        : m_parent(parent),
          m_root(root),
          m_path(std::move(path)),
          m_created(created),
          m_indexed(created),
          m_onDisk(!created) {}

    TargetFolder* m_parent;
    int m_root;
    std::string m_path;
    bool m_created;
    bool m_indexed;
    bool m_onDisk;                                           // guarded by the tree's mutex
    std::string m_name;                                      // its own name in its parent
    std::unordered_multimap<std::string, NameSlot> m_names;  // by the name folded to lower case
    // Guarded by the tree's mutex.
    int m_fd = -1;
    int m_users = 0;
    std::list<TargetFolder*>::iterator m_lru;
};

class FolderTree {
  public:
    FolderTree();
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // Takes over fd, an open folder at hostPath, as a new root; returns its folder.
    TargetFolder* AddRoot(int fd, std::string hostPath);
    const std::string& RootPath(int root) const { return m_roots.at(root).hostPath; }
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    // The host path of a folder or of a name in it, for messages.
    std::string HostPath(const TargetFolder* folder, std::string_view name = {}) const;

    // The folder that relative names below base ("\" or "/" between names). Missing folders
    // are planned for creation when create is set; otherwise (and then *missing is set), and
    // when a name on the way is a file, a symlink or anything but a folder, the result is
    // null and why says so.
    TargetFolder* FindFolder(TargetFolder* base, std::string_view relative, bool create,
                             std::string& why, bool* missing = nullptr);
    // The slot of name in folder; a new slot of kind missing when there is none. Null with
    // why when the folder cannot be listed.
    NameSlot* FindName(TargetFolder* folder, std::string_view name, std::string& why);

    // Folders planned by FindFolder and not made yet, parents before their children; the
    // list is emptied.
    std::vector<TargetFolder*> TakePlannedFolders();
    // Makes a planned folder on disk, and its planned parents.
    bool MakeFolder(TargetFolder* folder, std::string& why);
    bool OnDisk(const TargetFolder* folder);

    // The open descriptor of folder (made first when it is planned), held until Release; -1
    // with why when it cannot be made or opened (a symlink has taken its place, it is gone).
    int Acquire(TargetFolder* folder, std::string& why);
    void Release(TargetFolder* folder);

  private:
    struct Root {
        std::string hostPath;
        std::unique_ptr<TargetFolder> folder;
    };

    bool Index(TargetFolder* folder, std::string& why);
    // With m_mutex held.
    bool MakeLocked(TargetFolder* folder, std::string& why);
    int DescriptorLocked(TargetFolder* folder, std::string& why);
    void EvictUnused();

    std::vector<Root> m_roots;
    std::vector<TargetFolder*> m_planned;
    std::mutex m_mutex;
    std::list<TargetFolder*> m_open;  // folders below a root holding a descriptor, oldest first
    std::size_t m_budget;
};

// The name folded as the index keys it: ASCII letters in lower case.
std::string FoldName(std::string_view name);

// What a listed entry of the open folder is, links not followed (asked of the file system
// when the listing does not say).
NameKind KindOfEntry(int folder, const dirent& entry);

// Why a name of that kind cannot be written as a file, for messages: "is a folder", ...
std::string NotAFileWhy(NameKind kind);

}  // namespace aqx
