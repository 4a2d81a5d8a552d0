/*
 * Classifies one raw line in place by the loader's rules: short or blank lines, comments, section
 * headers, key=value pairs and stray text. Names over kMaxScriptName are refused before they are
 * copied into the fixed field.
 */
#include "script/script_line.h"

#include <cstring>

#include "platform/core/strings.h"

ScriptLine ParseScriptLine(std::string& line, bool inSection) {
    ScriptLine result;
    // The line is a C string to the parser: a NUL byte ends it.
    line.resize(std::strlen(line.c_str()));
    // The length test comes before trimming, so a three-character line passes even if trimming
    // leaves one character.
    if (line.size() < 3)
        return result;
    TrimBlanks(line.data());
    // TrimBlanks writes a new terminator without changing the string's size, so the size is taken
    // again.
    line.resize(std::strlen(line.c_str()));
    if (line.empty())
        return result;

    char field[kMaxScriptName + 1];
    if (line[0] == ';') {
        result.kind = ScriptLine::Kind::comment;
        return result;
    }
    if (line[0] == '[') {
        std::size_t close = line.find(']');
        // Measured before ExtractToken, which would cut an overlong name to fit: for "[General]",
        // close is 8 and the name is 7 characters. Without ']', the name runs to the end of the
        // line.
        std::size_t nameLength = (close == std::string::npos ? line.size() : close) - 1;
        if (nameLength > kMaxScriptName) {
            result.kind = ScriptLine::Kind::tooLong;
            return result;
        }
        ExtractToken(field, sizeof field, line.data(), '[');
        ExtractToken(field, sizeof field, line.data(), ']');
        result.kind = ScriptLine::Kind::section;
        result.name = field;
        return result;
    }
    std::size_t equals = line.find('=');
    if (!inSection) {
        result.kind = ScriptLine::Kind::outsideSection;
        if (equals != std::string::npos)
            result.name = line.substr(0, equals);
        return result;
    }
    std::size_t nameLength = equals == std::string::npos ? line.size() : equals;
    if (nameLength > kMaxScriptName) {
        result.kind = ScriptLine::Kind::tooLong;
        return result;
    }
    if (!ExtractToken(field, sizeof field, line.data(), '=')) {
        result.kind = ScriptLine::Kind::noEquals;
        return result;
    }
    result.kind = ScriptLine::Kind::assignment;
    result.name = field;
    // ExtractToken removed the key and '=' from the buffer, so the value is read up to the
    // terminator that ExtractToken wrote.
    result.value = line.c_str();
    return result;
}
