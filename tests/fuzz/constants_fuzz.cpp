// Any bytes as a constants file: the reader and its notes never fail, never read past the
// input, never change what is read by telling about it, and keep their notes to a few lines.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "config/constants.h"

using namespace pelvanto;

namespace {

// Bit for bit, so that a NaN that should not be there is not equal to itself by accident.
bool sameBits(const Constants& a, const Constants& b) {
    for (const ConstantKey& key : constantKeys())
        if (formatConstant(a, key) != formatConstant(b, key)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    ConstantsLoad load;
    load.outcome = ConstantsLoad::Read;
    Constants told;
    std::istringstream in(text);
    readConstants(in, told, &load.report);

    Constants plain;
    std::istringstream again(text);
    readConstants(again, plain);
    if (!sameBits(told, plain)) std::abort();

    const auto notes = constantsNotes("fuzz.ini", load, told);
    if (notes.size() > maxConstantsNotes) std::abort();
    for (const std::string& note : notes) {
        // One line each, with no byte that a terminal would act on.
        for (char c : note)
            if (c == '\n' || c == '\r' || (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f) std::abort();
    }
    worldSizeError(told, "fuzz.ini");
    return 0;
}
