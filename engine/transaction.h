// An installation as one transaction: everything it writes, replaces or deletes is undone
// on failure, on a signal or, through its journal, after a kill.
//
// The transaction knows three target folders by their Windows paths: the destination, the
// Windows folder and the system folder. Nothing is written, replaced or deleted outside
// them (but for the menu entries that the desktop services write while the transaction is
// current, which it records too); each is opened once, when first needed, and everything
// below it is reached by plain names without following a symlink (folder_tree.h). Each
// change is written to the journal before it is made (journal.h). A plan of many files (an
// archive, a tree) is checked whole before its first write: a name that would leave its
// folder, a symlink or a file standing where a folder must go, a read-only file, a damaged
// archive frame refuse the plan before anything is written.
//
// Commit writes the manifest of what the installation did (README.md), marks the journal
// done and removes the old files kept aside; until then RollBack (or the destructor) puts
// everything back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/folder_tree.h"
#include "engine/interrupt.h"
#include "engine/job_runner.h"
#include "engine/journal.h"
#include "engine/manifest.h"
#include "engine/tree_source.h"
#include "platform/core/change_hook.h"

namespace aqx {

// What a transaction is for. An installation whose product is registered at its destination
// already is an upgrade: at the commit, the files of the earlier version that this one did
// not install go (but for those changed since or installed by another product too). A
// repair leaves every file as it is that still holds what the earlier installation wrote.
// A removal writes no manifest (uninstall.h).
enum class Purpose { install, repair, uninstall };

struct TransactionOptions {
    Purpose purpose = Purpose::install;
    std::string name;         // the product's name, for the manifest
    std::string destination;  // Windows path, as the user gave it (a relative one is made absolute)
    std::string windowsFolder;  // Windows paths
    std::string systemFolder;
    std::string sourceFolder;  // the distribution folder: the destination may not lie inside it
    std::string copySource;   // the folder a tree copy copies from, if any: the destination may not
                              // contain it
    std::string stateFolder;  // host folder of the journals and manifests ($XDG_DATA_HOME/aqx)
    // The target folders' host paths as a manifest recorded them; when set, they are taken as
    // they stand instead of the Windows paths' present mapping.
    std::string destinationHost, windowsHost, systemHost;
};

// Why a destination may not be installed into, or empty when it may; normalised is then its
// absolute Windows form.
std::string CheckDestination(const TransactionOptions& options, std::string& normalised);

enum class DeleteOutcome { deleted, absent, failed };

class Transaction {
  public:
    // Checks the destination and starts the journal; null with why when it cannot start.
    static std::unique_ptr<Transaction> Begin(const TransactionOptions& options, std::string& why);
    // Rolls back when neither committed nor rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The destination's absolute Windows path.
    const std::string& Destination() const { return m_destination; }

    // Installs every entry of the archive at archivePath below targetFolder (a Windows path in
    // a target folder). False with why at the first refusal or failure (FailedTarget then
    // names the file); the observer hears of every file in archive order.
    bool InstallArchive(const std::string& archivePath, const std::string& targetFolder,
                        InstallObserver& observer, std::string& why);
    // Copies the listed tree's files below targetFolder, in the same way.
    bool InstallTree(const SourceTree& tree, const std::string& targetFolder,
                     InstallObserver& observer, std::string& why);

    // The Windows path of the file (or the archive, or the folder) that the last failed
    // installation stopped at.
    const std::string& FailedTarget() const { return m_failedTarget; }

    // The post-install actions. source may lie anywhere; target in a target folder.
    bool CopyFile(const std::string& source, const std::string& target, std::string& why);
    DeleteOutcome DeleteFile(const std::string& target, std::string& why);
    // The same with a host source, for a file that is nowhere on a Windows drive, of which
    // only the first length bytes are copied.
    bool CopyHostFile(const std::string& hostSource, const std::string& target, std::string& why,
                      std::uint64_t length = UINT64_MAX);
    // file as the INI writer takes it (a bare name is one in the Windows folder).
    bool SetIniValue(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value, std::string& why);

    // Makes everything done final. False with why when it cannot; the transaction is then
    // rolled back.
    bool Commit(std::string& why);
    // Puts everything back; returns what could not be put back.
    std::vector<std::string> RollBack();
    bool Open() const { return m_state == State::open; }

    // Where the manifest of a completed installation goes.
    const std::string& ManifestPath() const { return m_manifestPath; }

    // Records a file outside the target folders (a menu entry) before it is created,
    // replaced or removed, keeping its old content; false when it cannot be recorded.
    bool KeepOutsideChange(const std::string& hostPath);

    // What taking an installation away needs, each on a host path that a manifest names.
    // The size and SHA-256 of the plain file at hostPath in a target folder; nullopt when
    // there is none.
    std::optional<ManifestFile> Digest(const std::string& hostPath);
    // Deletes the files at hostPaths in the target folders, keeping them until the commit;
    // returns how many were deleted, and adds a line to failures for each that was not (a
    // file that is not there is no failure). Stops at a signal.
    std::size_t DeleteInstalledFiles(const std::vector<std::string>& hostPaths,
                                     std::vector<std::string>& failures);
    // Puts the value an installation wrote back as it was before, when the key still holds
    // it; a section or a file the installation made goes when it is left empty.
    enum class IniRestore { restored, changedSince, absent, failed };
    IniRestore RestoreIniValue(const ManifestIni& change, std::string& why);
    // Removes a file outside the target folders (a menu entry, a manifest), keeping it until
    // the commit; false with why when it cannot.
    bool RemoveOutsideFile(const std::string& hostPath, std::string& why);
    // Removes the folder at hostPath after the commit, if it is empty then.
    void RemoveFolderWhenEmpty(const std::string& hostPath);

