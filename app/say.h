// What setup tells on the terminal. The texts carry names from the distribution and the
// user, which may hold any byte: each line goes out as "setup: " and the line made
// printable, so no name can forge a line or drive the terminal.
#pragma once

#include <cstdio>
#include <string_view>

void Say(std::FILE* out, std::string_view text);
