// One line of a setup script, classified as the loader reads it.
//
// The format: lines shorter than 3 characters are ignored; blanks (spaces and tabs) at
// both ends are trimmed; ";" starts a comment; "[" opens a section named up to the first
// "]"; any other line inside a section is "key=value", split at the first "=", with blanks
// around the "=" kept as part of key and value. Section names and keys are held in fields
// of kMaxScriptName characters; a line whose name would not fit is skipped whole.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxScriptName = 251;

struct ScriptLine {
    enum class Kind {
        ignored,         // too short, or empty after trimming
        comment,         // starts with ";"
        section,         // opens the section `name` (possibly empty)
        assignment,      // `name`=`value` in the current section
        noEquals,        // text without "=" inside a section: ignored
        outsideSection,  // text while no section (or an empty-named one) is open: ignored
        tooLong,         // a section name, key or unassigned line over kMaxScriptName: skipped
    };
    Kind kind = Kind::ignored;
    std::string name;
    std::string value;
};

// Classifies line (changed in place: trimmed, cut at a NUL byte). inSection tells whether
// a section with a non-empty name is open.
ScriptLine ParseScriptLine(std::string& line, bool inSection);
