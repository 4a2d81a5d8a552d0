/*
 * Stores one process-wide file-change hook under a mutex and asks it before each announced change.
 */
#include "platform/core/change_hook.h"

#include <mutex>
#include <utility>

namespace aqx {
namespace {
std::mutex g_mutex;
FileChangeHook g_hook;
}  // namespace

FileChangeHook SetFileChangeHook(FileChangeHook hook) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_hook, std::move(hook));
}

bool AnnounceFileChange(const std::string& hostPath) {
    FileChangeHook hook;
    {
        std::lock_guard lock(g_mutex);
        // Copied so the hook runs outside the lock; with no hook set every change is allowed.
        hook = g_hook;
    }
    return !hook || hook(hostPath);
}

}  // namespace aqx
