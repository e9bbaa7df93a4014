#pragma once
// Whole-string numbers of a command line, shared by both programs' option parsers.

#include <cstdint>
#include <string>

namespace pelvanto {

// Unsigned decimal digits only (no sign, no spaces), at most `max`.
bool parseUnsignedArgument(const std::string& s, std::uint64_t max, std::uint64_t& out);

// A finite real as consts.ini writes one (readRealText), the whole string.
bool parseRealArgument(const std::string& s, double& out);

}  // namespace pelvanto
