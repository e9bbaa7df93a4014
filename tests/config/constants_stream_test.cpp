// readConstants on streams that no string holds: huge tokens and numbers, a stream locale
// that writes decimal commas, and a stream that fails part-way.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/constants.h"
#include "tests/config/constants_state.h"

namespace pelvanto {
namespace {

// Pieces of text, each repeated a number of times, made a chunk at a time: a stand-in for a
// file far larger than anything the reader may keep.
class RepeatedPieces : public std::streambuf {
public:
    using Piece = std::pair<std::string, std::uint64_t>;

    explicit RepeatedPieces(std::vector<Piece> pieces) : pieces(std::move(pieces)) {}

protected:
    int_type underflow() override {
        std::size_t filled = 0;
        while (filled < sizeof(chunk) && piece < pieces.size()) {
            const auto& [text, times] = pieces[piece];
            // A one-byte piece is filled in runs, so billions of it stream quickly.
            if (text.size() == 1) {
                std::uint64_t run = std::min<std::uint64_t>(sizeof(chunk) - filled, times - repeat);
                std::memset(chunk + filled, text[0], run);
                filled += run;
                repeat += run;
                if (repeat == times) {
                    repeat = 0;
                    ++piece;
                }
                continue;
            }
            chunk[filled++] = text[offset++];
            if (offset == text.size()) {
                offset = 0;
                if (++repeat == times) {
                    repeat = 0;
                    ++piece;
                }
            }
        }
        if (filled == 0) {
            return traits_type::eof();
        }
        setg(chunk, chunk, chunk + filled);
        return traits_type::to_int_type(chunk[0]);
    }

private:
    std::vector<Piece> pieces;
    std::size_t piece = 0;
    std::size_t offset = 0;
    std::uint64_t repeat = 0;
    char chunk[1 << 16];
};

std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST(ConstantsStream, ReadsHugeTokensAndNumbers) {
    // Far beyond any buffer the reader may keep.
    constexpr std::uint64_t many = std::uint64_t{1} << 24;
    const std::string manyText = std::to_string(many);
    struct Case {
        const char* name;
        std::vector<RepeatedPieces::Piece> pieces;
        Changes changes;
    };
    const Case cases[] = {
        {"a huge token beginning with a key", {{"_W", 1}, {"x", many}, {" _H 7", 1}},
         {{"_H", "7"}}},
        {"an int after huge leading zeros", {{"_cnt_balls ", 1}, {"0", many}, {"5 _H 7", 1}},
         {{"_cnt_balls", "5"}, {"_H", "7"}}},
        {"huge integer digits overflow", {{"_H 7 _W 1", 1}, {"0", many}, {" _RB 3", 1}},
         {{"_H", "7"}}},
        {"huge integer digits scaled back", {{"_W 1", 1}, {"0", many}, {"e-" + manyText, 1}},
         {{"_W", "1"}}},
        {"huge fraction zeros underflow", {{"_W 0.", 1}, {"0", many}, {"1 _H 7", 1}},
         {{"_W", "0"}, {"_H", "7"}}},
        {"huge fraction zeros scaled back", {{"_W 0.", 1}, {"0", many}, {"25e" + manyText, 1}},
         {{"_W", "0.25"}}},
        {"binary bytes of every value", {{allBytes(), 1 << 16}, {" _H 7", 1}}, {{"_H", "7"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RepeatedPieces bytes(row.pieces);
        std::istream in(&bytes);
        Constants read;
        readConstants(in, read);
        expectState(read, row.changes);
    }
}

// Writes 1.000,5 for one thousand and a half.
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ConstantsStream, IgnoresTheStreamLocale) {
    std::istringstream in("_W 1.5 _H 2,5 _RB 1.000");
    in.imbue(std::locale(std::locale::classic(), new DecimalComma));
    Constants read;
    readConstants(in, read);
    expectState(read, {{"_W", "1.5"}, {"_H", "2"}, {"_RB", "1"}});
}

// Serves its text, then throws as a failing disk read does.
class FailingAfterText : public std::streambuf {
public:
    explicit FailingAfterText(std::string text) : text(std::move(text)) {
        setg(this->text.data(), this->text.data(), this->text.data() + this->text.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("read error"); }

private:
    std::string text;
};

TEST(ConstantsStream, AReadErrorEndsTheInputThere) {
    FailingAfterText bytes("_H 5 _W 6");
    std::istream in(&bytes);
    Constants read;
    readConstants(in, read);
    expectState(read, {{"_H", "5"}, {"_W", "6"}});
    EXPECT_TRUE(in.bad());
}

}  // namespace
}  // namespace pelvanto
