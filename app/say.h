// What setup tells on the terminal. The texts carry names from the distribution and the
// user, which may hold any byte: each line goes out as "setup: " and the line made
// printable, so no name can forge a line or drive the terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

void Say(std::FILE* out, std::string_view text);

// A message for the user: said on stderr (stdout for news that is good, MB_ICONINFORMATION),
// and shown in a message box with icon when withBox.
void Tell(const std::string& text, unsigned icon, bool withBox);
