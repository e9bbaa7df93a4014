// The one text of a real: the fewest digits that read back to the same bits, laid out as %g.

#include "config/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace pelvanto {
namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The significant digits of a decimal text, without leading or trailing zeros.
std::string significantDigits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e') break;
        if (c >= '0' && c <= '9') digits += c;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return std::string();
    return digits.substr(first, digits.find_last_not_of('0') - first + 1);
}

void expectShortestRoundTrip(double v) {
    const std::string text = formatReal(v);
    SCOPED_TRACE(text);
    EXPECT_EQ(bitsOf(std::strtod(text.c_str(), nullptr)), bitsOf(v));
#if defined(__cpp_lib_to_chars)
    // The standard library's shortest form as the reference for the digits, where it has one.
    char reference[64];
    *std::to_chars(reference, reference + sizeof reference, v, std::chars_format::scientific).ptr = 0;
    EXPECT_EQ(significantDigits(text), significantDigits(reference));
#endif
}

TEST(NumberText, WritesTheShortestTextInTheLayoutOfG) {
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"a default that 17 digits wrote as 0.99999000000000005", 0.99999, "0.99999"},
        {"a tenth", 0.1, "0.1"},
        {"the sum that is not three tenths", 0.1 + 0.2, "0.30000000000000004"},
        {"a whole number", 800, "800"},
        {"zero", 0.0, "0"},
        {"minus zero keeps its sign", -0.0, "-0"},
        {"a negative fraction", -0.25, "-0.25"},
        {"fixed down to 1e-4", 0.0001, "0.0001"},
        {"exponent below -4", 0.00001, "1e-05"},
        {"fixed up to 15 integer digits", 123456789012345, "123456789012345"},
        {"exponent from 15 on", 1e15, "1e+15"},
        {"sixteen digits stay fixed", 1234567890123456, "1234567890123456"},
        {"seventeen digits", 12345678901234568, "12345678901234568"},
        {"large magnitude", 1e300, "1e+300"},
        {"largest double", DBL_MAX, "1.7976931348623157e+308"},
        {"smallest normal", DBL_MIN, "2.2250738585072014e-308"},
        {"largest subnormal", std::nextafter(DBL_MIN, 0.0), "2.225073858507201e-308"},
        {"a subnormal of few digits", 1e-310, "1e-310"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
        // At a power of two the nearest 16 digits miss; one unit below reads back.
        {"a power of two", std::ldexp(1.0, -1017), "7.120236347223045e-307"},
        {"infinity", std::numeric_limits<double>::infinity(), "inf"},
        {"minus infinity", -std::numeric_limits<double>::infinity(), "-inf"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatReal(row.value), row.text);
        if (std::isfinite(row.value)) expectShortestRoundTrip(row.value);
    }
}

TEST(NumberText, EveryRealReadsBackAndNoneIsLongerThanItNeeds) {
    std::mt19937_64 random(20261225);
    // Any bit pattern: every exponent, subnormals, both signs.
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) expectShortestRoundTrip(v);
        if (HasFailure()) return;
    }
    // The values the constants and the mouse take.
    std::uniform_real_distribution<double> everyday(-10000, 10000);
    for (int i = 0; i < 100000; ++i) expectShortestRoundTrip(everyday(random));
    // Every power of two and its neighbours, where the gaps between doubles change.
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        expectShortestRoundTrip(p);
        expectShortestRoundTrip(std::nextafter(p, 0.0));
        expectShortestRoundTrip(-std::nextafter(p, HUGE_VAL));
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace pelvanto
