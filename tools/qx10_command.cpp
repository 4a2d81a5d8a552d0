// aqx qx10 pack IN OUT / aqx qx10 unpack IN OUT
//
// The target is written beside itself under a temporary name and renamed over OUT only
// when the conversion succeeded, so a failure leaves OUT as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "lzhuf/qx10_file.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "platform/core/whole_file.h"
#include "tools/commands.h"
#include "tools/same_file.h"
#include "tools/usage.h"

namespace {

constexpr int kExitFailed = 1;

int Fail(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "aqx qx10 %s: %s\n", command.c_str(), aqx::Printable(message).c_str());
    return kExitFailed;
}

// True when OUT is something other than a regular file that exists (a device, a pipe):
// that is written in place, never replaced.
bool IsSpecialFile(const std::string& host) {
    struct stat info;
    return ::stat(host.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

int Convert(const std::string& command, const std::string& in, const std::string& out) {
    // Written under a temporary name and renamed, OUT would still take IN's place.
    if (IsSameFile(in, out))
        return Fail(command, SameFileRefusal(in, out));
    bool pack = command == "pack";
    auto convert = pack ? aqx::PackQx10File : aqx::UnpackQx10File;
    std::optional<std::string> host = aqx::ToHostPath(out);
    if (!host)
        return Fail(command,
                    "cannot write '" + out + "': the path cannot be mapped to this machine");
    if (IsSpecialFile(*host)) {
        aqx::Qx10Result result = convert(in.c_str(), out.c_str());
        return result ? 0 : Fail(command, result.message);
    }
    aqx::WholeFile whole;
    if (!whole.Begin(*host, 0666))
        return Fail(command, "cannot write '" + out + "': " + std::strerror(errno));
    if (auto mode = aqx::RegularFileMode(*host))
        ::fchmod(whole.Descriptor(), *mode);
    aqx::Qx10Result result =
        convert(in.c_str(), aqx::ToWindowsPath(whole.TemporaryHostPath()).c_str());
    if (!result) {
        // Name the user's target, not the temporary file.
        bool writing = result.fault == aqx::Qx10Fault::writeFailed ||
                       result.fault == aqx::Qx10Fault::targetUnwritable;
        return Fail(command,
                    writing ? "cannot write '" + out + "': " + result.reason : result.message);
    }
    if (!whole.Commit())
        return Fail(command, "cannot write '" + out + "': " + std::strerror(errno));
    return 0;
}

}  // namespace

int RunQx10Command(const Arguments& args) {
    if (args.empty())
        return UsageError("qx10");
    if (args[0] != "pack" && args[0] != "unpack") {
        std::fprintf(stderr, "aqx qx10: unknown command '%s'\n", aqx::Printable(args[0]).c_str());
        return UsageError("qx10");
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].size() > 1 && args[i][0] == '-') {
            std::fprintf(stderr, "aqx qx10 %s: unknown option '%s'\n", args[0].c_str(),
                         aqx::Printable(args[i]).c_str());
            return UsageError("qx10");
        }
    }
    if (args.size() != 3)
        return UsageError("qx10");
    return Convert(args[0], args[1], args[2]);
}
