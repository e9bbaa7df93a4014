/*
 * Parses unsigned numbers digit by digit and leaves reals to readRealText.
 */
#include "config/arguments.h"

#include "config/constants.h"

namespace pelvanto {

bool parseUnsignedArgument(const std::string& s, std::uint64_t max, std::uint64_t& out) {
    // The largest 64-bit value has 20 digits; longer input fails even when zero-padded.
    if (s.empty() || s.size() > 20) return false;
    std::uint64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        const std::uint64_t digit = std::uint64_t(ch - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // Assigned only once every character has passed, so failure leaves `out` untouched.
    out = v;
    return true;
}

bool parseRealArgument(const std::string& s, double& out) { return readRealText(s, out); }

}  // namespace pelvanto
