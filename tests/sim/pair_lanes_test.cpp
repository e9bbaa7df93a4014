// The pair law in vector lanes against the scalar law, bit for bit, on every lane width this
// build has and this CPU runs, with awkward pairs in every lane position.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sim/pair_lanes.h"

namespace pelvanto {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct PairCase {
    const char* name;
    ContactState a, b;
};

// Positions, velocities and radii as {pos, velX, velY, radius}.
const PairCase pairCases[] = {
    {"overlapping along x", {{0, 0, 0}, 0, 0, 6}, {{10, 0, 0}, 0, 0, 6}},
    {"overlapping on a slant, both moving", {{100.25, 40.5, 0}, 3.5, -2.25, 6}, {{108.1, 47.3, 0}, -1.75, 0.5, 6}},
    {"grazing: touching by an ulp", {{0, 0, 0}, 1, 1, 6}, {{12 - 0x1p-49, 0, 0}, -1, 0, 6}},
    {"centres in one place", {{5, 7, 0}, 2, 3, 6}, {{5, 7, 0}, -2, 1, 6}},
    {"one above the other: the same x and y, z apart", {{5, 7, 0}, 2, 3, 6}, {{5, 7, 4}, 0, 0, 6}},
    {"different radii, deep overlap", {{300, 200, 0}, 0.1, 0.2, 40}, {{301, 199, 0}, 0, 0, 0.5}},
    {"huge radii: squares overflow", {{1e300, -1e300, 0}, 1e300, 0, 1e300}, {{-1e300, 1e300, 0}, 0, -1e300, 1e300}},
    {"tiny radii and distances: subnormal squares", {{1e-160, 0, 0}, 1e-170, 0, 1e-160}, {{0, 3e-161, 0}, 0, 0, 1e-160}},
    {"a NaN depth", {{0, 0, nan}, 0, 0, 6}, {{3, 4, 0}, 0, 0, 6}},
    {"a NaN velocity", {{0, 0, 0}, nan, 0, 6}, {{3, 4, 0}, 0, 0, 6}},
    {"an infinite depth", {{0, 0, inf}, 0, 0, 6}, {{3, 4, 0}, 0, 0, 6}},
    {"an infinite position", {{inf, 0, 0}, 0, 0, 6}, {{3, 4, 0}, 0, 0, 6}},
    {"negative zeros everywhere", {{-0.0, -0.0, -0.0}, -0.0, -0.0, 6}, {{0.0, 3, 0.0}, 0.0, -0.0, 6}},
    {"negative zero offsets and a negative radius", {{-0.0, 2, 0}, 0, -0.0, -6}, {{0.0, 0, -0.0}, -0.0, 0, 2}},
    {"a zero radius sum", {{1, 1, 0}, 1, -1, 3}, {{1.5, 1, 0}, 0, 0, -3}},
};

// The table, then touching pairs of a pile with every component uneven, where a sum or a
// product taken in another order rounds differently.
std::vector<PairCase> allCases() {
    std::vector<PairCase> cases(std::begin(pairCases), std::end(pairCases));
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 40; ++i) {
        const ContactState a{{500 + 300 * unit(random), 200 + 100 * unit(random), unit(random)},
                             40 * unit(random), 40 * unit(random), 6 + unit(random)};
        const ContactState b{{a.pos.x + 7 * unit(random), a.pos.y + 7 * unit(random), unit(random)},
                             40 * unit(random), 40 * unit(random), 6 + unit(random)};
        cases.push_back({"a pair of a pile", a, b});
    }
    return cases;
}

// Equal bits, or both NaN: which NaN a product of two NaNs gives depends on the order the
// compiler puts its operands in, which not even two inlined copies of the scalar law agree on.
bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y); }

// Pair k of the batch holds case k + shift (cyclically), a and b in the roles the gather
// gives them.
void fillBatch(PairBatch& batch, const std::vector<PairCase>& cases, std::size_t shift, std::size_t count) {
    batch.count = count;
    for (std::size_t k = 0; k < count; ++k) {
        const PairCase& c = cases[(k + shift) % cases.size()];
        batch.dx[k] = c.a.pos.x - c.b.pos.x;
        batch.dy[k] = c.a.pos.y - c.b.pos.y;
        batch.dz[k] = c.a.pos.z - c.b.pos.z;
        batch.sum[k] = c.a.radius + c.b.radius;
        batch.dvx[k] = c.b.velX - c.a.velX;
        batch.dvy[k] = c.b.velY - c.a.velY;
    }
}

TEST(PairLanes, EveryWidthGivesTheScalarLawsBits) {
    const ContactLaw law{400, 1e3 / 3, 0.7 * 0.7};
    const LaneWidths widths = pairLaneWidths();
    ASSERT_GE(widths.count, 1u);
    EXPECT_EQ(widths.width[0], 1u);
    const std::vector<PairCase> cases = allCases();
    // Every case in every lane position, full batches and a last vector only partly filled.
    for (std::size_t shift = 0; shift < PairBatch::widestLanes; ++shift) {
        for (std::size_t count : {PairBatch::capacity, std::size_t(PairBatch::capacity / 2 + 1)}) {
            for (std::size_t w = 0; w < widths.count; ++w) {
                SCOPED_TRACE("lanes " + std::to_string(widths.width[w]) + ", pairs " + std::to_string(count));
                PairBatch batch;
                fillBatch(batch, cases, shift, count);
                evaluatePairBatch(batch, law, widths.width[w]);
                for (std::size_t k = 0; k < count; ++k) {
                    const PairCase& c = cases[(k + shift) % cases.size()];
                    SCOPED_TRACE(c.name);
                    PairContact want;
                    const double dist = completePairContact(
                        {batch.dx[k], batch.dy[k], batch.dz[k]}, batch.sum[k], batch.dvx[k], batch.dvy[k], law, want);
                    ASSERT_EQ(batch.adds(k), dist != 0);
                    if (!batch.adds(k)) continue;
                    const PairContact got = batch.contactAt(k);
                    EXPECT_TRUE(sameBits(got.penalty.x, want.penalty.x)) << got.penalty.x << " " << want.penalty.x;
                    EXPECT_TRUE(sameBits(got.penalty.y, want.penalty.y)) << got.penalty.y << " " << want.penalty.y;
                    EXPECT_TRUE(sameBits(got.penalty.z, want.penalty.z)) << got.penalty.z << " " << want.penalty.z;
                    EXPECT_TRUE(sameBits(got.frictionX, want.frictionX)) << got.frictionX << " " << want.frictionX;
                    EXPECT_TRUE(sameBits(got.frictionY, want.frictionY)) << got.frictionY << " " << want.frictionY;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelvanto
