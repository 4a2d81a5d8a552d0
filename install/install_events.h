// What the installation reports beyond its dialog: every file written or refused, and the
// progress in percent. Each event is logged; a watcher (the unattended mode) may follow
// them too.
#pragma once

#include "platform/core/cstring.h"

class CInstallWatcher {
  public:
    virtual ~CInstallWatcher() = default;
    virtual void OnFileInstalled(const CString& /*target*/) {}
    virtual void OnFileFailed(const CString& /*target*/, const CString& /*why*/) {}
    // Called whenever the bar moves: percent of the current archive, or of the whole tree.
    virtual void OnProgress(int /*percent*/) {}
};

// The watcher of the installations that follow; null for none. Returns the previous one.
CInstallWatcher* SetInstallWatcher(CInstallWatcher* watcher);

void ReportFileInstalled(const CString& target);
// A file that could not be installed: logged as an error, so the run's outcome says so.
void ReportFileFailed(const CString& target, const CString& why);
void ReportProgress(int percent);
