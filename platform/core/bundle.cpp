/*
 * Writes, checks, unpacks and serves from bundles: a program file, then member files end to end,
 * then a directory of their paths, offsets, sizes, modes and SHA-256 digests, then a fixed trailer
 * locating the directory. WriteBundle builds that layout, ReadBundleIndex reads the file's tail
 * and ParseBundleIndex checks every offset and size in it, and CheckBundle and ExtractBundle
 * reread the members against their digests. Paths running through a bundle file are resolved by
 * FindBundleMember and ListBundleFolder, each file parsed once per identity, and ReadBundleMember
 * checks each piece's digest before its first read, recording that in the shared OpenedBundle.
 */
#include "platform/core/bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/sha256.h"
#include "platform/core/whole_file.h"

namespace aqx {
namespace {

namespace fs = std::filesystem;

// The first eight bytes of the trailer; a file whose trailer lacks them is taken as no bundle at
// all, not as a damaged one.
constexpr char kMagic[8] = {'A', 'Q', 'X', 'B', 'U', 'N', 'D', 'L'};
// The trailer's version field must equal this exactly; any other value is reported as damage.
constexpr std::uint32_t kVersion = 1;
// 256 << 20 is 268,435,456 bytes: ReadBundleIndex never reads more directory than this, and
// ParseBundleIndex rejects a larger stated size.
constexpr std::uint64_t kDirectoryLimit = 256u << 20;
// Longest member path ParseBundleIndex accepts, in bytes.
constexpr std::size_t kPathLimit = 4096;

// Reads size bytes from at as a little-endian number: the byte at at is the lowest, so bytes 01 02
// give 0x0201, that is 513. The caller keeps at + size within bytes.
std::uint64_t Number(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(k)]);
    return value;
}

// Appends value as size little-endian bytes, the counterpart of Number; bits above size bytes are
// dropped.
void PutNumber(std::string& out, std::uint64_t value, int size) {
    for (int k = 0; k < size; ++k, value >>= 8)
        out += static_cast<char>(value & 0xFF);
}

// Copies the 32 bytes at at; the callers have checked that they are there.
Sha256Digest DigestAt(std::string_view bytes, std::size_t at) {
    Sha256Digest digest;
    std::memcpy(digest.data(), bytes.data() + at, digest.size());
    return digest;
}

// Reads errno when called, so it has to come before any call that could change it, as it does
// before the close in append.
std::string ErrnoWhy(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Why a member's path may not stand in a folder, or empty.
std::string UnsafePath(std::string_view path) {
    // An empty result means the path is acceptable. Every name between slashes is checked,
    // including the one after a trailing slash or between two slashes, so "a/" and "a//b" are
    // refused for an empty name.
    if (path.empty() || path.front() == '/')
        return "its path is empty or absolute";
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return "its path holds a NUL or a backslash";
    // After the last name start becomes size + 1 and the loop stops; slash is clamped to size when
    // no slash is left, so the last name runs to the end.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = std::min(path.find('/', start), path.size());
        std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..")
            return "its path has an empty, \".\" or \"..\" name";
        start = slash + 1;
    }
    return {};
}

// Reads exactly count bytes at offset, retrying interrupted reads and going on after short ones;
// reaching the end of the file first counts as failure, so a truncated bundle shows up as a read
// error.
bool ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t count) {
    while (count > 0) {
        ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Digests of a member's bytes as they go by: the whole, and each piece.
class MemberDigest {
  public:
    // Feeds every byte to the whole digest and splits the same bytes at kBundlePiece boundaries:
    // with pieces of P bytes, an update of P + 10 bytes from a fresh state closes one piece and
    // leaves 10 bytes in the next.
    void Update(const char* data, std::size_t count) {
        m_whole.Update(data, count);
        while (count > 0) {
            std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, kBundlePiece - m_inPiece));
            m_piece.Update(data, take);
            m_inPiece += take;
            data += take;
            count -= take;
            if (m_inPiece == kBundlePiece) {
                m_pieces.push_back(m_piece.Digest());
                m_inPiece = 0;
            }
        }
    }
    // A partly filled last piece gets its own digest, so a member of n bytes ends with ceil(n /
    // kBundlePiece) piece digests and an empty member with none, the count ParseBundleIndex
    // expects.
    void Finish(Sha256Digest& whole, std::vector<Sha256Digest>& pieces) {
        if (m_inPiece > 0)
            m_pieces.push_back(m_piece.Digest());
        whole = m_whole.Digest();
        pieces = std::move(m_pieces);
    }

  private:
    Sha256 m_whole, m_piece;
    // Bytes fed into the current piece; back to 0 each time a piece closes.
    std::uint64_t m_inPiece = 0;
    std::vector<Sha256Digest> m_pieces;
};

}  // namespace

