// The journal of an installation: each change it is about to make, written down before it is
// made, so that an installation cut short (by a failure, a signal, a kill or a power loss)
// can be undone, then or by the next run.
//
// One file per installation, <state folder>/transactions/<id>.journal, held under an
// exclusive flock while the installation runs: a journal whose lock can be taken belongs to
// an installation that ended without finishing. The records are lines of record_line.h;
// README.md lists them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

using JournalRecord = std::vector<std::string>;

// The names, in the changed file's folder, of change number n of installation id: the old
// file kept aside, and the new one being written. Both stay short whatever the file's name.
std::string KeptName(std::string_view id, std::uint32_t n);
std::string TempName(std::string_view id, std::uint32_t n);

class Journal {
  public:
    // Creates and locks a new journal in folder (a host path, made when missing).
    static std::unique_ptr<Journal> Create(const std::string& folder, std::string& error);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& Id() const { return m_id; }
    const std::string& Path() const { return m_path; }

    // Adds a record to those waiting to be written.
    void Add(std::initializer_list<std::string_view> fields);
    // Writes the waiting records; with durable, they are on the disk when this returns.
    bool Write(bool durable, std::string& error);
    // Every record added so far, written or not.
    const std::vector<JournalRecord>& Records() const { return m_records; }
    // Deletes the file and lets its lock go.
    void Remove();

  private:
    Journal() = default;
    bool SyncFolder();

    std::string m_id;
    std::string m_path;
    int m_fd = -1;
    bool m_folderSynced = false;
    std::string m_waiting;
    std::vector<JournalRecord> m_records;
};

// The records of a journal's text. A last line without its line feed was being written when
// the run ended and is left out; problem says why the text is no journal (or where it
// stops making sense), the records before that are returned.
std::vector<JournalRecord> ParseJournal(const std::string& text, std::string& problem);

// The journals in folder whose installations ended without finishing: each one locked
// (so no second run takes it up) and read. A journal that cannot be parsed is returned with
// no records and its problem.
struct AbandonedJournal {
    std::string path;
    int fd = -1;  // holds the lock; closed by the caller
    std::vector<JournalRecord> records;
    std::string problem;
};
std::vector<AbandonedJournal> TakeAbandonedJournals(const std::string& folder);

}  // namespace aqx
