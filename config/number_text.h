#pragma once
// The one way a number is written as text, in every file and message: integers in decimal,
// reals as the fewest significant digits that read back to the very same double. Portable C
// only (snprintf and strtod in the "C" locale), so that every build and every platform, the
// WebAssembly one among them, writes the same bytes.

#include <cstdint>
#include <string>

namespace pelvanto {

// Decimal digits with a minus sign when negative.
std::string formatInt(std::int64_t value);

// The shortest text that strtod reads back to the same bits, laid out as printf's %g lays out
// that many digits ("0.99999", "800", "1e-05", "1.7976931348623157e+308", "-0"); "inf", "-inf"
// and "nan" for values that are not finite. The decimal point is '.' whatever the locale.
std::string formatReal(double value);

}  // namespace pelvanto