// Binary search by exact byte order, relying on members being in strictly increasing path order,
// which ParseBundleIndex enforces and WriteBundle produces by sorting.
const BundleMember* BundleIndex::Find(std::string_view path) const {
    auto found =
        std::lower_bound(members.begin(), members.end(), path,
                         [](const BundleMember& m, std::string_view p) { return m.path < p; });
    return found != members.end() && found->path == path ? &*found : nullptr;
}

// No index with why left empty means the tail is not a bundle (too short, longer than the file, or
// without the magic); no index with why set means a damaged bundle. tail must be the file's last
// bytes, ending with the trailer.
std::optional<BundleIndex> ParseBundleIndex(std::string_view tail, std::uint64_t fileSize,
                                            std::string& why) {
    why.clear();
    if (tail.size() < kBundleTrailerSize || tail.size() > fileSize)
        return std::nullopt;
    // Trailer fields from its start: magic (8), version (4), member count (4), directory offset
    // (8), directory size (8) and the payload digest (32).
    std::string_view trailer = tail.substr(tail.size() - kBundleTrailerSize);
    if (trailer.substr(0, 8) != std::string_view(kMagic, 8))
        return std::nullopt;
    auto damaged = [&why](std::string reason) {
        why = "the bundle is damaged: " + reason;
        return std::nullopt;
    };
    if (Number(trailer, 8, 4) != kVersion)
        return damaged("it is of another version (" + std::to_string(Number(trailer, 8, 4)) + ")");
    std::uint64_t count = Number(trailer, 12, 4);
    BundleIndex index;
    index.directoryOffset = Number(trailer, 16, 8);
    std::uint64_t directorySize = index.directorySize = Number(trailer, 24, 8);
    index.payload = DigestAt(trailer, 32);
    // The directory must end exactly where the trailer begins; checking directoryOffset against
    // fileSize first keeps the subtraction from wrapping.
    if (directorySize > kDirectoryLimit || index.directoryOffset > fileSize ||
        fileSize - index.directoryOffset != directorySize + kBundleTrailerSize)
        return damaged("its directory is not where its trailer says");
    // ReadBundleIndex reads at most kDirectoryLimit bytes of directory, so a tail shorter than the
    // stated directory ends here.
    if (directorySize + kBundleTrailerSize > tail.size())
        return damaged("its directory was not read whole");
    std::string_view directory = tail.substr(tail.size() - kBundleTrailerSize - directorySize,
                                             static_cast<std::size_t>(directorySize));
    std::size_t at = 0;
    std::uint64_t end = 0;
    // Each entry is a 2-byte path length, the path, offset (8), size (8), mode (4), the whole
    // member's digest (32), then one 32-byte digest per piece. at never passes directory.size(),
    // so the subtractions of remaining space cannot wrap.
    for (std::uint64_t k = 0; k < count; ++k) {
        if (directory.size() - at < 2)
            return damaged("its directory ends early");
        std::size_t length = static_cast<std::size_t>(Number(directory, at, 2));
        at += 2;
        if (length > kPathLimit || directory.size() - at < length + 8 + 8 + 4 + 32)
            return damaged("its directory ends early");
        BundleMember member;
        member.path = std::string(directory.substr(at, length));
        at += length;
        member.offset = Number(directory, at, 8);
        member.size = Number(directory, at + 8, 8);
        // Only the permission bits are kept, whatever else the field holds.
        member.mode = static_cast<std::uint32_t>(Number(directory, at + 16, 4)) & 07777;
        member.sha256 = DigestAt(directory, at + 20);
        at += 52;
        if (std::string reason = UnsafePath(member.path); !reason.empty())
            return damaged("member " + std::to_string(k) + ": " + reason);
        // Strictly increasing paths rule out duplicates and let Find search by halves.
        if (!index.members.empty() && member.path <= index.members.back().path)
            return damaged("its members are not in order of their paths");
        // The program's bytes are everything before the first member.
        if (k == 0)
            index.programSize = member.offset;
        // Members must lie end to end, each starting where the one before ended, and each inside
        // the space before the directory; writing it as offset > directoryOffset - size keeps
        // offset + size from overflowing.
        if ((k > 0 && member.offset != end) || member.size > index.directoryOffset ||
            member.offset > index.directoryOffset - member.size)
            return damaged("member " + member.path + " is not where the directory says");
        end = member.offset + member.size;
        // Pieces rounded up: a member one byte longer than a piece needs two digests.
        std::uint64_t pieces = (member.size + kBundlePiece - 1) / kBundlePiece;
        // Divides the space left instead of multiplying pieces by 32, so a huge stated size cannot
        // wrap the check.
        if ((directory.size() - at) / 32 < pieces)
            return damaged("its directory ends early");
        for (std::uint64_t p = 0; p < pieces; ++p, at += 32)
            member.pieces.push_back(DigestAt(directory, at));
        index.members.push_back(std::move(member));
    }
    // With no members the program runs right up to the directory.
    if (count == 0)
        index.programSize = end = index.directoryOffset;
    // The last member must end at the directory, and the entries must fill the directory with
    // nothing left over.
    if (end != index.directoryOffset || at != directory.size())
        return damaged("its directory does not account for every byte");
    return index;
}

