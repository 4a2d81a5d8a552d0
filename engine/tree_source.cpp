/*
 * Turns a source folder into an ordered list of relative file paths, then streams each listed file
 * to a writer on request. ScanSourceTree walks the folder through descriptors without following
 * symlinks: symlinks and special entries go to skipped, and the first folder it cannot list or
 * enter stops the walk with tree.failure set. When the path is not a folder on disk, it lists the
 * members of the setup's bundle instead. TreeSource opens the root once; each Reader it makes
 * reads files beneath that root, or bundle members, checking for a stop after every buffer.
 */
#include "engine/tree_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/beneath.h"
#include "engine/folder_tree.h"
#include "engine/interrupt.h"
#include "platform/core/bundle.h"
#include "platform/core/cstring.h"
#include "platform/core/file.h"

namespace aqx {
namespace {

// The order in which the find-first calls list a folder: names without regard to case.
bool ListedBefore(const std::string& a, const std::string& b) {
    // Names are compared case-insensitively first; only names equal but for case fall back to byte
    // order, so "a" comes before "B" and "A" before "a".
    auto lessNoCase = [](char x, char y) { return AsciiLower(x) < AsciiLower(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessNoCase))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lessNoCase))
        return false;
    return a < b;
}

// An empty folder is the tree's root, so top-level paths carry no leading slash.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

bool Walk(int fd, const std::string& relative, SourceTree& tree) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate; fd itself stays open for the openat calls below and is closed by the caller.
    int listing = ::dup(fd);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        tree.failure = "cannot list " + Join(tree.hostPath, relative) + ": " + std::strerror(errno);
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    std::vector<std::string> files, folders;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // An entry that is neither a plain file nor a folder is skipped with its reason and does
        // not fail the walk.
        NameKind kind = KindOfEntry(fd, *entry);
        if (kind == NameKind::file) {
            files.push_back(std::move(name));
        } else if (kind == NameKind::folder) {
            folders.push_back(std::move(name));
        } else {
            tree.skipped.push_back(Join(relative, name) + (kind == NameKind::symlink
                                                               ? ": a symbolic link is not followed"
                                                               : ": not a plain file or folder"));
        }
    }
    ::closedir(dir);
    // A folder's files are recorded before any of its subfolders are entered, which is the order
    // WalkedBefore reproduces for bundle members.
    std::sort(files.begin(), files.end(), ListedBefore);
    std::sort(folders.begin(), folders.end(), ListedBefore);
    for (std::string& name : files)
        tree.files.push_back(Join(relative, name));
    for (const std::string& name : folders) {
        // With O_NOFOLLOW, a folder swapped for a symlink after it was listed fails to open
        // instead of being entered.
        int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            tree.failure = "cannot enter " + Join(tree.hostPath, Join(relative, name)) + ": " +
                           std::strerror(errno);
            return false;
        }
        // The walk is depth-first; files collected before a failure stay in tree.files.
        bool whole = Walk(sub, Join(relative, name), tree);
        ::close(sub);
        if (!whole)
            return false;
    }
    return true;
}

// Before, in the walk's order: a folder's files come before its subfolders, each in the
// order of their names.
bool WalkedBefore(const std::string& a, const std::string& b) {
    // Compares one path component at a time. For "a/x" against "b", "b" is a file at the top and
    // "a" is a folder, so "b" comes first. For "sub/A" against "sub/b", "sub" matches, and "A" and
    // "b" are then compared by name.
    std::size_t at = 0;
    for (;;) {
        std::size_t endA = a.find('/', at), endB = b.find('/', at);
        std::string nameA = a.substr(at, endA - at), nameB = b.substr(at, endB - at);
        bool fileA = endA == std::string::npos, fileB = endB == std::string::npos;
        if (nameA != nameB || fileA || fileB) {
            if (fileA != fileB)
                return fileA;
            return ListedBefore(nameA, nameB);
        }
        at = endA + 1;
    }
}

class Reader : public JobSource::Worker {
  public:
    Reader(const SourceTree& tree, int root) : m_tree(tree), m_root(root), m_buffer(kBufferSize) {}
    ~Reader() override {
        if (m_bundle >= 0)
            ::close(m_bundle);
    }

