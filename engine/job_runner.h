// Runs a plan's files on worker threads and reports them, in plan order, on the caller's.
//
// Each worker takes the next file, gets its bytes from the source (decoding an archive
// entry, reading a file of a tree) and writes it; every entry is coded on its own, so files
// are independent and both cores work. The calling thread reports each file in plan order
// (before and after it is installed) and lets the display breathe while it waits. The run
// stops at the first file that fails, or when a signal asks to stop.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_job.h"

namespace aqx {

// What an installation tells its caller, always on the caller's thread.
class InstallObserver {
  public:
    virtual ~InstallObserver() = default;
    // Before and after each file, in plan order; job.failure says how it went.
    virtual void OnFileStart(const FileJob& /*job*/, std::size_t /*index*/, std::size_t /*count*/) {
    }
    virtual void OnFileDone(const FileJob& /*job*/, std::size_t /*index*/, std::size_t /*count*/) {}
    // While the caller waits: at least every few tens of milliseconds.
    virtual void OnIdle() {}
};

// The bytes of each file, produced by one worker thread at a time.
class JobSource {
  public:
    class Worker {
      public:
        virtual ~Worker() = default;
        // Writes the bytes of job into out; returns why it could not, or empty. Should give
        // up soon after stop becomes true.
        virtual std::string Produce(FileJob& job, FileWriter& out,
                                    const std::atomic<bool>& stop) = 0;
    };
    virtual ~JobSource() = default;
    // A worker's own state (a decoder, a buffer); null with why when it cannot be made.
    virtual std::unique_ptr<Worker> MakeWorker(std::string& why) = 0;
};

// Installs jobs; returns the index of the first job that failed (its failure says why), or
// jobs.size() when all were written.
std::size_t RunJobs(std::vector<FileJob>& jobs, JobSource& source, FolderTree& tree,
                    const std::string& transactionId, InstallObserver& observer);

}  // namespace aqx