// A file that cannot be opened or read sets why. A file that is not regular, is shorter than a
// trailer or lacks the magic yields no index with why empty, as ParseBundleIndex does for a
// non-bundle.
std::optional<BundleIndex> ReadBundleIndex(const std::string& hostPath, std::string& why) {
    why.clear();
    int fd = OpenForReading(hostPath);
    if (fd < 0) {
        why = ErrnoWhy("cannot open " + hostPath);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<BundleIndex> index;
    std::string tail(kBundleTrailerSize, '\0');
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) >= kBundleTrailerSize) {
        std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
        if (ReadAt(fd, size - kBundleTrailerSize, tail.data(), tail.size()) &&
            std::string_view(tail).substr(0, 8) == std::string_view(kMagic, 8)) {
            // The stated directory size is taken before any check so one more read fetches
            // directory and trailer together; the cap bounds the allocation, and a larger stated
            // size leaves a tail too short, which ParseBundleIndex rejects.
            std::uint64_t directorySize = Number(tail, 24, 8);
            std::uint64_t wanted = std::min(directorySize, kDirectoryLimit) + kBundleTrailerSize;
            // When the directory cannot fit in the file, only the trailer is passed on, and
            // ParseBundleIndex then finds the directory's place wrong and reports damage.
            if (wanted <= size) {
                tail.resize(static_cast<std::size_t>(wanted));
                if (!ReadAt(fd, size - wanted, tail.data(), tail.size()))
                    why = ErrnoWhy("cannot read " + hostPath);
            }
        }
        if (why.empty())
            index = ParseBundleIndex(tail, size, why);
    }
    ::close(fd);
    return index;
}

