#include "archive/archive_extract.h"

#include <filesystem>
#include <system_error>

#include "archive/entry_name.h"
#include "platform/path.h"
#include "platform/shell.h"

namespace aqx {
namespace {

// The Windows path of name under folder, creating the folders between; empty on failure.
std::string PrepareTarget(const std::string& targetFolder, const std::string& name,
                          std::string& failure) {
    auto folder = FullWindowsPath(targetFolder);
    if (!folder) {
        failure = "the folder '" + targetFolder + "' is not on this machine";
        return {};
    }
    std::string target = *folder;
    if (target.back() != '\\')
        target += '\\';
    target += name;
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

ExtractSummary ExtractArchive(ArchiveReader& reader, const std::string& targetFolder,
                              ExtractObserver& observer) {
    ExtractSummary summary;
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        observer.OnEntryStart(entry);
        std::string failure = ExtractEntry(reader, entry, targetFolder, &observer);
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