    // job.source is an index into the scanned tree's files, and at() throws when it is out of
    // range.
    std::string Produce(FileJob& job, FileWriter& out, const std::atomic<bool>& stop) override {
        const std::string& relative = m_tree.files.at(job.source);
        if (m_tree.inBundle)
            return ProduceMember(relative, job, out, stop);
        // Non-blocking, so that a FIFO put in a file's place cannot hold the open up.
        int fd = OpenBeneath(m_root, relative, O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return "cannot read " + Join(m_tree.hostPath, relative) + ": " +
                   (errno == ELOOP ? "a symbolic link has taken its place" : std::strerror(errno));
        struct stat info;
        // Refuses anything that is no longer a plain file since the scan, such as a folder or
        // FIFO.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return "cannot read " + Join(m_tree.hostPath, relative) +
                   ": it is no longer a plain file";
        }
        std::string failure;
        std::uint64_t total = 0;
        for (;;) {
            ssize_t got = ::read(fd, m_buffer.data(), m_buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failure =
                    "cannot read " + Join(m_tree.hostPath, relative) + ": " + std::strerror(errno);
                break;
            }
            if (got == 0)
                break;
            // When the writer refuses, the reason returned is the one left in job.failure.
            if (!out.Write(m_buffer.data(), static_cast<std::size_t>(got))) {
                failure = job.failure;
                break;
            }
            // Checked after every buffer, so a stop takes effect within 256 KiB of reading.
            if (stop.load(std::memory_order_relaxed) || InterruptSignal()) {
                failure = "stopped";
                break;
            }
            // A short read that reaches the size fstat gave is the end: no read just to see it.
            total += static_cast<std::uint64_t>(got);
            // For a 100 KiB file, the first read returns 100 KiB, less than the buffer and
            // reaching st_size, so it stops. A file that has grown keeps being read until a read
            // returns 0.
            if (static_cast<std::size_t>(got) < m_buffer.size() &&
                total >= static_cast<std::uint64_t>(info.st_size))
                break;
        }
        ::close(fd);
        // An empty string means the whole file was written.
        return failure;
    }

  private:
    // A member of the bundle setup runs from, read in place and checked piece by piece.
    std::string ProduceMember(const std::string& relative, FileJob& job, FileWriter& out,
                              const std::atomic<bool>& stop) {
        std::string path = Join(m_tree.hostPath, relative);
        auto view = FindBundleMember(path);
        // The bundle is opened on the first member and kept until the Reader is destroyed.
        if (view && m_bundle < 0)
            m_bundle = OpenForReading(view->bundlePath);
        if (!view || m_bundle < 0)
            return "cannot read " + path + ": " + std::strerror(view ? errno : ENOENT);
        for (std::uint64_t done = 0; done < view->member->size;) {
            std::string why;
            std::int64_t got =
                ReadBundleMember(*view, m_bundle, done, m_buffer.data(), m_buffer.size(), why);
            // A read of 0 before the member's size is reached means the bundle is cut short.
            if (got <= 0)
                return got < 0 ? why : "cannot read " + path + ": it ends early";
            if (!out.Write(m_buffer.data(), static_cast<std::size_t>(got)))
                return job.failure;
            if (stop.load(std::memory_order_relaxed) || InterruptSignal())
                return "stopped";
            done += static_cast<std::uint64_t>(got);
        }
        return {};
    }

    static constexpr std::size_t kBufferSize = 256 * 1024;
    const SourceTree& m_tree;
    int m_root;
    int m_bundle = -1;
    std::vector<char> m_buffer;
};

}  // namespace

SourceTree ScanSourceTree(const std::string& hostPath) {
    SourceTree tree;
    tree.hostPath = hostPath;
    int root = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // ENOTDIR means the path is not a folder on disk; the bundle's member list is then sorted into
    // the order a disk walk would give.
    if (root < 0 && errno == ENOTDIR) {
        if (auto members = ListBundleFolder(hostPath)) {
            tree.inBundle = true;
            tree.files = std::move(*members);
            std::sort(tree.files.begin(), tree.files.end(), WalkedBefore);
            return tree;
        }
    }
    if (root < 0) {
        tree.failure = "cannot enter " + hostPath + ": " + std::strerror(errno);
        return tree;
    }
    // Walk's result is not needed here, because a failure is left in tree.failure.
    Walk(root, "", tree);
    ::close(root);
    return tree;
}

TreeSource::TreeSource(const SourceTree& tree)
    : m_tree(tree), m_root(::open(tree.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

TreeSource::~TreeSource() {
    if (m_root >= 0)
        ::close(m_root);
}

std::unique_ptr<JobSource::Worker> TreeSource::MakeWorker(std::string& why) {
    if (m_root < 0 && !m_tree.inBundle) {
        why = "cannot enter " + m_tree.hostPath + ": " + std::strerror(errno);
        return nullptr;
    }
    // Every Reader shares the one root descriptor without owning it, so workers must not outlive
    // this TreeSource or its tree.
    return std::make_unique<Reader>(m_tree, m_root);
}

}  // namespace aqx
