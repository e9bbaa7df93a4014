#pragma once
// What each key of consts.ini means, in its unit, and its safe range: made at build time from
// the key table of docs/consts.md, which the manual pages and the example file share.

#include <cstddef>

namespace pelvanto {

struct ConstantDoc {
    const char* name;
    const char* meaning;    // one line, the unit in brackets at its end
    const char* safeRange;  // where the default world stays stable, the rest at their defaults
};

// The table's rows, in its order.
extern const ConstantDoc constantDocs[];
extern const std::size_t constantDocCount;

}  // namespace pelvanto
