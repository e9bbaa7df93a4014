// Numbers as text, and decimal text as reals. A real is tried at 15, 16 and 17 significant digits, the first that reads
// back wins: 15 digits always name their double uniquely (DBL_DIG), 17 always reach it. Two
// cases need more than printf's nearest digits: a subnormal has fewer digits of its own, so it
// is tried from 1 digit up, and at a power of two the doubles below lie twice as close as
// those above, so a 16-digit text one unit off the nearest can read back where the nearest
// does not.

#include "config/number_text.h"

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelvanto {

namespace {

// The calling thread reads and writes numbers in the "C" locale while this lives.
class CLocaleScope {
public:
    CLocaleScope() : previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale() {
        // A failed newlocale gives 0, for which uselocale changes nothing.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }
    locale_t previous;
};

// d.ddd x 10^exponent, the digits without a point.
struct Decimal {
    bool negative = false;
    char digits[20] = {};
    int count = 0;
    int exponent = 0;
};

// The nearest decimal of `precision` significant digits to a finite, nonzero value.
Decimal nearestDecimal(double value, int precision) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    Decimal d;
    const char* c = text;
    if (*c == '-') {
        d.negative = true;
        ++c;
    }
    for (; *c && *c != 'e'; ++c) {
        if (*c >= '0' && *c <= '9') d.digits[d.count++] = *c;
    }
    if (*c == 'e') d.exponent = std::atoi(c + 1);
    return d;
}

// The decimal one unit of its last digit away, up or down; its digit count may change by one.
Decimal neighbour(Decimal d, bool up) {
    int i = d.count - 1;
    if (up) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // 999...9 + 1 is 1000...0 of one more power of ten.
            d.digits[0] = '1';
            ++d.exponent;
        }
        return d;
    }
    while (i >= 0 && d.digits[i] == '0') d.digits[i--] = '9';
    if (i < 0) return d;
    --d.digits[i];
    if (i == 0 && d.digits[0] == '0') {
        // 1000...0 - 1 is 999...9, a digit shorter.
        std::memmove(d.digits, d.digits + 1, static_cast<std::size_t>(d.count - 1));
        --d.count;
        --d.exponent;
    }
    return d;
}

bool readsBackTo(const Decimal& d, double value) {
    char text[64];
    int length = 0;
    if (d.negative) text[length++] = '-';
    for (int i = 0; i < d.count; ++i) text[length++] = d.digits[i];
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "e%d", d.exponent - (d.count - 1));
    return std::strtod(text, nullptr) == value;
}

// As printf's %.{precision}g lays out these digits: trailing zeros dropped, fixed notation for
// exponents from -4 to precision - 1, otherwise d.ddde+XX with at least two exponent digits.
std::string layOut(Decimal d, int precision) {
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    std::string text = d.negative ? "-" : "";
    const int x = d.exponent;
    if (x < -4 || x >= precision) {
        text += d.digits[0];
        if (d.count > 1) text += "." + std::string(d.digits + 1, static_cast<std::size_t>(d.count - 1));
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "e%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
        return text + exponent;
    }
    if (x < 0) return text + "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + std::string(d.digits, static_cast<std::size_t>(d.count));
    for (int i = 0; i <= x; ++i) text += i < d.count ? d.digits[i] : '0';
    if (d.count > x + 1) text += "." + std::string(d.digits + x + 1, static_cast<std::size_t>(d.count - x - 1));
    return text;
}

}  // namespace

std::string formatInt(std::int64_t value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return std::string(text, end);
}

std::string formatReal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    const CLocaleScope cLocale;
    const int first = std::fabs(value) < DBL_MIN ? 1 : DBL_DIG;
    for (int precision = first; precision < DBL_DECIMAL_DIG; ++precision) {
        const Decimal nearest = nearestDecimal(value, precision);
        if (readsBackTo(nearest, value)) return layOut(nearest, precision);
        if (precision == DBL_DIG + 1) {
            for (bool up : {false, true}) {
                const Decimal next = neighbour(nearest, up);
                if (next.count == precision && readsBackTo(next, value)) return layOut(next, precision);
            }
        }
    }
    return layOut(nearestDecimal(value, DBL_DECIMAL_DIG), DBL_DECIMAL_DIG);
}

std::errc parseDecimalWithStrtod(const char* first, const char* last, double& value) {
    // strtod reads up to a NUL and would also skip space and take hex, inf and nan: it gets a
    // copy, and only one that begins with a digit or a point and a digit after the optional minus.
    const std::string text(first, last);
    const std::size_t start = text[0] == '-' ? 1 : 0;
    const auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    const bool hex = isDigit(start) && start + 1 < text.size() && (text[start + 1] == 'x' || text[start + 1] == 'X');
    if (!(isDigit(start) || (text[start] == '.' && isDigit(start + 1))) || hex) return std::errc::invalid_argument;
    const CLocaleScope cLocale;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    // strtod also flags a subnormal result as a range error; from_chars gives its value.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return std::errc::result_out_of_range;
    value = parsed;
    return std::errc();
}

std::errc parseDecimal(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value).ec;
#else
    return parseDecimalWithStrtod(first, last, value);
#endif
}

}  // namespace pelvanto
