// How readConstants splits consts.ini into keys and values, and which numbers it takes.

#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "config/constants.h"
#include "tests/config/constants_state.h"

namespace pelvanto {
namespace {

using namespace std::string_literals;

struct ReadCase {
    const char* name;
    std::string text;
    Changes changes;  // against the defaults; every other constant must keep its default
};

Constants readText(const std::string& text) {
    std::istringstream in(text);
    Constants read;
    readConstants(in, read);
    return read;
}

void expectReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        expectState(readText(row.text), row.changes);
    }
}

TEST(ConstantsReader, SplitsTokensIntoKeysAndValues) {
    const std::string bom = "\xEF\xBB\xBF";
    expectReads({
        // Nothing to read.
        {"empty file", "", {}},
        {"whitespace of every kind", " \t\n\v\f\r \r\n", {}},
        // Keys named change, the rest keep their defaults.
        {"some keys only", "_W 640 _cnt_balls 7", {{"_W", "640"}, {"_cnt_balls", "7"}}},
        // Line structure carries no meaning.
        {"key and value on separate CRLF lines", "_W\r\n640\r\n_H\r\n\r\n480\r\n",
         {{"_W", "640"}, {"_H", "480"}}},
        {"tab, vertical tab and form feed separate", "_W\t1\v_H\f2 _RB 3",
         {{"_W", "1"}, {"_H", "2"}, {"_RB", "3"}}},
        // Keys match whole tokens, byte for byte.
        {"another letter case is not a key", "_w 5 _H 7", {{"_H", "7"}}},
        {"an appended equals sign is not a key", "_W= 5 _H 7", {{"_H", "7"}}},
        {"a value joined to its key is not a key", "_W800 _H 7", {{"_H", "7"}}},
        {"a key with a digit appended is not a key", "_kV3 0.5 _H 7", {{"_H", "7"}}},
        {"keys that begin with another key", "_kV2 0.5 _kVx 3 _kVx2 4",
         {{"_kV2", "0.5"}, {"_kVx", "3"}, {"_kVx2", "4"}}},
        {"a NUL byte inside a key", "_W\0 5 _H 7"s, {{"_H", "7"}}},
        {"a byte-order mark joins the first key", bom + "_W 700 _H 5", {{"_H", "5"}}},
        {"a long token beginning with a key", "_W" + std::string(5000, 'x') + " _H 7",
         {{"_H", "7"}}},
        {"nodeMass has no key", "nodeMass 9 _H 7", {{"_H", "7"}}},
        // Non-keys are skipped one token at a time.
        {"unknown key and its value", "_X 5 _W 700", {{"_W", "700"}}},
        {"unknown key whose value is a key", "_X _W 700", {{"_W", "700"}}},
        {"bytes above 127 and a NUL after a value", "\xff\x80 _W 5\0 \xc3\xa9 _H 7"s,
         {{"_W", "5"}, {"_H", "7"}}},
        // Repeats and the end of the file.
        {"a repeated key: the last wins", "_W 1 _W 2", {{"_W", "2"}}},
        {"the last pair without a line end", "_dt 0.02", {{"_dt", "0.02"}}},
        {"a key at the end of the file", "_H 5 _W", {{"_H", "5"}}},
        {"a key followed only by whitespace", "_H 5 _W \r\n\r\n", {{"_H", "5"}}},
        // A value that does not read stops everything after it.
        {"an equals sign as a token of its own", "_H 5 _W = 800 _RB 3", {{"_H", "5"}}},
        {"the value meets the next key", "_W _H 500", {}},
        {"a failed value keeps the key's earlier value", "_W 1 _W x _H 7", {{"_W", "1"}}},
    });
}

TEST(ConstantsReader, ReadsTheLongestIntPrefix) {
    expectReads({
        {"digits", "_cnt_balls 42", {{"_cnt_balls", "42"}}},
        {"plus sign and leading zeros", "_cnt_balls +007", {{"_cnt_balls", "7"}}},
        {"minus zero", "_cnt_balls -0", {{"_cnt_balls", "0"}}},
        {"largest int", "_cnt_balls 2147483647", {{"_cnt_balls", "2147483647"}}},
        {"smallest int", "_cnt_balls -2147483648", {{"_cnt_balls", "-2147483648"}}},
        {"thousands of leading zeros", "_cnt_balls " + std::string(5000, '0') + "1",
         {{"_cnt_balls", "1"}}},
        // The rest of the token is read as the next token.
        {"a point ends the int", "_cnt_balls 3.7 _H 7", {{"_cnt_balls", "3"}, {"_H", "7"}}},
        {"an exponent ends the int", "_cnt_balls 1e3 _H 7", {{"_cnt_balls", "1"}, {"_H", "7"}}},
        {"hexadecimal is 0 and a token", "_cnt_balls 0x10 _H 7",
         {{"_cnt_balls", "0"}, {"_H", "7"}}},
        {"the rest is a key", "_cnt_balls 3_H 7", {{"_cnt_balls", "3"}, {"_H", "7"}}},
        // Failures stop the read; _RB before them stays set.
        {"one above the largest", "_RB 3 _cnt_balls 2147483648 _H 7", {{"_RB", "3"}}},
        {"one below the smallest", "_RB 3 _cnt_balls -2147483649 _H 7", {{"_RB", "3"}}},
        {"eleven digits", "_RB 3 _cnt_balls 99999999999 _H 7", {{"_RB", "3"}}},
        {"thousands of digits", "_RB 3 _cnt_balls 1" + std::string(5000, '0') + " _H 7",
         {{"_RB", "3"}}},
        {"a sign without digits", "_RB 3 _cnt_balls - 5 _H 7", {{"_RB", "3"}}},
        {"two signs", "_RB 3 _cnt_balls +-5 _H 7", {{"_RB", "3"}}},
        {"a word", "_RB 3 _cnt_balls many _H 7", {{"_RB", "3"}}},
    });
}

