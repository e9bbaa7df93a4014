#pragma once
// The line-by-line reading of the text files the programs read back (replays and saved
// states): lines of bounded length, so that any file, binary garbage included, is read in
// bounded memory, split into fields, and a field shown safely in a message.

#include <cstddef>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <vector>

namespace pelvanto {

class LineReader {
public:
    // Far longer than any line the writers make (a saved body's line is about 300 bytes).
    static constexpr std::size_t longestLine = 1000;

    explicit LineReader(std::istream& in);

    // The next line without its line end (and a CR before it); false at the end of the input.
    // A line longer than longestLine is cut there with `tooLong` set, and nothing after it is
    // read, so that a file without line ends is not read to its end.
    bool next(std::string& line);

    std::size_t number = 0;  // of the line last read, from 1
    bool tooLong = false;

private:
    std::streambuf* buffer;
};

// The fields of a line, split at spaces and tabs.
std::vector<std::string> splitFields(const std::string& line);

// Decimal digits only, at least one.
bool allDigits(const std::string& s);

// A field as a message shows it, in quotes: cut after 40 bytes, control bytes as \xNN.
std::string quoted(const std::string& s);

}  // namespace pelvanto
