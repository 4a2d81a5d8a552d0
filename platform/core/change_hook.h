// A watch on the files that the desktop services (the menu service) write or remove.
//
// An installation that must be undone on failure needs to keep what those services change
// outside the installation's own folders (menu entries, group menus). While a hook is set,
// each service announces a file before it creates, replaces or removes it, and makes no
// change the hook refuses.
#pragma once

#include <functional>
#include <string>

namespace aqx {

// Returns false to refuse the change.
using FileChangeHook = std::function<bool(const std::string& hostPath)>;

// Sets the hook (an empty one for none); returns the previous one.
FileChangeHook SetFileChangeHook(FileChangeHook hook);

// Called by a service before hostPath changes: true when it may change.
bool AnnounceFileChange(const std::string& hostPath);

}  // namespace aqx
