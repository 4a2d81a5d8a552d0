// Names and messages made safe to show on a terminal or to write as one line of a log.
//
// A name read from an archive, a script or a folder may hold any bytes: a newline would let it
// forge a line of its own in the log, an ESC would let it drive the terminal. Printable gives
// the text back with such bytes written as escapes, and valid UTF-8 text (accents, CJK) as it
// is, so that names in any language still read as they are.
#pragma once

#include <string>
#include <string_view>

namespace aqx {

// text with every byte of a C0 control, DEL, a C1 control (U+0080 to U+009F, two bytes in
// UTF-8) and of invalid UTF-8 written as an escape: "\n", "\r", "\t", else "\xNN" (two
// lower-case hex digits), one escape per byte. Backslashes stay as they are, so Windows
// paths ("C:\temp\new.txt") read as they are written: the result is for people to read,
// and a name that spells an escape out in plain text reads like one.
std::string Printable(std::string_view text);

}  // namespace aqx
