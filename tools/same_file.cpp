#include "tools/same_file.h"

#include <sys/stat.h>

#include "platform/core/path.h"

std::optional<std::string> HostPathOf(const std::string& path) {
    auto full = aqx::FullWindowsPath(path);
    if (!full)
        return std::nullopt;
    return aqx::ToHostPath(*full);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    auto hostA = HostPathOf(a);
    auto hostB = HostPathOf(b);
    struct stat infoA, infoB;
    return hostA && hostB && ::stat(hostA->c_str(), &infoA) == 0 &&
           ::stat(hostB->c_str(), &infoB) == 0 && S_ISREG(infoA.st_mode) &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

std::string SameFileRefusal(const std::string& input, const std::string& output) {
    if (input == output)
        return "will not write over the input '" + input + "'";
    return "will not write over the input: '" + output + "' is the same file as '" + input + "'";
}
