/*
 * Finds and describes the installations that ReadInstalled returns from the install state folder.
 * FindRegistration filters them by product name, ignoring case, and by destination folder. It
 * compares both paths after Resolved, so a symlink, a trailing slash or a Windows path typed by
 * the user still matches the host path in a manifest. Only a single match is returned.
 */
#include "app/registrations.h"

#include <filesystem>

#include "install/install_transaction.h"
#include "platform/core/cstring.h"
#include "platform/core/path.h"

namespace {

// A folder's host path as written and with its symlinks resolved.
std::string Resolved(const std::string& hostPath) {
    // weakly_canonical resolves the part of the path that exists, so a folder already gone still
    // compares; on error the path is returned as given, trailing slashes and all.
    std::error_code error;
    std::string resolved = std::filesystem::weakly_canonical(hostPath, error).string();
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return error ? hostPath : resolved;
}

// One line: the name or '(no name)', the Windows and host destinations, the date and the file
// count, separated by two spaces.
std::string Describe(const aqx::Manifest& manifest) {
    return (manifest.name.empty() ? std::string("(no name)") : manifest.name) + "  " +
           manifest.destination + " (" + manifest.destinationHost + ")  " + manifest.date + "  " +
           std::to_string(manifest.files.size()) + " files";
}

}  // namespace

std::optional<aqx::Manifest> FindRegistration(const std::optional<std::string>& name,
                                              const std::string& destination, std::string& why,
                                              bool* ambiguous) {
    std::string folder;
    if (!destination.empty()) {
        auto windows = aqx::TypedPathToWindows(destination);
        auto host = windows ? aqx::ToHostPath(*windows) : std::nullopt;
        // The search stops if the typed path maps to no Windows path, or the Windows path has no
        // host folder.
        if (!host) {
            why = "the folder '" + destination + "' is not on this machine";
            return std::nullopt;
        }
        folder = Resolved(*host);
    }
    std::vector<aqx::Manifest> found;
    for (aqx::Manifest& manifest : aqx::ReadInstalled(InstallStateFolder())) {
        if (name && !aqx::EqualsNoCase(manifest.name, *name))
            continue;
        if (!folder.empty() && Resolved(manifest.destinationHost) != folder)
            continue;
        found.push_back(std::move(manifest));
    }
    std::string where = destination.empty() ? std::string() : " in " + destination;
    if (found.empty()) {
        why = (name ? *name + " is not" : std::string("No installation is")) + " registered" +
              where + " (setup --list-installed lists what is).";
        return std::nullopt;
    }
    // Two or more matches return nothing, and the reason lists each one through Describe so the
    // user can name the folder.
    if (found.size() > 1) {
        if (ambiguous)
            *ambiguous = true;
        why = "More than one installation" + (name ? " of " + *name : std::string()) +
              " is registered" + where + "; name its folder:";
        for (const aqx::Manifest& manifest : found)
            why += "\n  " + Describe(manifest);
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<std::string> DescribeRegistrations(std::vector<std::string>* problems) {
    std::vector<std::string> lines;
    for (const aqx::Manifest& manifest : aqx::ReadInstalled(InstallStateFolder(), problems))
        lines.push_back(Describe(manifest));
    return lines;
}
