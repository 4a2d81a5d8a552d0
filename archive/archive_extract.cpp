#include "archive/archive_extract.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "archive/entry_name.h"
#include "archive/program_mode.h"
#include "platform/core/cstring.h"
#include "platform/core/path.h"

namespace aqx {
namespace {

// The Windows path of name under targetFolder, or nullopt when the folder is not on this
// machine.
std::optional<std::string> TargetPath(const std::string& targetFolder, const std::string& name) {
    auto folder = FullWindowsPath(targetFolder);
    if (!folder)
        return std::nullopt;
    std::string target = *folder;
    if (target.back() != '\\')
        target += '\\';
    return target + name;
}

// The Windows path of name under folder, creating the folders between; empty on failure.
std::string PrepareTarget(const std::string& targetFolder, const std::string& name,
                          std::string& failure) {
    auto path = TargetPath(targetFolder, name);
    if (!path) {
        failure = "the folder '" + targetFolder + "' is not on this machine";
        return {};
    }
    std::string target = *path;
    std::string parent = target.substr(0, target.find_last_of("\\/"));
    auto hostParent = ToHostPath(parent);
    std::error_code error;
    if (!hostParent || (!std::filesystem::is_directory(*hostParent, error) &&
                        !std::filesystem::create_directories(*hostParent, error))) {
        failure = "cannot create its folder" + (error ? ": " + error.message() : std::string());
        return {};
    }
    return target;
}

// Tells when the file an entry would be written to is the archive being read: renamed over
// it, the entry would take its place. The file is found as the file calls find it (whatever
// the case of its name) and compared by device and inode, so a link to the archive is caught.
class ArchiveGuard {
  public:
    explicit ArchiveGuard(const std::string& archivePath) {
        auto full = FullWindowsPath(archivePath);
        auto host = full ? ToHostPath(*full) : std::nullopt;
        m_known = host && ::stat(host->c_str(), &m_archive) == 0;
    }

    // The host path of name's file under targetFolder when that is the archive, else empty.
    std::string Check(const std::string& targetFolder, const std::string& name) {
        auto target = m_known ? TargetPath(targetFolder, name) : std::nullopt;
        if (!target)
            return {};
        std::size_t slash = target->find_last_of("\\/");
        std::string leaf = target->substr(slash + 1);
        auto folder = ToHostPath(target->substr(0, slash));
        struct stat info;
        if (leaf.empty() || !folder || ::stat(folder->c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode)) {
            return {};
        }
        std::string host = *folder + "/" + leaf;
        if (::lstat(host.c_str(), &info) != 0) {
            // Another case of the name, looked up in the folder's names as they were when it
            // was first needed: names this extraction adds later are earlier entries' own, and
            // an entry that would find one of them is refused as a clash before it comes here.
            const auto& names = NamesIn(*folder);
            auto found = names.find(LowerCopy(leaf));
            if (found == names.end())
                return {};
            host = *folder + "/" + found->second;
        }
        bool same = ::stat(host.c_str(), &info) == 0 && info.st_dev == m_archive.st_dev &&
                    info.st_ino == m_archive.st_ino;
        return same ? host : std::string();
    }

  private:
    // A folder's names by their lower case, read once per folder so that the checks cost one
    // listing of it, not one per entry; where several names differ only in case, the first
    // in byte order stands for them, as in the file calls' own lookup.
    const std::unordered_map<std::string, std::string>& NamesIn(const std::string& folder) {
        auto [names, added] = m_folders.try_emplace(folder);
        if (!added)
            return names->second;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            std::string name = it->path().filename().string();
            auto [known, fresh] = names->second.try_emplace(LowerCopy(name), name);
            if (!fresh && name < known->second)
                known->second = name;
        }
        return names->second;
    }

    bool m_known = false;
    struct stat m_archive = {};
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_folders;
};

}  // namespace

std::string ExtractEntry(ArchiveReader& reader, const ArchiveEntry& entry,
                         const std::string& targetFolder, ExtractObserver* observer) {
    if (std::string reason = UnsafeNameReason(entry.name); !reason.empty())
        return "refused: " + reason;
    if (!entry.problem.empty())
        return "damaged: " + entry.problem;
    std::string failure;
    std::string target = PrepareTarget(targetFolder, entry.name, failure);
    if (target.empty())
        return failure;

    CFile out;
    CFileException openFailure;
    UINT mode = CFile::modeCreate | CFile::modeWrite | CFile::modeReplaceOnClose;
    if (!out.Open(target.c_str(), mode, &openFailure))
        return std::string("cannot write it: ") + openFailure.what();
    std::string writeFailure;
    std::string damage = reader.Decode(entry, [&](const BYTE* data, UINT count) {
        try {
            out.Write(data, count);
        } catch (const CFileException& exception) {
            writeFailure = exception.what();
            return false;
        }
        if (observer)
            observer->OnBytes(count);
        return true;
    });
    if (!writeFailure.empty()) {
        out.Abort();
        return "cannot write it: " + writeFailure;
    }
    if (!damage.empty()) {
        out.Abort();
        return "damaged: " + damage;
    }
    try {
        out.Close();
    } catch (const CFileException& exception) {
        return std::string("cannot write it: ") + exception.what();
    }
    // The format keeps no file modes; programs must still run once unpacked.
    if (auto host = ToHostPath(target))
        MarkExecutableIfProgram(*host);
    return {};
}

std::string EntryNameClashes::Check(const std::string& name) {
    // Folded as a Windows path: folder names between separators of either kind, empty and "."
    // steps dropped, letters in one case.
    std::string folded;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        std::string_view step(name.data() + start, end - start);
        if (!step.empty() && step != ".") {
            if (!folded.empty())
                folded += '\\';
            folded += LowerCopy(step);
        }
        start = end + 1;
    }
    auto [earlier, added] = m_seen.emplace(folded, name);
    if (added)
        return {};
    if (earlier->second == name)
        return "an earlier entry has the same name";
    return "it is the same file as the earlier entry '" + earlier->second +
           "' (on Windows, names that differ only in case are one file)";
}

ExtractSummary ExtractArchive(ArchiveReader& reader, const std::string& archivePath,
                              const std::string& targetFolder, ExtractObserver& observer) {
    ArchiveGuard guard(archivePath);
    EntryNameClashes clashes;
    ExtractSummary summary;
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        observer.OnEntryStart(entry);
        std::string failure;
        if (std::string reason = UnsafeNameReason(entry.name); !reason.empty()) {
            failure = "refused: " + reason;
        } else if (std::string clash = clashes.Check(entry.name); !clash.empty()) {
            failure = "refused: " + clash;
        } else if (std::string archive = guard.Check(targetFolder, entry.name); !archive.empty()) {
            failure = "refused: its file '" + archive + "' is the archive itself";
        } else {
            failure = ExtractEntry(reader, entry, targetFolder, &observer);
        }
        if (failure.empty()) {
            ++summary.written;
        } else {
            ++summary.failed;
        }
        observer.OnEntryDone(entry, failure);
    }
    return summary;
}

}  // namespace aqx
