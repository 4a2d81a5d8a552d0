// The manifest of an installation: what it wrote, made and changed, kept after the commit
// under <state folder>/installed/ so that the product can be upgraded, repaired and removed.
// Its records (record_line.h) are listed in README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace aqx {

struct ManifestFile {
    std::string path;  // host path
    std::uint64_t size = 0;
    std::string sha256;  // hexadecimal
};

struct ManifestIni {
    std::string file;  // host path
    std::string section, key;
    std::optional<std::string> old;  // the value before the installation, if the key was there
    std::string value;               // the value the installation wrote
    bool sectionMade = false;        // the installation added the section
    bool fileMade = false;           // ... or the whole file
};

struct Manifest {
    std::string path;  // where it is kept
    std::string name, date, source;
    // The target folders: the Windows path and the host path of each.
    std::string destination, destinationHost;
    std::string windows, windowsHost;
    std::string system, systemHost;
    std::vector<std::string> folders;  // host paths of folders made, parents before children
    std::vector<ManifestFile> files;   // in byte order of their paths
    std::vector<ManifestIni> inis;     // in the order they were made
    std::vector<std::string> menus;    // host paths of menu files (entries, directories, menus)

    const ManifestFile* FindFile(const std::string& hostPath) const;
};

// The manifest's text.
std::string FormatManifest(const Manifest& manifest);

// The manifest at path; nullopt with problem when it cannot be read or is none.
std::optional<Manifest> ReadManifest(const std::string& path, std::string& problem);

// Every installation registered in the state folder, by the name of its manifest; a manifest
// that cannot be read is left out, with a line in problems.
std::vector<Manifest> ReadInstalled(const std::string& stateFolder,
                                    std::vector<std::string>* problems = nullptr);

// Where the manifest of the product called name, installed into the host folder
// destination, is kept: one per product and destination.
std::string ManifestPathFor(const std::string& stateFolder, const std::string& name,
                            const std::string& destinationHost);

// The registrations other than the one at exceptPath that list host path as a file or a
// menu file of theirs: by their product names.
std::vector<std::string> OtherOwners(const std::vector<Manifest>& installed,
                                     const std::string& exceptPath, const std::string& hostPath);

}  // namespace aqx
