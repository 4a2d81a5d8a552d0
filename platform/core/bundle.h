// A bundle: a program with the files of a folder appended, read in place.
//
//   [program][member 0][member 1] ... [directory][trailer]
//
// The trailer is the file's last 64 bytes (numbers little-endian):
//   8  "AQXBUNDL"
//   4  version (1)
//   4  number of members
//   8  where the directory starts
//   8  the directory's size
//   32 SHA-256 of the payload: every member's bytes in order, then the directory
// Each member's record in the directory:
//   2  length of its path, then the path: UTF-8, "/" between names, relative to the folder
//   8  where the member starts, 8 its size, 4 its mode bits (0644, 0755)
//   32 SHA-256 of the member
//   32 SHA-256 of each piece of kBundlePiece bytes (the last one shorter), so that any part
//      of a member can be checked when it is read, whatever order it is read in
// Members follow the program in directory order, each right after the one before; nothing
// lies between them. The program is what precedes the first member.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

using Sha256Digest = std::array<std::uint8_t, 32>;

inline constexpr std::uint64_t kBundlePiece = 1u << 20;
inline constexpr std::size_t kBundleTrailerSize = 64;

struct BundleMember {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t mode = 0644;
    Sha256Digest sha256{};
    std::vector<Sha256Digest> pieces;
};

struct BundleIndex {
    std::uint64_t programSize = 0;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::vector<BundleMember> members;
    Sha256Digest payload{};

    const BundleMember* Find(std::string_view path) const;
};

// The index of the bundle whose last bytes are tail (the trailer and the directory, at
// least; fileSize is the whole file's). nullopt with why empty when the file is no bundle,
// with why set when it is one that is damaged.
std::optional<BundleIndex> ParseBundleIndex(std::string_view tail, std::uint64_t fileSize,
                                            std::string& why);

// The index of the bundle at hostPath, read from its end; as ParseBundleIndex.
std::optional<BundleIndex> ReadBundleIndex(const std::string& hostPath, std::string& why);

// Writes program with every file below folder appended (in byte order of their paths), but
// for those whose paths leftOut names, to out, whole or not at all; false with why.
bool WriteBundle(const std::string& program, const std::string& folder, const std::string& out,
                 const std::vector<std::string>& leftOut, std::string& why);

// Reads the whole payload once and checks every member and the payload's digest; false with
// why naming the first member that is damaged.
bool CheckBundle(const std::string& hostPath, const BundleIndex& index, std::string& why);

// Writes every member into folder (made when missing), as its files were.
bool ExtractBundle(const std::string& hostPath, const BundleIndex& index, const std::string& folder,
                   std::string& why);

// A member read in place: a host path that runs through a bundle's file names the member
// at the rest of the path ("/media/acme.run/Setup.aqx"), its names matched without regard
// to case, as Windows matches them. The program in a bundle sees the bundle as the folder it
// stands in.
struct OpenedBundle;
struct BundleMemberView {
    std::string bundlePath;
    const BundleMember* member = nullptr;
    std::shared_ptr<OpenedBundle> bundle;
};
std::optional<BundleMemberView> FindBundleMember(const std::string& hostPath);

// Reads up to count bytes of the member from offset into buffer, with fd open on the bundle
// (fewer at the member's end). The pieces they lie in are checked first, each once whoever
// reads it, so damaged bytes never reach a reader: -1 with why then, or on a read error.
std::int64_t ReadBundleMember(const BundleMemberView& view, int fd, std::uint64_t offset,
                              void* buffer, std::size_t count, std::string& why);

// The members below a host path that runs through a bundle's file and names a folder of it
// ("/media/acme.run/Payload"), by their paths below that folder; nullopt when the path does
// not run through a bundle.
std::optional<std::vector<std::string>> ListBundleFolder(const std::string& hostPath);

// The index of the running program when it is a bundle (read once), or null.
const BundleIndex* ProgramBundle();

}  // namespace aqx
