#include "engine/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/record_line.h"
#include "platform/core/file.h"

namespace aqx {
namespace {

constexpr std::string_view kSuffix = ".journal";

std::string NewId() {
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value)
        value =
            static_cast<std::uint32_t>(::getpid()) ^ static_cast<std::uint32_t>(std::time(nullptr));
    char id[9];
    std::snprintf(id, sizeof id, "%08x", value);
    return id;
}

}  // namespace

std::vector<JournalRecord> ParseJournal(const std::string& text, std::string& problem) {
    std::vector<JournalRecord> records;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without its line feed was being written when the run ended: the change
        // it announces was not begun.
        if (end == std::string::npos)
            break;
        auto record = ParseRecord(std::string_view(text).substr(start, end - start));
        if (!record) {
            problem = "line " + std::to_string(records.size() + 1) + " is malformed";
            break;
        }
        records.push_back(std::move(*record));
        start = end + 1;
    }
    if (problem.empty() && (records.empty() || records.front().size() < 2 ||
                            records.front()[0] != "aqx-journal" || records.front()[1] != "1"))
        problem = "it is not an installation journal of this version";
    return records;
}

std::string KeptName(std::string_view id, std::uint32_t n) {
    return ".aqx-" + std::string(id) + "-" + std::to_string(n) + ".old";
}

std::string TempName(std::string_view id, std::uint32_t n) {
    return ".aqx-" + std::string(id) + "-" + std::to_string(n) + ".new";
}

std::unique_ptr<Journal> Journal::Create(const std::string& folder, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::unique_ptr<Journal> journal(new Journal);
    // Made and locked under a name that recovery does not look at, then renamed: a journal
    // is never seen unlocked by another run while its installation is alive.
    std::string making;
    for (int attempt = 0; attempt < 16; ++attempt) {
        journal->m_id = NewId();
        making = folder + "/." + journal->m_id + ".making";
        journal->m_fd =
            ::open(making.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (journal->m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (journal->m_fd < 0) {
        error = "cannot make the installation's journal in " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    journal->m_path = folder + "/" + journal->m_id + std::string(kSuffix);
    if (::flock(journal->m_fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(making.c_str(), journal->m_path.c_str()) != 0) {
        error = "cannot set up the installation's journal " + journal->m_path + ": " +
                std::strerror(errno);
        ::unlink(making.c_str());
        return nullptr;
    }
    journal->Add({"aqx-journal", "1"});
    return journal;
}

Journal::~Journal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void Journal::Add(std::initializer_list<std::string_view> fields) {
    m_waiting += FormatRecord(fields);
    m_records.emplace_back(fields.begin(), fields.end());
}

bool Journal::Write(bool durable, std::string& error) {
    if (m_fd < 0) {
        error = "the installation's journal is closed";
        return false;
    }
    // Records reach the disk when a change depends on them; with nothing new there is
    // nothing to wait for.
    if (m_waiting.empty())
        return true;
    if (!WriteAll(m_fd, m_waiting) || (durable && (::fdatasync(m_fd) != 0 || !SyncFolder()))) {
        error = "cannot write the installation's journal " + m_path + ": " + std::strerror(errno);
        return false;
    }
    m_waiting.clear();
    return true;
}

bool Journal::SyncFolder() {
    // The journal's own name must reach the disk too, once, or a power loss could keep its
    // records and lose the file that holds them.
    if (m_folderSynced)
        return true;
    std::string folder = m_path.substr(0, m_path.rfind('/'));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_folderSynced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return m_folderSynced;
}

void Journal::Remove() {
    if (m_fd < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

std::vector<AbandonedJournal> TakeAbandonedJournals(const std::string& folder) {
    std::vector<AbandonedJournal> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
            continue;
        AbandonedJournal journal;
        journal.path = folder + "/" + std::string(name);
        journal.fd = ::open(journal.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (journal.fd < 0)
            continue;
        struct stat info {};
        if (::fstat(journal.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::flock(journal.fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(journal.fd);  // a live installation's, or not a journal at all
            continue;
        }
        std::string text;
        ReadAll(journal.fd, text);
        journal.records = ParseJournal(text, journal.problem);
        found.push_back(std::move(journal));
    }
    ::closedir(dir);
    return found;
}

}  // namespace aqx
