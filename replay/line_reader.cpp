// Bounded lines and their fields, for the readers of replay and state files.

#include "replay/line_reader.h"

#include <istream>

namespace pelvanto {

LineReader::LineReader(std::istream& in) : buffer(in.rdbuf()) {}

bool LineReader::next(std::string& line) {
    line.clear();
    tooLong = false;
    if (!buffer) return false;
    using Traits = std::streambuf::traits_type;
    int c = Traits::eof();
    bool any = false;
    // A stream that throws reads as if it ended there.
    try {
        while ((c = buffer->sbumpc()) != Traits::eof()) {
            any = true;
            if (c == '\n') break;
            if (line.size() < longestLine) line.push_back(static_cast<char>(c));
            else tooLong = true;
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
