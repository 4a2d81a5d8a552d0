/*
 * Runs every FileJob on up to eight worker threads, never more than the cores or the jobs. Each
 * thread has its own source worker and takes whole chunks of jobs through an atomic counter,
 * writing each one through a FileWriter. Meanwhile the calling thread walks the jobs in order and
 * waits for each, reporting it to the observer. It stops at the first failure, sets the stop flag
 * so that untaken jobs end as "stopped", and joins the threads.
 */
#include "engine/job_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/folder_tree.h"
#include "engine/interrupt.h"

namespace aqx {
namespace {

constexpr auto kIdlePeriod = std::chrono::milliseconds(20);

std::string InterruptedWhy() {
    return "interrupted by signal " + std::to_string(InterruptSignal());
}

class Run {
  public:
    Run(std::vector<FileJob>& jobs, JobSource& source, FolderTree& tree, const std::string& id)
        : m_jobs(jobs),
          m_source(source),
          m_tree(tree),
          m_id(id),
          m_done(new std::atomic<bool>[jobs.size()]) {
        // Example: 130 jobs in folder A, then 10 in B, give chunk starts 0, 64, 128 and 130, then
        // the end, 140.
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            m_done[i].store(false, std::memory_order_relaxed);
            // Making files in one folder takes the folder's lock: workers that take whole
            // runs of a folder's files meet there less often.
            if (i == 0 || jobs[i].folder != jobs[i - 1].folder || i - m_chunks.back() == kChunk)
                m_chunks.push_back(i);
        }
        m_chunks.push_back(jobs.size());
    }

    void Work() {
        std::string why;
        // When MakeWorker fails, the worker is null and every job this thread takes fails with
        // why.
        std::unique_ptr<JobSource::Worker> worker = m_source.MakeWorker(why);
        for (;;) {
            std::size_t chunk = m_nextChunk.fetch_add(1);
            // The last entry of m_chunks is only an end mark, so it starts no chunk.
            if (chunk + 1 >= m_chunks.size())
                return;
            for (std::size_t index = m_chunks[chunk]; index < m_chunks[chunk + 1]; ++index)
                Do(index, worker.get(), why);
        }
    }

    void Do(std::size_t index, JobSource::Worker* worker, const std::string& why) {
        FileJob& job = m_jobs[index];
        if (m_stop.load() || InterruptSignal()) {
            job.failure = InterruptSignal() ? InterruptedWhy() : "stopped";
        } else if (!worker) {
            job.failure = why;
        } else {
            FileWriter out(m_tree, job, m_id);
            std::string failure = worker->Produce(job, out, m_stop);
            // A signal that came during a clean Produce still takes the file back.
            if (failure.empty() && InterruptSignal())
                failure = InterruptedWhy();
            if (!failure.empty()) {
                out.Abort(failure);
            } else {
                out.Finish();
            }
        }
        // Release pairs with the acquire in Done, so the caller sees the job's failure, size and
        // digest.
        m_done[index].store(true, std::memory_order_release);
        // The caller sleeps until a batch of jobs is done, not for each one.
        if (m_finished.fetch_add(1) + 1 >= m_wakeAt.load()) {
            // Notifying under the mutex means a waiter that has just set m_wakeAt and tested its
            // predicate cannot miss the wake.
            std::lock_guard lock(m_mutex);
            m_changed.notify_one();
        }
    }

    bool Done(std::size_t index) const { return m_done[index].load(std::memory_order_acquire); }

    // Waits until job index is done, calling the observer's idle step meanwhile. Jobs finish
    // by the thousand a second: the caller is woken when a batch of them is done (or after
    // the idle period), not for each.
    void WaitFor(std::size_t index, InstallObserver& observer) {
        if (Done(index))
            return;
        std::unique_lock lock(m_mutex);
        while (!Done(index)) {
            // Example: 100 jobs finished out of 130 gives a wake at 130, not 164.
            m_wakeAt = std::min(m_finished.load() + kBatch, m_jobs.size());
            bool batch = m_changed.wait_for(lock, kIdlePeriod,
                                            [&] { return m_finished.load() >= m_wakeAt.load(); });
            if (batch || Done(index))
                continue;
            // Unlocked during OnIdle so that workers can take the mutex to notify.
            lock.unlock();
            observer.OnIdle();
            lock.lock();
        }
        // With kNobody, workers stop notifying while no one waits.
        m_wakeAt = kNobody;
    }

    void Stop() { m_stop = true; }

  private:
    static constexpr std::size_t kBatch = 64;
    static constexpr std::size_t kChunk = 64;
    static constexpr std::size_t kNobody = ~std::size_t{0};

    std::vector<FileJob>& m_jobs;
    JobSource& m_source;
    FolderTree& m_tree;
    const std::string& m_id;
    std::vector<std::size_t> m_chunks;  // where each run of jobs a worker takes at once begins
    std::atomic<std::size_t> m_nextChunk{0};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<std::size_t> m_finished{0};
    std::atomic<std::size_t> m_wakeAt{kNobody};  // set under m_mutex
};

}  // namespace

std::size_t RunJobs(std::vector<FileJob>& jobs, JobSource& source, FolderTree& tree,
                    const std::string& transactionId, InstallObserver& observer) {
    if (jobs.empty())
        return 0;
    Run run(jobs, source, tree, transactionId);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t workers = std::min<std::size_t>({cores, 8, jobs.size()});
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i)
        threads.emplace_back([&run] { run.Work(); });
    // jobs.size() means that every job was written; otherwise this is the index of the first one
    // that failed.
    std::size_t failed = jobs.size();
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        observer.OnFileStart(jobs[index], index, jobs.size());
        run.WaitFor(index, observer);
        observer.OnFileDone(jobs[index], index, jobs.size());
        if (!jobs[index].failure.empty()) {
            failed = index;
            break;
        }
    }
    run.Stop();
    for (std::thread& thread : threads)
        thread.join();
    return failed;
}

}  // namespace aqx
