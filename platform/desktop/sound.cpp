/*
 * Plays a sound file by starting an external command-line player as a child process, with its
 * standard streams sent to /dev/null. A synchronous call waits for the child and reports its exit
 * status. An asynchronous call keeps the child's pid in a list, and ReapFinishedPlayers drops
 * finished children from that list at the start of each later call.
 */
#include "platform/desktop/sound.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/path.h"

extern char** environ;

namespace {

// Players started asynchronously; collected at later calls so that none stays a zombie.
std::vector<pid_t>& Players() {
    // Allocated once and never deleted, so the list stays usable even while static objects are
    // destroyed.
    static auto* players = new std::vector<pid_t>;
    return *players;
}

void ReapFinishedPlayers() {
    auto& players = Players();
    for (auto it = players.begin(); it != players.end();) {
        // WNOHANG makes waitpid return 0 for a child that is still running; a reaped child (its
        // pid) and an error (-1) both drop the entry.
        if (::waitpid(*it, nullptr, WNOHANG) != 0) {
            it = players.erase(it);
        } else {
            ++it;
        }
    }
}

std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The end > start test skips empty segments, and the loop ends once start passes the end of
    // the string. With PATH "/usr/bin::/bin" the candidates are /usr/bin/aplay and then
    // /bin/aplay.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

BOOL sndPlaySoundA(LPCSTR soundName, UINT flags) {
    ReapFinishedPlayers();
    if (!soundName || !*soundName)
        return FALSE;
    auto host = aqx::ToHostPath(soundName);
    if (!host || !aqx::IsHostFile(*host))
        return FALSE;
    std::string player = FindOnPath("aplay");
    // Only aplay is given -q, so the flag records which player was found.
    bool quietOption = !player.empty();
    if (player.empty())
        player = FindOnPath("paplay");
    if (player.empty())
        return FALSE;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{player.data(), host->data(), nullptr};
    // argv becomes {player, "-q", file, nullptr}.
    if (quietOption)
        argv.insert(argv.begin() + 1, const_cast<char*>("-q"));
    pid_t child = 0;
    int failed = posix_spawn(&child, player.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        aqx::Log(aqx::LogLevel::warning, "cannot start %s for '%s'", player.c_str(), soundName);
        return FALSE;
    }
    if (flags & SND_ASYNC) {
        Players().push_back(child);
        return TRUE;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // TRUE only for a normal exit with status 0; a player ended by a signal gives FALSE.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
}
