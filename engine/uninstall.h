// Taking an installation away, from its manifest, as one transaction: cut short by a
// failure of its own, a signal or (through its journal) a kill, it leaves the installation
// as it was; committed, the installation is gone and its registration with it.
//
// What the installation wrote goes, but for a file whose content changed since (kept, unless
// forced) and a file another registered installation lists too (kept until the last one
// goes). Its INI values get their old values back, unless a key was changed since (then it
// is left). Its menu files go (those another installation lists stay); the folders it made
// go when they are empty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/manifest.h"

namespace aqx {

struct UninstallOptions {
    std::string stateFolder;  // $XDG_DATA_HOME/aqx
    bool force = false;       // files changed since they were installed go too
};

// Hears of each step, on the caller's thread.
class UninstallObserver {
  public:
    virtual ~UninstallObserver() = default;
    // Before each file, INI value and menu file: what it is (a host path), and how far along.
    virtual void OnStep(const std::string& /*what*/, std::size_t /*index*/, std::size_t /*count*/) {
    }
};

struct UninstallReport {
    std::size_t removed = 0;  // files that went
    // Left where they were, each with why: changed since, or could not be removed.
    std::vector<std::string> kept;
    // What stays as it should: a file another installation uses, a folder holding other files.
    std::vector<std::string> notes;
    // Why nothing was removed (everything was put back), empty when the removal went through.
    std::string failure;

    bool Complete() const { return failure.empty() && kept.empty(); }
};

// Removes the installation that manifest describes.
UninstallReport Uninstall(const Manifest& manifest, const UninstallOptions& options,
                          UninstallObserver& observer);

}  // namespace aqx
