#pragma once
// The one way a number is written as text, in every file and message: integers in decimal,
// reals as the fewest significant digits that read back to the very same double. Portable C
// only (snprintf and strtod in the "C" locale), so that every build and every platform, the
// WebAssembly one among them, writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace pelvanto {

// Decimal digits with a minus sign when negative.
std::string formatInt(std::int64_t value);

// The shortest text that strtod reads back to the same bits, laid out as printf's %g lays out
// that many digits ("0.99999", "800", "1e-05", "1.7976931348623157e+308", "-0"); "inf", "-inf"
// and "nan" for values that are not finite. The decimal point is '.' whatever the locale.
std::string formatReal(double value);

// The double nearest to the decimal number at the start of [first, last) (ties to even): an
// optional minus, digits with at most one point, an optional exponent; no space, plus, hex,
// inf or nan. As std::from_chars answers: errc() and the value; errc::result_out_of_range,
// `value` untouched, when the magnitude is above the largest double or rounds to zero;
// errc::invalid_argument when the text begins with no such number. std::from_chars where the
// C++ library has it for doubles; where it has not (emscripten's libc++), strtod.
std::errc parseDecimal(const char* first, const char* last, double& value);
// The strtod way, always built so that a test can hold it to std::from_chars.
std::errc parseDecimalWithStrtod(const char* first, const char* last, double& value);

}  // namespace pelvanto
