// aqx bundle: one file of a distribution folder, and the folder back from it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/bundle.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "tools/commands.h"
#include "tools/usage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

int Fail(const std::string& why) {
    std::fprintf(stderr, "aqx bundle: %s\n", aqx::Printable(why).c_str());
    return kExitFailed;
}

// The statically linked setup that goes before the files: beside aqx (a build folder), or
// where the package puts it.
std::string DefaultSetup() {
    fs::path folder = fs::path(aqx::ProgramFile()).parent_path();
    for (const fs::path& candidate : {folder / "setup", folder / "../libexec/aqx/setup"}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return fs::weakly_canonical(candidate, error).string();
    }
    return {};
}

// Whether an ELF program asks for a program loader: then it needs the libraries of the
// system it runs on, and a bundle of it is not self-contained.
bool NeedsLoader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 0x7F ||
        header[1] != 'E' || header[4] != 2)  // 64-bit ELF only
        return false;
    auto number = [](const unsigned char* at, int size) {
        std::uint64_t value = 0;
        for (int k = size - 1; k >= 0; --k)
            value = value << 8 | at[k];
        return value;
    };
    std::uint64_t offset = number(header + 32, 8);
    std::uint64_t entrySize = number(header + 54, 2), count = number(header + 56, 2);
    for (std::uint64_t k = 0; k < count; ++k) {
        unsigned char type[4] = {};
        in.seekg(static_cast<std::streamoff>(offset + k * entrySize));
        if (!in.read(reinterpret_cast<char*>(type), sizeof type))
            return false;
        if (number(type, 4) == 3)  // PT_INTERP
            return true;
    }
    return false;
}

std::optional<aqx::BundleIndex> Open(const std::string& path) {
    std::string why;
    auto index = aqx::ReadBundleIndex(path, why);
    if (!index)
        Fail(why.empty() ? path + " is not a bundle" : path + ": " + why);
    return index;
}

}  // namespace

int RunBundleCommand(const Arguments& args) {
    if (args.size() == 3 && args[0] == "--extract") {
        auto index = Open(args[1]);
        std::string why;
        if (!index)
            return kExitFailed;
        if (!aqx::ExtractBundle(args[1], *index, args[2], why))
            return Fail(why);
        std::printf("%zu files written into %s\n", index->members.size(),
                    aqx::Printable(args[2]).c_str());
        return kExitOk;
    }
    if (args.size() == 2 && args[0] == "--check") {
        auto index = Open(args[1]);
        std::string why;
        if (!index)
            return kExitFailed;
        if (!aqx::CheckBundle(args[1], *index, why))
            return Fail(args[1] + ": " + why);
        std::printf("%s: %zu files, every one whole\n", aqx::Printable(args[1]).c_str(),
                    index->members.size());
        return kExitOk;
    }
    std::string setup;
    Arguments rest;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--setup" && k + 1 < args.size())
            setup = args[++k];
        else
            rest.push_back(args[k]);
    }
    if (rest.size() != 2 || rest[0].starts_with("-"))
        return UsageError("bundle");
    if (setup.empty())
        setup = DefaultSetup();
    if (setup.empty())
        return Fail("no setup beside aqx to put before the files; name one with --setup");
    if (NeedsLoader(setup))
        std::fprintf(stderr,
                     "aqx bundle: warning: %s is linked dynamically, so the bundle needs its "
                     "libraries where it runs; the setup of scripts/build static needs none\n",
                     aqx::Printable(setup).c_str());
    std::string why;
    // The folder's own setup gives way to the one before the files.
    if (!aqx::WriteBundle(setup, rest[0], rest[1], {"setup"}, why))
        return Fail(why);
    auto index = Open(rest[1]);
    if (!index)
        return kExitFailed;
    std::printf("%s: %s with %zu files\n", aqx::Printable(rest[1]).c_str(),
                aqx::Printable(setup).c_str(), index->members.size());
    return kExitOk;
}
