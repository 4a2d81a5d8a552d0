/*
 * FormatRecord escapes four bytes and joins fields with TABs. ParseRecord undoes exactly those
 * escapes, so parsing a formatted line without its line feed gives back the same fields.
 */
#include "engine/record_line.h"

namespace aqx {

std::string FormatRecord(std::initializer_list<std::string_view> fields) {
    // One byte per field covers the TABs between fields and the closing line feed; eight more
    // leave room for a few escapes.
    std::size_t size = fields.size();
    for (std::string_view field : fields)
        size += field.size();
    std::string line;
    line.reserve(size + 8);
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            line += '\t';
        first = false;
        // Runs without a byte to escape go in whole: names rarely hold one.
        while (!field.empty()) {
            std::size_t plain = field.find_first_of("\\\t\n\r");
            line.append(field.substr(0, plain));
            if (plain == std::string_view::npos)
                break;
            switch (field[plain]) {
                case '\\':
                    line += "\\\\";
                    break;
                case '\t':
                    line += "\\t";
                    break;
                case '\n':
                    line += "\\n";
                    break;
                // Only a carriage return gets here, the last of the four bytes searched for.
                default:
                    line += "\\r";
                    break;
            }
            field.remove_prefix(plain + 1);
        }
    }
    // For {"a\tb", "c"} the line is a, backslash, t, b, TAB, c and then a line feed.
    line += '\n';
    return line;
}

std::optional<std::vector<std::string>> ParseRecord(std::string_view line) {
    // Starting with one field makes an empty line one empty field, and a trailing TAB an empty
    // last field. A raw CR or LF in the line is kept as a plain byte.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char ch = line[i];
        if (ch == '\t') {
            fields.emplace_back();
            continue;
        }
        if (ch != '\\') {
            fields.back() += ch;
            continue;
        }
        // A backslash at the end, or before any byte other than the four escape letters, makes the
        // whole line malformed.
        if (++i == line.size())
            return std::nullopt;
        switch (line[i]) {
            case '\\':
                fields.back() += '\\';
                break;
            case 't':
                fields.back() += '\t';
                break;
            case 'n':
                fields.back() += '\n';
                break;
            case 'r':
                fields.back() += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return fields;
}

}  // namespace aqx
