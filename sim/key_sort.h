#pragma once
// Sorting a body's partner keys (partner << 32 | record or pair) by partner, the order in which
// the all-pairs pass adds them: the gathers of the contact grid sort millions a tick.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelvanto {

// Lists of touching bodies up to this length are sorted by ranks, longer ones up to
// radixSortMin by comparisons, the rest (a body in the start square has thousands) by radix.
constexpr std::size_t rankSortMax = 16;
constexpr std::size_t radixSortMin = 256;
// Sorts a long list of keys with distinct bodies (the high 32 bits, each below `bodies`) by
// body, a byte at a time from the lowest; `temp` holds as many keys.
inline void radixSortKeys(std::uint64_t* first, std::uint64_t* last, std::uint64_t* temp, std::size_t bodies) {
    std::uint64_t* from = first;
    std::uint64_t* to = temp;
    const std::size_t m = std::size_t(last - first);
    for (unsigned shift = 32; shift < 64 && (std::uint64_t(bodies - 1) >> (shift - 32)) != 0; shift += 8) {
        std::size_t start[257] = {};
        for (std::size_t t = 0; t < m; ++t) ++start[((from[t] >> shift) & 0xFF) + 1];
        for (std::size_t d = 1; d < 257; ++d) start[d] += start[d - 1];
        for (std::size_t t = 0; t < m; ++t) to[start[(from[t] >> shift) & 0xFF]++] = from[t];
        std::swap(from, to);
    }
    if (from != first) std::copy(from, from + m, first);
}

// Sorts a list of keys with distinct bodies ascending. A short one goes by ranks, each key
// counting the keys below it: no branch depends on the keys, where an insertion sort
// mispredicts on most.
inline void sortKeys(std::uint64_t* first, std::uint64_t* last, std::uint64_t* temp, std::size_t bodies) {
    const std::size_t m = std::size_t(last - first);
    if (m >= radixSortMin) {
        radixSortKeys(first, last, temp, bodies);
        return;
    }
    if (m > rankSortMax) {
        std::sort(first, last);
        return;
    }
    // Two, the commonest list of more than one: no branch at all.
    if (m == 2) {
        const std::uint64_t a = first[0], b = first[1];
        first[0] = std::min(a, b);
        first[1] = std::max(a, b);
        return;
    }
    std::uint64_t keys[rankSortMax];
    for (std::size_t i = 0; i < m; ++i) keys[i] = first[i];
    for (std::size_t i = 0; i < m; ++i) {
        std::size_t rank = 0;
        for (std::size_t j = 0; j < m; ++j) rank += std::size_t(keys[j] < keys[i]);
        first[rank] = keys[i];
    }
}

}  // namespace pelvanto
