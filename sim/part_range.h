#pragma once
// The equal shares in which the step's loops split their items: the bodies of each part, the
// records of each share of the gather.

#include <cstddef>

namespace pelvanto {

// The share [first, last) of `count` items that part `part` takes.
struct PartRange {
    std::size_t first, last;
};
inline PartRange partOf(std::size_t count, int part, int parts) {
    return {count * std::size_t(part) / std::size_t(parts), count * std::size_t(part + 1) / std::size_t(parts)};
}

}  // namespace pelvanto
