/*
 * Registered installations are written here as record lines and read back into Manifest values.
 * ReadManifest checks the header, the kind and field count of each record, and the destination
 * before it returns anything. ReadInstalled reads every manifest in the installed folder, in name
 * order. OtherOwners searches that list for other products that claim a path, using the binary
 * search in FindFile. FindFile needs files sorted by path, and ReadManifest restores that order
 * when a manifest was written out of order.
 */
#include "engine/manifest.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>

#include "engine/record_line.h"
#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/sha256.h"

namespace aqx {
namespace {

constexpr std::string_view kSuffix = ".manifest";
// The size limit passed to ReadSmallFile for one manifest: 256 MiB, or 268435456 bytes.
constexpr std::size_t kManifestLimit = 256u << 20;

// The product's name as a file name: lower-case letters, digits and dashes.
std::string Slug(const std::string& name) {
    // Upper-case letters are lowered, and any other run of bytes becomes one dash, never a leading
    // one. The slug stops at 48 characters. For example, "My Game: Deluxe!" gives "my-game-deluxe"
    // once the trailing dash from the '!' is trimmed.
    std::string slug;
    for (char ch : name) {
        bool plain = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (ch >= 'A' && ch <= 'Z') {
            slug += AsciiLower(ch);
        } else if (plain) {
            slug += ch;
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
        if (slug.size() >= 48)
            break;
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    // A name that is empty, or holds no ASCII letter or digit, leaves the slug empty and is filed
    // as "product".
    return slug.empty() ? "product" : slug;
}

// Uses the operator< of std::string, which is the order files are kept and searched in.
bool ByPath(const ManifestFile& a, const ManifestFile& b) {
    return a.path < b.path;
}

}  // namespace

const ManifestFile* Manifest::FindFile(const std::string& hostPath) const {
    // lower_bound gives a right answer only while files is sorted by ByPath. When several entries
    // share a path, it finds the first. The returned pointer points into files and is valid only
    // while that vector is unchanged.
    auto found =
        std::lower_bound(files.begin(), files.end(), ManifestFile{hostPath, 0, {}}, ByPath);
    return found != files.end() && found->path == hostPath ? &*found : nullptr;
}

std::string FormatManifest(const Manifest& manifest) {
    // The header must come first, because ReadManifest rejects any other first line; the other
    // records may come in any order.
    std::string text = FormatRecord({"aqx-manifest", "1"});
    text += FormatRecord({"name", manifest.name});
    text += FormatRecord({"date", manifest.date});
    text += FormatRecord({"source", manifest.source});
    text += FormatRecord({"destination", manifest.destination, manifest.destinationHost});
    text += FormatRecord({"windows", manifest.windows, manifest.windowsHost});
    text += FormatRecord({"system", manifest.system, manifest.systemHost});
    for (const std::string& folder : manifest.folders)
        text += FormatRecord({"folder", folder});
    for (const ManifestFile& file : manifest.files)
        text += FormatRecord({"file", file.path, std::to_string(file.size), file.sha256});
    for (const ManifestIni& ini : manifest.inis)
        text += FormatRecord({"ini", ini.file, ini.section, ini.key, ini.old ? "1" : "0",
                              ini.old.value_or(""), ini.value, ini.sectionMade ? "1" : "0",
                              ini.fileMade ? "1" : "0"});
    for (const std::string& menu : manifest.menus)
        text += FormatRecord({"menu", menu});
    return text;
}

std::optional<Manifest> ReadManifest(const std::string& path, std::string& problem) {
    auto read = ReadSmallFile(path, kManifestLimit);
    if (!read) {
        problem = "it cannot be read";
        return std::nullopt;
    }
    const std::string& text = *read;
    Manifest manifest;
    manifest.path = path;
    std::size_t start = 0, line = 0;
    while (start < text.size()) {
        ++line;
        // A last line without its line feed is still read, unlike in a journal. A text that ends
        // in a line feed stops the loop with no empty record after it.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        auto record = ParseRecord(std::string_view(text).substr(start, end - start));
        start = end + 1;
        auto bad = [&] {
            problem = "line " + std::to_string(line) + " is malformed";
            return std::nullopt;
        };
        if (!record || record->empty())
            return bad();
        const std::vector<std::string>& r = *record;
        const std::string& kind = r[0];
        if (line == 1) {
            if (kind != "aqx-manifest" || r.size() < 2 || r[1] != "1") {
                problem = "it is not a manifest of this version";
                return std::nullopt;
            }
        } else if (kind == "name" && r.size() >= 2) {
            manifest.name = r[1];
        } else if (kind == "date" && r.size() >= 2) {
            manifest.date = r[1];
        } else if (kind == "source" && r.size() >= 2) {
            manifest.source = r[1];
        } else if (kind == "destination" && r.size() >= 3) {
            manifest.destination = r[1];
            manifest.destinationHost = r[2];
        } else if (kind == "windows" && r.size() >= 3) {
            manifest.windows = r[1];
            manifest.windowsHost = r[2];
        } else if (kind == "system" && r.size() >= 3) {
            manifest.system = r[1];
            manifest.systemHost = r[2];
        } else if (kind == "folder" && r.size() >= 2) {
            manifest.folders.push_back(r[1]);
        } else if (kind == "file" && r.size() >= 4) {
            ManifestFile file{r[1], 0, r[3]};
            // The size must be all decimal digits and fit in 64 bits. "12x", "-1", an empty field
            // or an overflow leaves end or fault wrong, and the line is malformed.
            auto [end, fault] = std::from_chars(r[2].data(), r[2].data() + r[2].size(), file.size);
            if (fault != std::errc() || end != r[2].data() + r[2].size())
                return bad();
            manifest.files.push_back(std::move(file));
        } else if (kind == "ini" && r.size() >= 7) {
            ManifestIni ini{r[1], r[2], r[3], std::nullopt, r[6]};
            if (r[4] == "1")
                ini.old = r[5];
            // Manifests of the first version of this record end at the value.
            ini.sectionMade = r.size() >= 9 && r[7] == "1";
            ini.fileMade = r.size() >= 9 && r[8] == "1";
            manifest.inis.push_back(std::move(ini));
        } else if (kind == "menu" && r.size() >= 2) {
            manifest.menus.push_back(r[1]);
        } else {
            // Unknown kinds, too few fields and empty lines (which parse as one empty field) all
            // end the read, so a manifest is taken whole or not at all.
            return bad();
        }
    }
    if (line == 0) {
        problem = "it is empty";
        return std::nullopt;
    }
    // Every other record is optional; only the host path of the destination is required.
    if (manifest.destinationHost.empty()) {
        problem = "it names no destination";
        return std::nullopt;
    }
    // The binary search in FindFile depends on this order. Sorting is skipped when the records
    // were already written in order.
    if (!std::is_sorted(manifest.files.begin(), manifest.files.end(), ByPath))
        std::sort(manifest.files.begin(), manifest.files.end(), ByPath);
    return manifest;
}

std::vector<Manifest> ReadInstalled(const std::string& stateFolder,
                                    std::vector<std::string>* problems) {
    std::vector<Manifest> installed;
    std::string folder = stateFolder + "/installed";
    DIR* dir = ::opendir(folder.c_str());
    // A missing or unreadable folder means nothing is installed and adds no problem.
    if (!dir)
        return installed;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        // Names that start with a dot are skipped, as are names that are only the suffix.
        if (name.size() > kSuffix.size() && name[0] != '.' &&
            name.substr(name.size() - kSuffix.size()) == kSuffix)
            names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir gives names in no set order, and sorting makes the result the same on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string problem;
        // When problems is null, unreadable manifests are dropped without a word.
        if (auto manifest = ReadManifest(folder + "/" + name, problem))
            installed.push_back(std::move(*manifest));
        else if (problems)
            problems->push_back("the manifest " + folder + "/" + name + " is left out: " + problem);
    }
    return installed;
}

std::string ManifestPathFor(const std::string& stateFolder, const std::string& name,
                            const std::string& destinationHost) {
    // Only the first 8 hex digits of the digest of the destination are kept. The same product in
    // two destinations therefore gets two files, and reinstalling into one destination reuses its
    // path, such as <stateFolder>/installed/my-game-<8 hex digits>.manifest.
    Sha256 digest;
    digest.Update(destinationHost.data(), destinationHost.size());
    return stateFolder + "/installed/" + Slug(name) + "-" + digest.HexDigest().substr(0, 8) +
           std::string(kSuffix);
}

std::vector<std::string> OtherOwners(const std::vector<Manifest>& installed,
                                     const std::string& exceptPath, const std::string& hostPath) {
    std::vector<std::string> owners;
    for (const Manifest& other : installed) {
        // exceptPath is skipped, so that registration never counts as another owner.
        if (other.path == exceptPath)
            continue;
        // Names are not merged: a product registered in two destinations that both list the path
        // appears twice.
        if (other.FindFile(hostPath) ||
            std::find(other.menus.begin(), other.menus.end(), hostPath) != other.menus.end())
            owners.push_back(other.name);
    }
    return owners;
}

}  // namespace aqx
