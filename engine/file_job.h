// One file that an installation writes, and the writer that puts its bytes in place.
//
// A new file is made at its name at once (O_EXCL): the journal says it is new, so an
// installation cut short removes it. A file that replaces another is written under a short
// temporary name beside it; when it is whole, the old file is kept aside under its kept
// name (a hard link, so the name never stands empty) and the new one renamed over it. A
// file the installation wrote before (an entry that comes twice, a "Copy" over an installed
// file) is written the same way without keeping anything. Nothing is written in place, so
// a hard link from elsewhere to a replaced file never sees the new bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/sha256.h"
#include "platform/core/whole_file.h"

namespace aqx {

class FolderTree;
class TargetFolder;

enum class WriteWay : std::uint8_t { create, replace, rewrite };

struct FileJob {
    TargetFolder* folder = nullptr;
    std::string name;  // in folder, as on disk
    WriteWay way = WriteWay::create;
    std::uint32_t number =
        0;                // change number (replace, rewrite): names the temporary and kept copies
    mode_t keepMode = 0;  // the mode of the file replaced
    std::string shown;    // what the progress shows: the entry's or the file's name
    std::string target;   // the Windows path, for reports
    std::size_t source = 0;  // which file of its source (an entry, a file of a tree)

    // Filled in when it has been written.
    std::string failure;  // empty when written whole
    std::uint64_t size = 0;
    std::string sha256;
};

class FileWriter {
  public:
    FileWriter(FolderTree& tree, FileJob& job, const std::string& transactionId);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool Write(const void* data, std::size_t count);
    // Puts the file in place; fills the job's size and digest. False with the job's failure
    // set when it cannot be.
    bool Finish();
    // Takes back what was written, when the bytes cannot be had whole.
    void Abort(const std::string& why);

  private:
    // Makes the file; head, its first bytes, tells whether it is a program.
    bool Open(std::string_view head);
    bool Fail(const std::string& what, int error);

    FolderTree& m_tree;
    FileJob& m_job;
    const std::string& m_id;
    int m_folder = -1;
    int m_fd = -1;
    WholeFile m_whole;  // a replacement or a rewrite, until it is in place
    bool m_done = false;
    std::string m_head;  // the first bytes, held until it is known whether the file is a program
    Sha256 m_digest;
};

}  // namespace aqx