// Fails with why set at the first link, special file, unsafe path, or read or write error. Files
// whose relative path equals an entry of leftOut are skipped; directories are walked but not
// stored, so empty folders are not carried.
bool WriteBundle(const std::string& program, const std::string& folder, const std::string& out,
                 const std::vector<std::string>& leftOut, std::string& why) {
    // The folder's files, by their paths, links and special files refused.
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
         it.increment(error)) {
        // symlink_status does not follow links, so a link is refused rather than its target
        // copied.
        fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        std::string relative = fs::relative(it->path(), folder, error).string();
        if (fs::is_directory(status) ||
            std::find(leftOut.begin(), leftOut.end(), relative) != leftOut.end())
            continue;
        if (!fs::is_regular_file(status)) {
            why = it->path().string() + " is a link or a special file, which a bundle cannot carry";
            return false;
        }
        if (std::string reason = UnsafePath(relative); !reason.empty()) {
            why = it->path().string() + " cannot be carried: " + reason;
            return false;
        }
        paths.push_back(relative);
    }
    if (error) {
        why = "cannot list " + folder + ": " + error.message();
        return false;
    }
    // Sorting gives the strictly increasing order ParseBundleIndex requires; one folder walk
    // cannot yield the same path twice.
    std::sort(paths.begin(), paths.end());

    WholeFile whole;
    if (!whole.Begin(out, 0755)) {
        why = ErrnoWhy("cannot write " + out);
        return false;
    }
    int fd = whole.Descriptor();
    // Bytes written so far; each member's offset is taken from it, so offsets count from the start
    // of the file, program included.
    std::uint64_t offset = 0;
    // Hears each member's bytes in path order and then the directory, the same order CheckBundle
    // feeds it; the program's bytes are left out.
    Sha256 payload;
    std::vector<char> buffer(kBundlePiece);
    // Copies a file to the end of the bundle; digest, when given, hears its bytes.
    auto append = [&](const std::string& path, MemberDigest* digest) {
        int in = OpenForReading(path);
        if (in < 0) {
            why = ErrnoWhy("cannot read " + path);
            return false;
        }
        for (;;) {
            ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 ||
                (got > 0 &&
                 !WriteAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(got))))) {
                why = ErrnoWhy(got < 0 ? "cannot read " + path : "cannot write " + out);
                ::close(in);
                return false;
            }
            if (got == 0)
                break;
            if (digest) {
                digest->Update(buffer.data(), static_cast<std::size_t>(got));
                payload.Update(buffer.data(), static_cast<std::size_t>(got));
            }
            offset += static_cast<std::uint64_t>(got);
        }
        ::close(in);
        return true;
    };
    // The program goes first with no digest, so its bytes are neither a member nor part of the
    // payload digest.
    bool written = append(program, nullptr);
    std::string directory;
    for (std::size_t k = 0; written && k < paths.size(); ++k) {
        std::string path = folder + "/" + paths[k];
        struct stat info {};
        BundleMember member;
        member.offset = offset;
        // Only two modes are recorded: 0755 when any execute bit is set, 0644 otherwise, including
        // when stat fails.
        member.mode = ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0111) ? 0755 : 0644;
        MemberDigest digest;
        written = append(path, &digest);
        // The size is what was actually copied, so a file that changed after the walk is recorded
        // as it was read.
        member.size = offset - member.offset;
        digest.Finish(member.sha256, member.pieces);
        // The entry is built in the layout ParseBundleIndex reads; a failed append still adds one,
        // but written is then false and none of it is written.
        PutNumber(directory, paths[k].size(), 2);
        directory += paths[k];
        PutNumber(directory, member.offset, 8);
        PutNumber(directory, member.size, 8);
        PutNumber(directory, member.mode, 4);
        directory.append(reinterpret_cast<const char*>(member.sha256.data()), 32);
        for (const Sha256Digest& piece : member.pieces)
            directory.append(reinterpret_cast<const char*>(piece.data()), 32);
    }
    if (written) {
        // The payload digest ends with the directory, after all members.
        payload.Update(directory.data(), directory.size());
        std::string trailer(kMagic, 8);
        PutNumber(trailer, kVersion, 4);
        PutNumber(trailer, paths.size(), 4);
        // The directory starts right after the last member, where ParseBundleIndex expects it.
        PutNumber(trailer, offset, 8);
        PutNumber(trailer, directory.size(), 8);
        Sha256Digest digest = payload.Digest();
        trailer.append(reinterpret_cast<const char*>(digest.data()), digest.size());
        // fsync comes before Commit, so the bundle is only committed once its bytes have reached
        // the disk.
        written = WriteAll(fd, directory) && WriteAll(fd, trailer) && ::fsync(fd) == 0;
        if (!written)
            why = ErrnoWhy("cannot write " + out);
    }
    if (written && !whole.Commit()) {
        written = false;
        why = ErrnoWhy("cannot put " + out + " in place");
    }
    return written;
}

