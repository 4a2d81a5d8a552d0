#include "engine/record_line.h"

namespace aqx {

std::string FormatRecord(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            line += '\t';
        first = false;
        for (char ch : field) {
            switch (ch) {
                case '\\':
                    line += "\\\\";
                    break;
                case '\t':
                    line += "\\t";
                    break;
                case '\n':
                    line += "\\n";
                    break;
                case '\r':
                    line += "\\r";
                    break;
                default:
                    line += ch;
                    break;
            }
        }
    }
    line += '\n';
    return line;
}

std::optional<std::vector<std::string>> ParseRecord(std::string_view line) {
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