  private:
    enum class State { open, committed, rolledBack };
    // Unscoped on purpose: a role indexes the per-role arrays below, and the folder lookup
    // walks and orders roles by number.
    enum Role { destinationRole, windowsRole, systemRole, roleCount };
    struct Location {
        TargetFolder* folder = nullptr;
        NameSlot* slot = nullptr;
    };
    struct Installed {  // a file for the manifest
        std::uint64_t size = 0;
        std::string sha256;
    };

    Transaction() = default;

    TargetFolder* RoleFolder(int role, std::string& why);
    TargetFolder* OpenTopRoot(const std::string& hostPath, std::string& why);
    // The folder a Windows path names (made when create is set), or the folder and slot of
    // the file it names.
    TargetFolder* LocateFolder(const std::string& windowsPath, bool create, std::string& why,
                               bool* missing = nullptr);
    // The same for a folder's host path, as written and with its symlinks resolved; shown
    // names it in why.
    TargetFolder* LocateHostFolder(const std::string& lexical, const std::string& canonical,
                                   const std::string& shown, bool create, std::string& why,
                                   bool* missing);
    bool LocateFile(const std::string& windowsPath, Location& location, std::string& why,
                    bool* missing = nullptr);
    bool LocateHostFile(const std::string& hostPath, Location& location, std::string& why,
                        bool* missing = nullptr);
    DeleteOutcome DeleteAt(Location& location, std::string& why);
    // Deleting in three steps: whether the file may go (deleted: it may), the record written
    // down (its change number), the file kept aside (or, number 0, a file of this
    // installation removed).
    DeleteOutcome MayDelete(const Location& location, std::string& why);
    std::uint32_t AnnounceDelete(const Location& location);
    DeleteOutcome CarryOutDelete(Location& location, std::uint32_t number, std::string& why);
    std::optional<ManifestFile> DigestAt(TargetFolder* folder, const std::string& name);
    // In a repair: true when the slot holds what the earlier installation wrote there, which
    // is then noted for the manifest and left alone.
    bool KeepIntact(TargetFolder* folder, const NameSlot& slot);
    // At the commit of an upgrade: the earlier version's files, menu entries and folders that
    // this one did not install go; its INI changes and what stays are carried on.
    void RetireEarlierVersion();
    // The folders planned so far: written down (AnnouncePlannedFolders), then made.
    std::vector<TargetFolder*> AnnouncePlannedFolders();
    bool MakeFolders(const std::vector<TargetFolder*>& planned, std::string& why);
    // The planned folders that are on disk now go into the manifest.
    void NoteMadeFolders(const std::vector<TargetFolder*>& planned);
    bool MakePlannedFolders(std::string& why);
    // Settles how a file is written over what its slot holds; false with why when it may not be.
    bool PlanWrite(TargetFolder* folder, NameSlot& slot, FileJob& job, std::string& why);
    void NoteWrite(const FileJob& job);
    // Writes a checked plan down, then installs its files.
    bool RunPlan(std::vector<FileJob>& jobs, JobSource& source, InstallObserver& observer,
                 std::string& why);
    // False with why when the folder's file system lacks room for bytes more.
    bool HasRoomFor(TargetFolder* folder, std::uint64_t bytes, std::string& why);
    void JournalWrite(const FileJob& job);
    bool WriteJournal(bool durable, std::string& why);
    bool Interrupted(std::string& why) const;
    std::optional<std::uint32_t> RecordOutsideChange(const std::string& hostPath);
    bool WriteManifest(std::string& why);

    State m_state = State::open;
    TransactionOptions m_options;
    std::string m_destination;
    std::unique_ptr<Journal> m_journal;
    FolderTree m_tree;
    std::string m_rolePaths[roleCount];      // host paths, as the Windows paths name them
    std::string m_roleCanonical[roleCount];  // the same with their symlinks resolved
    TargetFolder* m_roles[roleCount] = {};
    std::uint32_t m_changes = 0;
    std::map<std::string, Installed> m_installed;  // by host path
    std::vector<std::string> m_madeFolders;        // host paths
    std::vector<ManifestIni> m_iniChanges;
    std::optional<Manifest> m_earlier;       // the manifest of the installation this one follows
    std::set<std::string> m_carriedMenus;    // the earlier version's menu files that stay
    std::set<std::string> m_removedOutside;  // files outside the targets that this removed
    std::map<std::string, std::uint32_t> m_outside;  // files outside the targets, by host path
    std::string m_manifestPath;
    std::string m_failedTarget;
    std::unique_ptr<InterruptWatch> m_interrupts;
};

// The transaction the installation's parts work in (the progress dialog's, the actions'),
// or null.
Transaction* CurrentTransaction();

// Makes a transaction current (and the desktop services record their changes in it) for
// the object's life.
class CurrentTransactionScope {
  public:
    explicit CurrentTransactionScope(Transaction& transaction);
    ~CurrentTransactionScope();
    CurrentTransactionScope(const CurrentTransactionScope&) = delete;
    CurrentTransactionScope& operator=(const CurrentTransactionScope&) = delete;

  private:
    Transaction* m_previous;
    FileChangeHook m_previousHook;
};

}  // namespace aqx