// Rereads every member in directory order, comparing whole and piece digests, then checks the
// directory against the payload digest; the first mismatch or read failure sets why and ends the
// check. The program's bytes before the first member are not checked.
bool CheckBundle(const std::string& hostPath, const BundleIndex& index, std::string& why) {
    int fd = OpenForReading(hostPath);
    if (fd < 0) {
        why = ErrnoWhy("cannot open " + hostPath);
        return false;
    }
    Sha256 payload;
    std::vector<char> buffer(kBundlePiece);
    bool whole = true;
    for (const BundleMember& member : index.members) {
        MemberDigest digest;
        // Reads in buffers of kBundlePiece bytes, clipped to what is left of the member.
        for (std::uint64_t done = 0; whole && done < member.size;) {
            std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), member.size - done));
            if (!ReadAt(fd, member.offset + done, buffer.data(), take)) {
                why = ErrnoWhy("cannot read " + hostPath);
                whole = false;
                break;
            }
            digest.Update(buffer.data(), take);
            payload.Update(buffer.data(), take);
            done += take;
        }
        if (!whole)
            break;
        Sha256Digest sha;
        std::vector<Sha256Digest> pieces;
        digest.Finish(sha, pieces);
        // Piece digests are compared too, so a directory whose piece digests disagree with its
        // whole digest fails here rather than at a later piece read.
        if (sha != member.sha256 || pieces != member.pieces) {
            why = "the member " + member.path + " is damaged (its SHA-256 differs)";
            whole = false;
            break;
        }
    }
    if (whole) {
        std::string directory(static_cast<std::size_t>(index.directorySize), '\0');
        if (!ReadAt(fd, index.directoryOffset, directory.data(), directory.size())) {
            why = ErrnoWhy("cannot read " + hostPath);
            whole = false;
        } else {
            // Reached only when all members passed; the payload digest then covers members and
            // directory, as WriteBundle made it.
            payload.Update(directory.data(), directory.size());
            if (payload.Digest() != index.payload) {
                why = "the bundle's directory is damaged (the payload's SHA-256 differs)";
                whole = false;
            }
        }
    }
    ::close(fd);
    return whole;
}

// Extracts members in order into folder, creating parent folders as needed; it stops at the first
// failure and leaves members already extracted in place.
bool ExtractBundle(const std::string& hostPath, const BundleIndex& index, const std::string& folder,
                   std::string& why) {
    int fd = OpenForReading(hostPath);
    if (fd < 0) {
        why = ErrnoWhy("cannot open " + hostPath);
        return false;
    }
    std::vector<char> buffer(kBundlePiece);
    bool done = true;
    for (const BundleMember& member : index.members) {
        fs::path target = fs::path(folder) / member.path;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        // O_EXCL refuses a file that already exists and O_NOFOLLOW a link as the last name, so
        // extraction never writes over or through either; an error of create_directories is left
        // for this open to report.
        int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         static_cast<mode_t>(member.mode));
        if (out < 0) {
            why = ErrnoWhy("cannot write " + target.string());
            done = false;
            break;
        }
        MemberDigest digest;
        for (std::uint64_t copied = 0; done && copied < member.size;) {
            std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), member.size - copied));
            // When done turns false, the copy of this member ends after this buffer.
            done = ReadAt(fd, member.offset + copied, buffer.data(), take) &&
                   WriteAll(out, std::string_view(buffer.data(), take));
            if (!done)
                why = ErrnoWhy("cannot copy " + member.path);
            digest.Update(buffer.data(), take);
            copied += take;
        }
        ::close(out);
        Sha256Digest sha;
        std::vector<Sha256Digest> pieces;
        digest.Finish(sha, pieces);
        // Only the whole digest is compared here; the piece digests come from the same bytes.
        if (done && sha != member.sha256) {
            why = "the member " + member.path + " is damaged (its SHA-256 differs)";
            done = false;
        }
        // A partial or damaged file is removed; a file that existed before the open is never
        // reached here, as that failure breaks out above.
        if (!done) {
            ::unlink(target.c_str());
            break;
        }
    }
    ::close(fd);
    return done;
}

}  // namespace aqx

