// Bounded lines and their fields, for the readers of replay and state files.

#include "replay/line_reader.h"

#include <istream>

namespace pelvanto {

LineReader::LineReader(std::istream& in) : buffer(in.rdbuf()) {}

bool LineReader::next(std::string& line) {
    line.clear();
    if (!buffer || tooLong) return false;
    using Traits = std::streambuf::traits_type;
    bool any = false;
    // A stream that throws reads as if it ended there.
    try {
        for (int c = buffer->sbumpc(); c != Traits::eof(); c = buffer->sbumpc()) {
            any = true;
            if (c == '\n') break;
            // Never read on to the end of a line that is too long: it may have none (/dev/zero).
            if (line.size() == longestLine) {
                tooLong = true;
                break;
            }
            line.push_back(static_cast<char>(c));
        }
    } catch (...) {
        buffer = nullptr;
    }
    if (!any) return false;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 32 || c >= 127) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (s.size() > 40) out += "...";
    return out + "'";
}

}  // namespace pelvanto
