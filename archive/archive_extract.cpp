#include "archive/archive_extract.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "archive/entry_name.h"
#include "platform/cstring.h"
#include "platform/path.h"
#include "platform/shell.h"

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
    struct stat archiveInfo;
    auto archiveFull = FullWindowsPath(archivePath);
    auto archiveHost = archiveFull ? ToHostPath(*archiveFull) : std::nullopt;
    bool archiveKnown = archiveHost && ::stat(archiveHost->c_str(), &archiveInfo) == 0;
    // The host path of name's file when that is the archive (found whatever its case, or
    // through a link), else empty: renamed over the archive, the entry would take its place.
    auto archiveTarget = [&](const std::string& name) -> std::string {
        auto target = TargetPath(targetFolder, name);
        auto host = target ? ToHostPath(*target) : std::nullopt;
        struct stat info;
        bool same = archiveKnown && host && ::stat(host->c_str(), &info) == 0 &&
                    info.st_dev == archiveInfo.st_dev && info.st_ino == archiveInfo.st_ino;
        return same ? *host : std::string();
    };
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
        } else if (std::string archive = archiveTarget(entry.name); !archive.empty()) {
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