namespace aqx {

// A bundle that members were found in, with the pieces checked so far.
struct OpenedBundle {
    // Set once when the bundle is opened and not changed after, so pointers to its members stay
    // valid as keys of checked.
    BundleIndex index;
    // Guards checked only; index is read without it.
    std::mutex mutex;
    // One flag per piece of each member, sized on first use; a piece is flagged once its digest
    // has matched.
    std::map<const BundleMember*, std::vector<bool>> checked;
};

namespace {

// Read once per file as it stands: a file written anew at the same path is read again.
std::shared_ptr<OpenedBundle> OpenBundle(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return nullptr;
    using Key = std::tuple<std::string, dev_t, ino_t, off_t, std::int64_t>;
    // The key changes when the file is replaced or gets another size or modification time, so a
    // new bundle at the same path is read afresh; the old entry stays in the map.
    Key key{path, info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    // The lock is held while a bundle's index is read, so concurrent first opens wait for one
    // another.
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<OpenedBundle>> opened;
    std::lock_guard lock(mutex);
    if (auto found = opened.find(key); found != opened.end())
        return found->second;
    std::string why;
    std::shared_ptr<OpenedBundle> bundle;
    if (auto index = ReadBundleIndex(path, why)) {
        bundle = std::make_shared<OpenedBundle>();
        bundle->index = std::move(*index);
    }
    // A file that is not a bundle, or is damaged, is cached as null too, and is not read again
    // while its key stays the same.
    opened[key] = bundle;
    return bundle;
}

// An exact match wins; otherwise the first member in path order that matches when case is ignored.
const BundleMember* FindNoCase(const BundleIndex& index, std::string_view path) {
    if (const BundleMember* exact = index.Find(path))
        return exact;
    for (const BundleMember& member : index.members) {
        if (EqualsNoCase(member.path, path))
            return &member;
    }
    return nullptr;
}

}  // namespace

// Returns a member only when the deepest existing prefix of hostPath is a regular file that parses
// as a bundle holding the rest of the path. For /a/b.bin/x/y.txt, where only /a/b.bin exists,
// /a/b.bin/x fails stat and /a/b.bin is taken, with member x/y.txt.
std::optional<BundleMemberView> FindBundleMember(const std::string& hostPath) {
    // The deepest part of the path that is there is a file: the bundle, if any.
    for (std::size_t slash = hostPath.rfind('/'); slash != std::string::npos && slash > 0;
         slash = hostPath.rfind('/', slash - 1)) {
        std::string prefix = hostPath.substr(0, slash);
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0)
            continue;
        // An existing folder ends the search: a path through a real folder is never looked up in a
        // bundle.
        if (!S_ISREG(info.st_mode))
            return std::nullopt;
        auto bundle = OpenBundle(prefix);
        const BundleMember* member =
            bundle ? FindNoCase(bundle->index, std::string_view(hostPath).substr(slash + 1))
                   : nullptr;
        if (!member)
            return std::nullopt;
        // The view holds the shared bundle, keeping its index and checked flags alive as long as
        // the view.
        return BundleMemberView{prefix, member, bundle};
    }
    return std::nullopt;
}

// Starts with the whole path, so a hostPath that exists, as a file or a folder, gives no listing.
// For /a/b.bin/ the whole path fails stat, /a/b.bin is the bundle and the folder is empty, so
// every member's full path is listed.
std::optional<std::vector<std::string>> ListBundleFolder(const std::string& hostPath) {
    for (std::size_t slash = hostPath.size(); slash != std::string::npos && slash > 0;
         slash = hostPath.rfind('/', slash - 1)) {
        std::string prefix = hostPath.substr(0, slash);
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0)
            continue;
        if (!S_ISREG(info.st_mode) || slash == hostPath.size())
            return std::nullopt;
        auto bundle = OpenBundle(prefix);
        if (!bundle)
            return std::nullopt;
        // Trailing slashes are dropped so docs/ and docs list alike.
        std::string folder = hostPath.substr(slash + 1);
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        std::vector<std::string> found;
        // Lists every member below folder at any depth by its path after folder: with folder docs,
        // the member Docs/a/b.txt gives a/b.txt, the prefix compared without regard to case.
        for (const BundleMember& member : bundle->index.members) {
            bool below =
                member.path.size() > folder.size() + 1 && member.path[folder.size()] == '/' &&
                EqualsNoCase(std::string_view(member.path).substr(0, folder.size()), folder);
            if (folder.empty())
                found.push_back(member.path);
            else if (below)
                found.push_back(member.path.substr(folder.size() + 1));
        }
        return found;
    }
    return std::nullopt;
}

