/*
 * Each journal left by an ended installation falls into one of three cases: unreadable, committed
 * or cut short. Each case is handled by its own routine, and Describe names the product and
 * destination for the report.
 */
#include "engine/recovery.h"

#include <unistd.h>

#include <cstdio>

#include "engine/journal.h"
#include "engine/undo.h"

namespace aqx {
namespace {

// The product and the destination an installation was about, from its first records.
std::string Describe(const std::vector<JournalRecord>& records) {
    std::string what = "an installation";
    for (const JournalRecord& record : records) {
        // A later begin record replaces an earlier one, and an absent sixth field counts as an
        // installation. With Game as the fifth field and repair as the sixth, followed by a root
        // whose third field is D, the text is "the repair of Game into D".
        if (record.size() >= 5 && record[0] == "begin" && !record[4].empty()) {
            std::string purpose = record.size() >= 6 ? record[5] : "install";
            what = (purpose == "uninstall" ? "the removal of "
                    : purpose == "repair"  ? "the repair of "
                                           : "the installation of ") +
                   record[4];
        }
        // The first root record ends the scan, so begin records after it are never read.
        if (record.size() >= 3 && record[0] == "root")
            return what + " into " + record[2];
    }
    return what;
}

}  // namespace

std::vector<std::string> RecoverInterrupted(const std::string& stateFolder) {
    std::vector<std::string> lines;
    // The fd of each journal holds its lock until the close at the end of the loop, so deleting
    // the file after the work leaves no moment when another run could take it up.
    for (AbandonedJournal& journal : TakeAbandonedJournals(stateFolder + "/transactions")) {
        if (!journal.problem.empty()) {
            // The new name no longer ends in .journal, so later runs leave the file alone. A
            // failed rename goes unreported.
            std::string kept = journal.path + ".damaged";
            ::rename(journal.path.c_str(), kept.c_str());
            lines.push_back("cannot read the journal " + journal.path + " (" + journal.problem +
                            "); kept as " + kept);
        } else if (IsCommitted(journal.records)) {
            std::vector<std::string> problems = FinishCommitted(journal.records);
            lines.push_back("finished " + Describe(journal.records) + ", which had completed");
            lines.insert(lines.end(), problems.begin(), problems.end());
            ::unlink(journal.path.c_str());
        } else {
            std::vector<std::string> problems = RollBack(journal.records);
            lines.push_back("rolled back " + Describe(journal.records) + ", which was cut short" +
                            (problems.empty() ? "" : "; not everything could be put back:"));
            lines.insert(lines.end(), problems.begin(), problems.end());
            ::unlink(journal.path.c_str());
        }
        ::close(journal.fd);
    }
    return lines;
}

}  // namespace aqx
