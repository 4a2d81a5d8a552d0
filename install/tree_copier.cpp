/*
 * Copies a distribution folder into the destination through the current transaction, and lists
 * folders for callers. Listing scans a source folder once and keeps the result, so that CountFiles
 * and the CopyTree after it share one scan; CopyTree clears the kept flag so that the next copy
 * scans afresh. During the copy, CopyReports passes each file's start to the dialog as
 * kTreeFileCommand, reports each file installed or failed, and lets the display catch up. A
 * failure that the engine did not report file by file is counted and reported once by CopyTree.
 */
#include "install/tree_copier.h"

#include "engine/transaction.h"
#include "install/display_pump.h"
#include "install/install_events.h"
#include "install/progress_dlg.h"
#include "platform/core/log.h"
#include "platform/core/path.h"

CTreeCopier g_treeCopier;

namespace {

// Carries the engine's reports to the dialog as the copy's command.
class CopyReports : public aqx::InstallObserver {
  public:
    explicit CopyReports(CTreeCopier& copier) : m_copier(copier) {}

    void OnFileStart(const aqx::FileJob& job, std::size_t, std::size_t) override {
        // The name is stored before the command is sent, so the dialog reads the new name when it
        // handles the command.
        m_copier.m_strCurrentFile = job.shown;
        if (m_copier.m_pDialog)
            m_copier.m_pDialog->SendMessage(WM_COMMAND, kTreeFileCommand, 0);
    }
    void OnFileDone(const aqx::FileJob& job, std::size_t, std::size_t) override {
        if (job.failure.empty()) {
            ReportFileInstalled(job.target);
        } else {
            ++m_copier.m_nFailedFiles;
            ReportFileFailed(job.target, job.failure);
            // Tells CopyTree that this failure was already counted and reported, so it is not
            // counted twice.
            m_reported = true;
        }
        LetDisplayCatchUp();
    }
    void OnIdle() override { LetDisplayCatchUp(); }

    bool m_reported = false;

  private:
    CTreeCopier& m_copier;
};

// Gives the host path of folder (the current folder when null); it is empty when either conversion
// fails, and Listing takes that as a folder not on this machine.
std::string HostFolder(LPCSTR folder) {
    auto full = aqx::FullWindowsPath(folder ? folder : ".");
    auto host = full ? aqx::ToHostPath(*full) : std::nullopt;
    return host.value_or(std::string());
}

// The names the pattern matches in folder (the current folder when null), files or
// subfolders; false when the folder cannot be entered.
bool ListFolder(CStringArray& names, LPCSTR pattern, LPCSTR folder, bool folders) {
    names.RemoveAll();
    DWORD attributes = GetFileAttributesA(folder ? folder : ".");
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    std::string spec = folder ? std::string(folder) + "\\" + pattern : std::string(pattern);
    _finddata_t found{};
    std::intptr_t search = _findfirst(spec.c_str(), &found);
    // No match gives an empty list, not a failure; only a folder that cannot be entered returns
    // false.
    if (search == -1)
        return true;
    do {
        bool isFolder = (found.attrib & _A_SUBDIR) != 0;
        CString name = found.name;
        if (isFolder == folders && name != "." && name != "..")
            names.Add(name);
    } while (_findnext(search, &found) == 0);
    _findclose(search);
    return true;
}

}  // namespace

bool CTreeCopier::ListFiles(CStringArray& files, LPCSTR pattern, LPCSTR folder) {
    return ListFolder(files, pattern, folder, false);
}

bool CTreeCopier::ListFolders(CStringArray& folders, LPCSTR folder) {
    return ListFolder(folders, "*.*", folder, true);
}

const aqx::SourceTree& CTreeCopier::Listing(LPCSTR folder) {
    std::string host = HostFolder(folder);
    // Scans again when nothing is kept, when another folder is asked for, or when the host path is
    // empty. For example, CountFiles("C:\\dist") followed by CopyTree("C:\\dist", target) uses one
    // scan.
    if (!m_bListed || m_listing.hostPath != host || host.empty()) {
        m_listing = host.empty() ? aqx::SourceTree{} : aqx::ScanSourceTree(host);
        if (host.empty())
            m_listing.failure =
                std::string("the folder ") + (folder ? folder : "") + " is not on this machine";
        m_bListed = true;
        for (const std::string& skipped : m_listing.skipped)
            aqx::Log(aqx::LogLevel::warning, "not copied: %s/%s", host.c_str(), skipped.c_str());
    }
    return m_listing;
}

int CTreeCopier::CountFiles(LPCSTR folder) {
    const aqx::SourceTree& tree = Listing(folder);
    if (!tree.failure.empty() && tree.files.empty())
        return 0;
    return static_cast<int>(tree.files.size());
}

bool CTreeCopier::CopyTree(LPCSTR source, LPCSTR target) {
    const aqx::SourceTree& tree = Listing(source);
    m_bListed = false;  // a later copy lists afresh
    if (!tree.failure.empty()) {
        m_strFailure = tree.failure;
        aqx::Log(aqx::LogLevel::error, "%s", tree.failure.c_str());
        return false;
    }
    aqx::Transaction* transaction = aqx::CurrentTransaction();
    CopyReports reports(*this);
    std::string why = "no installation is under way";
    // Without a current transaction the copy fails with the default text in why.
    if (transaction && transaction->InstallTree(tree, target, reports, why))
        return true;
    // Names the target the transaction reports as failed, or the whole target when there is no
    // transaction.
    CString failed = transaction ? CString(transaction->FailedTarget()) : CString(target);
    m_strFailure = failed + ": " + why;
    if (!reports.m_reported) {
        ++m_nFailedFiles;
        ReportFileFailed(failed, why);
    }
    return false;
}