namespace {

// Verifies the digest of every piece that the range from offset to offset + count touches, each at
// most once per opened bundle. With pieces of P bytes, offset P - 1 and count 2 span pieces 0 and
// 1. why is set on a failed read or a mismatch.
bool CheckMemberPieces(const BundleMemberView& view, int fd, std::uint64_t offset,
                       std::uint64_t count, std::string& why) {
    const BundleMember& member = *view.member;
    if (count == 0 || offset >= member.size)
        return true;
    std::uint64_t first = offset / kBundlePiece;
    std::uint64_t last = (std::min(offset + count, member.size) - 1) / kBundlePiece;
    std::vector<char> buffer;
    for (std::uint64_t piece = first; piece <= last; ++piece) {
        {
            // The lock is held only to test and to set a flag, not while reading and hashing, so
            // two threads may hash the same piece; both then set the same flag.
            std::lock_guard lock(view.bundle->mutex);
            auto& checked = view.bundle->checked[&member];
            checked.resize(member.pieces.size());
            if (checked[piece])
                continue;
        }
        std::uint64_t start = piece * kBundlePiece;
        // The last piece of a member may be shorter than kBundlePiece.
        std::size_t size = static_cast<std::size_t>(std::min(kBundlePiece, member.size - start));
        buffer.resize(size);
        if (!ReadAt(fd, member.offset + start, buffer.data(), size)) {
            why = ErrnoWhy("cannot read " + view.bundlePath);
            return false;
        }
        Sha256 digest;
        digest.Update(buffer.data(), size);
        // A piece that fails is not flagged, so each later read over it fails again.
        if (digest.Digest() != member.pieces[piece]) {
            why = "the member " + member.path + " of " + view.bundlePath +
                  " is damaged (its bytes from " + std::to_string(start) + " on)";
            return false;
        }
        std::lock_guard lock(view.bundle->mutex);
        view.bundle->checked[&member][piece] = true;
    }
    return true;
}

}  // namespace

// fd must be open on the bundle file. Returns 0 at or past the member's end, -1 with why set on a
// failed check or read, and otherwise the number of bytes read, clipped to the member's end.
std::int64_t ReadBundleMember(const BundleMemberView& view, int fd, std::uint64_t offset,
                              void* buffer, std::size_t count, std::string& why) {
    const BundleMember& member = *view.member;
    if (offset >= member.size)
        return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, member.size - offset));
    if (!CheckMemberPieces(view, fd, offset, count, why))
        return -1;
    // The bytes handed back are read from the file again after their pieces were checked.
    if (!ReadAt(fd, member.offset + offset, static_cast<char*>(buffer), count)) {
        why = ErrnoWhy("cannot read " + view.bundlePath);
        return -1;
    }
    return static_cast<std::int64_t>(count);
}

// Opened once per process from ProgramFile(); the static shared pointer keeps the returned index
// alive, and null comes back when there is no program path or the program holds no bundle.
const BundleIndex* ProgramBundle() {
    static const std::shared_ptr<OpenedBundle> bundle =
        ProgramFile().empty() ? nullptr : OpenBundle(ProgramFile());
    return bundle ? &bundle->index : nullptr;
}

}  // namespace aqx
