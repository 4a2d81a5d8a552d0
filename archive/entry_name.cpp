/*
 * Gives the first reason, checked in order, that an entry name may not be written under a target
 * folder, or empty when it may.
 */
#include "archive/entry_name.h"

namespace aqx {

std::string UnsafeNameReason(std::string_view name) {
    if (name.empty())
        return "the name is empty";
    if (name.find('\0') != std::string_view::npos)
        return "the name holds a NUL byte";
    if (name.front() == '\\' || name.front() == '/')
        return "the name is an absolute path";
    if (name.find(':') != std::string_view::npos)
        return "the name carries a drive";
    std::size_t start = 0;
    // Both "\" and "/" end a step, so "a/..\b" yields steps "a", "..", "b" and is refused; start
    // may reach size, so a trailing separator's empty last step is still checked.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return "the name climbs out of the folder with \"..\"";
        start = end + 1;
    }
    return {};
}

}  // namespace aqx
