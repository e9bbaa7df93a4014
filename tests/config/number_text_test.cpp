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
#include <vector>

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

// The reader's way to a double where the C++ library lacks std::from_chars for doubles (the
// WebAssembly build's): the same answer and the same bits as from_chars, or the builds differ.
void expectSameParse(const std::string& text) {
    SCOPED_TRACE(text.size() > 80 ? text.substr(0, 80) + "..." : text);
    // A sentinel shows whether a refused text leaves the value untouched, as from_chars does.
    const double sentinel = 12345.678;
    double expected = sentinel;
    double got = sentinel;
    const std::errc expectedEc = std::from_chars(text.data(), text.data() + text.size(), expected).ec;
    const std::errc gotEc = parseDecimalWithStrtod(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(int(gotEc), int(expectedEc));
    EXPECT_EQ(bitsOf(got), bitsOf(expected));
}

TEST(NumberText, StrtodReadsWhatFromCharsReads) {
    const std::string longMantissa = "0." + std::string(790, '3') + "e-300";
    const std::vector<std::string> texts = {
        "0", "-0", "0.1", ".5", "-.5", "1e", "1e+", "7e-2x", "0.1e-322",
        // Halfway between the two smallest subnormals, a hair under and over it.
        "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-330", "-1e-400",
        // The largest double, the midpoint above it (which overflows), just under that midpoint.
        "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308", "1e309",
        // The smallest normal and the subnormal next to it.
        "2.2250738585072014e-308", "2.2250738585072009e-308", "9.007199254740993e15", longMantissa,
        // Refused alike: no digit, a leading space or plus.
        "", "-", ".", "-.", "e5", " 1", "+1"};
    for (const std::string& text : texts) expectSameParse(text);
    // Random doubles written with 1 to 20 significant digits and a random exponent.
    std::mt19937_64 random(18);
    for (int i = 0; i < 100000; ++i) {
        const int digits = int(random() % 20) + 1;
        std::string text = (random() & 1) ? "-" : "";
        text += char('1' + random() % 9);
        text += '.';
        for (int d = 1; d < digits; ++d) text += char('0' + random() % 10);
        text += "e" + std::to_string(int(random() % 660) - 330);
        expectSameParse(text);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace pelvanto
