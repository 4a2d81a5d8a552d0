/*
 * Logs each installation event and forwards it to the single watcher held in g_watcher, when one
 * is set.
 */
#include "install/install_events.h"

#include <utility>

#include "platform/core/log.h"

namespace {
CInstallWatcher* g_watcher = nullptr;
}

CInstallWatcher* SetInstallWatcher(CInstallWatcher* watcher) {
    // Returning the old watcher lets a caller put it back when done.
    return std::exchange(g_watcher, watcher);
}

void ReportFileInstalled(const CString& target) {
    aqx::Log(aqx::LogLevel::info, "installed %s", target.GetString());
    if (g_watcher)
        g_watcher->OnFileInstalled(target);
}

void ReportFileFailed(const CString& target, const CString& why) {
    aqx::Log(aqx::LogLevel::error, "not installed: %s: %s", target.GetString(), why.GetString());
    if (g_watcher)
        g_watcher->OnFileFailed(target, why);
}

void ReportProgress(int percent) {
    if (g_watcher)
        g_watcher->OnProgress(percent);
}
