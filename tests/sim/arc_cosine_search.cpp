// Searches for doubles x whose arccos lies very near a midpoint between two doubles: the inputs
// that are hardest to round, kept in the table of arc_cosine_test.cpp. The fast path's pair
// says within 2^-16 of an ulp where arccos x lies, so only the few inputs it puts near a
// midpoint are measured with MPFR. Not run by the tests; for example
//   arc_cosine_search SECONDS THREADS SEED
// prints "x distance" lines, the distance from the midpoint in ulps, nearest first.

#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "sim/arc_cosine.h"

namespace {

std::mutex foundLock;
std::vector<std::pair<double, double>> found;  // (distance in ulps, x)

double ulpOf(double y) {
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    ++bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next - y;
}

// |arccos x - nearest midpoint| in ulps, from MPFR at 300 bits.
double midpointDistance(double x) {
    mpfr_t exact, rounded;
    mpfr_init2(exact, 300);
    mpfr_init2(rounded, 300);
    mpfr_set_d(exact, x, MPFR_RNDN);
    mpfr_acos(exact, exact, MPFR_RNDN);
    const double y = mpfr_get_d(exact, MPFR_RNDZ);
    const double u = ulpOf(y);
    // The midpoint above the double below arccos x.
    mpfr_set_d(rounded, y, MPFR_RNDN);
    mpfr_sub(rounded, exact, rounded, MPFR_RNDN);
    mpfr_div_d(rounded, rounded, u, MPFR_RNDN);
    mpfr_sub_d(rounded, rounded, 0.5, MPFR_RNDN);
    const double d = std::fabs(mpfr_get_d(rounded, MPFR_RNDN));
    mpfr_clear(exact);
    mpfr_clear(rounded);
    return d;
}

// Inputs spread over every scale: uniform, uniform in the exponent, near 1 and -1.
double randomInput(std::mt19937_64& random) {
    const std::uint64_t r = random();
    const double u = static_cast<double>(r >> 11) * 0x1p-53;
    const double sign = (r & 1) ? -1.0 : 1.0;
    switch ((r >> 1) % 3) {
    case 0: return sign * u;
    case 1: return sign * std::ldexp(0.5 + u / 2, -static_cast<int>(random() % 60));
    default: return sign * (1 - std::ldexp(0.5 + u / 2, -static_cast<int>(random() % 53)));
    }
}

void search(double seconds, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 1 << 20; ++i) {
            const double x = randomInput(random);
            if (!(std::fabs(x) < 1)) continue;
            const pelvanto::ArcCosinePair p = pelvanto::arcCosineFast(x);
            const double y = p.hi + p.lo;
            const double off = (p.hi - y + p.lo) / ulpOf(std::fabs(y));
            if (std::fabs(std::fabs(off) - 0.5) > 0x1p-14) continue;
            const double d = midpointDistance(x);
            if (d > 0x1p-22) continue;
            std::lock_guard<std::mutex> hold(foundLock);
            found.emplace_back(d, x);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: arc_cosine_search SECONDS THREADS SEED\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int threads = std::max(1, std::atoi(argv[2]));
    const std::uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(search, seconds, seed * 1000 + t);
    for (std::thread& t : pool) t.join();
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const auto& [d, x] : found) std::printf("%a %.3g\n", x, d);
    return 0;
}
