/*
 * Removes an installation described by a manifest as one transaction. Removal runs the steps in a
 * fixed order: delete files, restore INI values, remove menu files and empty folders, then delete
 * the manifest's own registration and commit. If any step returns false, or the commit fails, the
 * transaction rolls back. A failure ends the run only when InterruptSignal reports a signal.
 * Otherwise the failure becomes a "kept" line and the run goes on. Files and menus that another
 * installation, read from the state folder, also lists are never touched.
 */
#include "engine/uninstall.h"

#include <sys/stat.h>

#include <memory>

#include "engine/interrupt.h"
#include "engine/transaction.h"
#include "platform/core/file.h"
#include "platform/core/log.h"

namespace aqx {
namespace {

// For {"a", "b"} this gives "a, b".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

class Removal {
  public:
    // The count is files plus INI changes plus menus, matching one Step per item; folders are not
    // counted.
    Removal(const Manifest& manifest, const UninstallOptions& options, UninstallObserver& observer)
        : m_manifest(manifest),
          m_options(options),
          m_observer(observer),
          m_installed(ReadInstalled(options.stateFolder)),
          m_count(manifest.files.size() + manifest.inis.size() + manifest.menus.size()) {}

    UninstallReport Run() {
        TransactionOptions options;
        options.purpose = Purpose::uninstall;
        options.name = m_manifest.name;
        options.destination = m_manifest.destination;
        options.windowsFolder = m_manifest.windows;
        options.systemFolder = m_manifest.system;
        options.destinationHost = m_manifest.destinationHost;
        options.windowsHost = m_manifest.windowsHost;
        options.systemHost = m_manifest.systemHost;
        options.stateFolder = m_options.stateFolder;
        std::string why;
        m_transaction = Transaction::Begin(options, why);
        if (!m_transaction) {
            m_report.failure = why;
            return m_report;
        }
        // Evaluation stops at the first false, so later steps never run. Commit comes last, after
        // registration is removed.
        if (!RemoveFiles() || !RestoreIniValues() || !RemoveMenus() || !Unregister(why) ||
            !m_transaction->Commit(why)) {
            // Stopped already set the reason for an interrupted step. Otherwise it comes from
            // Unregister or Commit.
            if (m_report.failure.empty())
                m_report.failure = why;
            m_transaction->RollBack();
            return m_report;
        }
        // Runs only once the commit went through; a rolled-back removal gets no folder notes.
        NoteFoldersLeft();
        return m_report;
    }

  private:
    // The index counts from 0 and grows with each call, up to m_count - 1.
    void Step(const std::string& what) { m_observer.OnStep(what, m_step++, m_count); }

    // A failure that ends the removal: a signal. Anything else leaves one thing behind.
    bool Stopped(const std::string& why) {
        // A failure with no signal returns false, and the caller records it as kept instead.
        if (!InterruptSignal())
            return false;
        m_report.failure = why;
        return true;
    }

    bool Shared(const std::string& path) {
        std::vector<std::string> owners = OtherOwners(m_installed, m_manifest.path, path);
        if (owners.empty())
            return false;
        m_report.notes.push_back(path + " stays: " + Joined(owners) + " uses it too");
        return true;
    }

    bool RemoveFiles() {
        std::vector<std::string> removable;
        for (const ManifestFile& file : m_manifest.files) {
            Step(file.path);
            if (Shared(file.path))
                continue;
            auto now = m_transaction->Digest(file.path);
            // No digest means the file is already missing; it is neither counted nor reported.
            if (!now)
                continue;  // gone already
            if (now->sha256 != file.sha256 && !m_options.force)
                m_report.kept.push_back(file.path + " was changed since it was installed");
            else
                removable.push_back(file.path);
            if (Stopped("interrupted"))
                return false;
        }
        std::vector<std::string> failures;
        // All removable files are deleted in one call, after every file has been digested.
        m_report.removed = m_transaction->DeleteInstalledFiles(removable, failures);
        // Only a signal turns a deletion failure into an abort, with the last failure as the
        // reason.
        if (!failures.empty() && Stopped(failures.back()))
            return false;
        m_report.kept.insert(m_report.kept.end(), failures.begin(), failures.end());
        return true;
    }

    bool RestoreIniValues() {
        // Last change first, so each finds the value the next one wrote.
        for (auto change = m_manifest.inis.rbegin(); change != m_manifest.inis.rend(); ++change) {
            Step(change->file);
            std::string why;
            std::string what = "[" + change->section + "] " + change->key + " in " + change->file;
            switch (m_transaction->RestoreIniValue(*change, why)) {
                case Transaction::IniRestore::restored:
                case Transaction::IniRestore::absent:
                    break;
                case Transaction::IniRestore::changedSince:
                    m_report.kept.push_back(what + " was changed since; it is left as it is");
                    break;
                case Transaction::IniRestore::failed:
                    if (Stopped(why))
                        return false;
                    m_report.kept.push_back("cannot put back " + what + ": " + why);
                    break;
            }
        }
        return true;
    }

    bool RemoveMenus() {
        for (const std::string& menu : m_manifest.menus) {
            Step(menu);
            std::string why;
            struct stat info {};
            // Skips a menu file another installation uses, one already gone (lstat fails), and one
            // removed successfully. Only a failed removal falls through.
            if (Shared(menu) || ::lstat(menu.c_str(), &info) != 0 ||
                m_transaction->RemoveOutsideFile(menu, why))
                continue;
            if (Stopped(why))
                return false;
            m_report.kept.push_back(why);
        }
        // Reverse manifest order, so a folder listed after its parent is tried first.
        // RemoveFolderWhenEmpty's result is not checked.
        for (auto folder = m_manifest.folders.rbegin(); folder != m_manifest.folders.rend();
             ++folder)
            m_transaction->RemoveFolderWhenEmpty(*folder);
        return true;
    }

    bool Unregister(std::string& why) {
        // The manifest file is removed inside the transaction, so a rollback brings the
        // registration back.
        return m_transaction->RemoveOutsideFile(m_manifest.path, why);
    }

    // After the commit: the folders that stay hold what was not the installation's.
    void NoteFoldersLeft() {
        std::string last;
        for (const std::string& folder : m_manifest.folders) {
            // For example, after "/opt/a" is noted, "/opt/a/b" is skipped but "/opt/ab" is not,
            // because the comparison includes the slash.
            bool inside = !last.empty() && folder.compare(0, last.size() + 1, last + "/") == 0;
            if (inside || !IsHostFolder(folder, Symlinks::notFollowed))
                continue;
            m_report.notes.push_back("the folder " + folder +
                                     " stays: it holds files that were not removed");
            last = folder;
        }
    }

    const Manifest& m_manifest;
    const UninstallOptions& m_options;
    UninstallObserver& m_observer;
    std::vector<Manifest> m_installed;
    std::size_t m_count;
    std::size_t m_step = 0;
    std::unique_ptr<Transaction> m_transaction;
    UninstallReport m_report;
};

}  // namespace

UninstallReport Uninstall(const Manifest& manifest, const UninstallOptions& options,
                          UninstallObserver& observer) {
    UninstallReport report = Removal(manifest, options, observer).Run();
    // Logs at error level only when the removal was undone; kept files still log at info level.
    Log(report.failure.empty() ? LogLevel::info : LogLevel::error, "removal of %s from %s: %s",
        manifest.name.c_str(), manifest.destinationHost.c_str(),
        report.failure.empty() ? (report.kept.empty() ? "complete" : "done, with files kept")
                               : ("undone: " + report.failure).c_str());
    return report;
}

}  // namespace aqx
