// Finding and starting host programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aqx {

// The absolute path of a program: a name holding a slash must itself name an executable
// file; a bare name is searched in the folders of $PATH ("/usr/local/bin:/usr/bin:/bin"
// when unset). nullopt when there is none.
std::optional<std::string> FindProgram(std::string_view name);

// Starts the program at the absolute path arguments[0] with those arguments, in the current
// folder and with this process's environment, without a shell and without waiting for it.
// The child is reaped when it ends, so none is left behind as a zombie. Returns 0, or the
// errno value that says why it could not start.
int StartProgram(const std::vector<std::string>& arguments);

}  // namespace aqx