TEST(ConstantsReader, ReadsTheLongestRealPrefix) {
    // 1 + 2^-53, exactly halfway between 1 and the next double.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    expectReads({
        {"an int", "_W 1024", {{"_W", "1024"}}},
        {"point first", "_W .5", {{"_W", "0.5"}}},
        {"point last", "_W 5.", {{"_W", "5"}}},
        {"signed fraction", "_W -.25", {{"_W", "-0.25"}}},
        {"signed exponent", "_W +1.5e+2", {{"_W", "150"}}},
        {"capital E", "_W 2E-3", {{"_W", "0.002"}}},
        {"twenty exponent digits", "_W 1e00000000000000000002", {{"_W", "100"}}},
        // The number ends where it cannot go on; the rest is the next token.
        {"e alone is the next token", "_W 1e _H 7", {{"_W", "1"}, {"_H", "7"}}},
        {"e without digits joins the next token", "_W 1e_H 7", {{"_W", "1"}}},
        {"e and sign without digits join the next token", "_W 1e+_H 7", {{"_W", "1"}}},
        {"the rest after an exponent is a key", "_W 1e-3_H 7", {{"_W", "0.001"}, {"_H", "7"}}},
        {"a second point", "_W 1.2.5 _H 7", {{"_W", "1.2"}, {"_H", "7"}}},
        {"a comma", "_W 1,5 _H 7", {{"_W", "1"}, {"_H", "7"}}},
        {"hexadecimal is 0 and a token", "_W 0x10 _H 7", {{"_W", "0"}, {"_H", "7"}}},
        // The edges of the double range: below it is zero, above it fails.
        {"largest double", "_W 1.7976931348623157e308", {{"_W", "1.7976931348623157e+308"}}},
        {"smallest denormal", "_W 4.9e-324", {{"_W", "5e-324"}}},
        {"underflow to zero", "_W 1e-400", {{"_W", "0"}}},
        {"negative underflow to minus zero", "_W -1e-400", {{"_W", "-0"}}},
        {"huge negative exponent", "_W 1e-99999999999999999999", {{"_W", "0"}}},
        {"zero with a huge exponent", "_W 0e99999999999999999999", {{"_W", "0"}}},
        {"just above the largest double", "_RB 3 _W 1.8e308 _H 7", {{"_RB", "3"}}},
        {"exponent beyond the range", "_RB 3 _W 1e999 _H 7", {{"_RB", "3"}}},
        {"negative beyond the range", "_RB 3 _W -1e999 _H 7", {{"_RB", "3"}}},
        {"huge positive exponent", "_RB 3 _W 1e99999999999999999999 _H 7", {{"_RB", "3"}}},
        {"401 integer digits", "_RB 3 _W 1" + std::string(400, '0') + " _H 7", {{"_RB", "3"}}},
        // Long mantissas count every digit and round once, correctly.
        {"more integer digits than are kept, scaled down",
         "_W 1" + std::string(1000, '0') + "e-1000", {{"_W", "1"}}},
        {"400 fraction zeros scaled up", "_W 0." + std::string(400, '0') + "1e400",
         {{"_W", "0.1"}}},
        {"halfway rounds to even", "_W " + halfway + std::string(1000, '0'), {{"_W", "1"}}},
        {"a digit far past halfway rounds up", "_W " + halfway + std::string(1000, '0') + "1",
         {{"_W", "1.0000000000000002"}}},
        // No number at all.
        {"inf", "_RB 3 _W inf _H 7", {{"_RB", "3"}}},
        {"minus infinity", "_RB 3 _W -infinity _H 7", {{"_RB", "3"}}},
        {"nan", "_RB 3 _W nan _H 7", {{"_RB", "3"}}},
        {"a point alone", "_RB 3 _W . _H 7", {{"_RB", "3"}}},
        {"a sign and a point", "_RB 3 _W -. _H 7", {{"_RB", "3"}}},
        {"an exponent alone", "_RB 3 _W e5 _H 7", {{"_RB", "3"}}},
        {"a point and an exponent", "_RB 3 _W .e5 _H 7", {{"_RB", "3"}}},
    });
}

// A real on a command line or in a replay file, read by the file's own grammar: every double
// the writers make reads back to its bits, subnormals included; what overflows is refused.
TEST(ConstantsReader, AWholeTextReadsAsOneRealOrNone) {
    struct Row {
        const char* text;
        bool read;
        double value;
    };
    const Row rows[] = {
        {"1e-310", true, 1e-310},
        {"-2.2250738585072009e-308", true, -2.2250738585072009e-308},
        {"4.9406564584124654e-324", true, 4.9406564584124654e-324},
        // Below the smallest subnormal: the nearest double, zero with its sign.
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"-0", true, -0.0},
        {"1e999", false, 0},
        {"1.8e308", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
        {"1e", false, 0},
        {"5 ", false, 0},
        {" 5", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        double value = 12345;
        EXPECT_EQ(readRealText(row.text, value), row.read);
        const double expected = row.read ? row.value : 12345;
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value;
    }
}

}  // namespace
}  // namespace pelvanto
