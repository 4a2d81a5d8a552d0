/*
 * Starts real binaries with posix_spawn and collects their output. Spawn builds argv and an
 * environment from this process's own, with the given entries overriding, and connects stdin to
 * /dev/null and stdout and stderr to the caller's descriptors. RunProcess reads both over pipes
 * until each closes, then reaps the child. BackgroundProcess sends output to temporary files
 * instead, so the test can signal or abandon the child, and Wait reads those files after reaping.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace aqx::test {

namespace {

// Starts program with its standard output and error on the given descriptors.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, int out, int err, std::string& failure) {
    // argv[0] is the program path exactly as given.
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argStore)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A given entry replaces the inherited one of its name ("NAME=" empties it).
    auto given = [&](std::string_view entry) {
        // The name keeps its '=', so a given "PATH=" does not replace an inherited "PATHX=". An
        // inherited entry with no '=' gets an empty name and is dropped whenever any entry is
        // given.
        std::string_view name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(environment.begin(), environment.end(),
                           [&](const std::string& mine) { return mine.starts_with(name); });
    };
    std::vector<std::string> envStore;
    for (char** entry = environ; *entry; ++entry)
        if (!given(*entry))
            envStore.emplace_back(*entry);
    // Given entries follow the inherited ones that survived the filter.
    envStore.insert(envStore.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& entry : envStore)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe ends carry O_CLOEXEC, so the originals close at exec, while the dup2 copies on 1
    // and 2 come without that flag and stay open.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number rather than setting errno, hence strerror(spawned).
    if (spawned != 0) {
        failure = std::string("cannot start ") + program + ": " + std::strerror(spawned);
        return -1;
    }
    return pid;
}

void Reap(pid_t pid, ProcessResult& result) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit code of -1 or a signal of 0 means the process did not end that way.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string ReadWhole(const std::string& path) {
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    ssize_t got;
    while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    if (fd >= 0)
        ::close(fd);
    return text;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment) {
    ProcessResult result;
    int out[2], err[2];
    // When a pipe cannot be made, the result keeps exitCode -1 and empty output.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return result;
    pid_t pid = Spawn(program, args, environment, out[1], err[1], result.err);
    ::close(out[1]);
    ::close(err[1]);
    // The parent closed its write ends just above, so end-of-file arrives once the child's copies
    // close; on spawn failure result.err already holds the message.
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Polling both pipes keeps a child that fills one of them from blocking while the other is
    // being read.
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // POLLHUP alone still leads to a read, which returns 0 and closes that side.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    Reap(pid, result);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& environment) {
    // Output goes to files rather than pipes, so the child never blocks on a pipe that nobody
    // reads while the test does other work.
    char pattern[] = "/tmp/aqx-process-XXXXXX";
    int out = ::mkstemp(pattern);
    m_out = pattern;
    char errPattern[] = "/tmp/aqx-process-XXXXXX";
    int err = ::mkstemp(errPattern);
    m_err = errPattern;
    std::string failure;
    if (out >= 0 && err >= 0)
        m_pid = Spawn(program, args, environment, out, err, failure);
    // The child has its own copies on 1 and 2, so the parent's descriptors can be closed at once.
    if (out >= 0)
        ::close(out);
    if (err >= 0)
        ::close(err);
}

BackgroundProcess::~BackgroundProcess() {
    // Killing and then reaping keeps the child from outliving the test or remaining unreaped.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ProcessResult ignored;
        Reap(m_pid, ignored);
    }
    ::unlink(m_out.c_str());
    ::unlink(m_err.c_str());
}

void BackgroundProcess::Signal(int signal) const {
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

ProcessResult BackgroundProcess::Wait(int limitSeconds) {
    ProcessResult result;
    if (m_pid <= 0)
        return result;
    // This makes limitSeconds*100 checks 10 ms apart; the default of 120 gives 12000 checks, about
    // two minutes.
    for (int waited = 0; waited < limitSeconds * 100; ++waited) {
        siginfo_t info{};
        // WNOWAIT leaves the ended child waitable so Reap can still collect its status, and
        // WNOHANG returns 0 with si_pid unset while it runs, hence the si_pid test.
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_pid)
            break;
        ::usleep(10000);
    }
    ::kill(m_pid, SIGKILL);  // no effect when it has ended: it is not reaped yet
    Reap(m_pid, result);
    // Clearing the pid stops the destructor and Signal from acting on a process that has already
    // been reaped.
    m_pid = -1;
    // The files are read only after reaping, so they hold everything the child wrote.
    result.out = ReadWhole(m_out);
    result.err = ReadWhole(m_err);
    return result;
}

std::string ToolPath(const std::string& name) {
    return std::string(AQX_BIN_DIR) + "/" + name;
}

}  // namespace aqx::test
