// Writes sim/arc_cosine_table.h from MPFR: the Taylor coefficients of arcsine about each point
// i/256 of [0, 1/2], the constants pi and pi/2 as pairs of doubles, and pi's first 1024 bits
// for the exact path. `arc_cosine_table --check FILE` compares FILE with what it would write, so
// that the table in the tree is known to be this program's output; `--bounds` prints, per row,
// the bound on the truncated series and on the rounded coefficients that the fast path relies on.

#include <mpfr.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int rows = 129;
constexpr int degree = 8;        // the last coefficient kept
constexpr int pairCount = 2;     // a0 and a1 are kept as (high, low)
constexpr int precision = 1200;  // bits of every MPFR value here
constexpr int termsForBound = 80;
constexpr int columns = 16;

struct Mp {
    mpfr_t v;
    Mp() { mpfr_init2(v, precision); mpfr_set_zero(v, 1); }
    Mp(const Mp& o) { mpfr_init2(v, precision); mpfr_set(v, o.v, MPFR_RNDN); }
    Mp& operator=(const Mp& o) { mpfr_set(v, o.v, MPFR_RNDN); return *this; }
    ~Mp() { mpfr_clear(v); }
};

std::string hexDouble(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", d);
    return text;
}

// The Taylor coefficients a_0 .. a_n of asin about c. With b_k those of 1/sqrt(1 - x^2), which
// satisfies (1 - x^2) f' = x f: b_{k+1} = ((2k+1) c b_k + k b_{k-1}) / ((1 - c^2)(k+1)).
std::vector<Mp> taylorOfArcSine(const Mp& c, int n) {
    Mp oneMinus;
    mpfr_sqr(oneMinus.v, c.v, MPFR_RNDN);
    mpfr_ui_sub(oneMinus.v, 1, oneMinus.v, MPFR_RNDN);
    std::vector<Mp> b(n + 1), a(n + 1);
    mpfr_rec_sqrt(b[0].v, oneMinus.v, MPFR_RNDN);
    for (int k = 0; k + 1 < n; ++k) {
        Mp t, u;
        mpfr_mul(t.v, c.v, b[k].v, MPFR_RNDN);
        mpfr_mul_ui(t.v, t.v, 2 * k + 1, MPFR_RNDN);
        if (k > 0) {
            mpfr_mul_ui(u.v, b[k - 1].v, k, MPFR_RNDN);
            mpfr_add(t.v, t.v, u.v, MPFR_RNDN);
        }
        mpfr_div(t.v, t.v, oneMinus.v, MPFR_RNDN);
        mpfr_div_ui(b[k + 1].v, t.v, k + 1, MPFR_RNDN);
    }
    mpfr_asin(a[0].v, c.v, MPFR_RNDN);
    for (int k = 0; k < n; ++k) mpfr_div_ui(a[k + 1].v, b[k].v, k + 1, MPFR_RNDN);
    return a;
}

void appendPair(std::ostringstream& out, const Mp& value) {
    const double hi = mpfr_get_d(value.v, MPFR_RNDN);
    Mp rest;
    mpfr_sub_d(rest.v, value.v, hi, MPFR_RNDN);
    out << hexDouble(hi) << ", " << hexDouble(mpfr_get_d(rest.v, MPFR_RNDN));
}

std::string table() {
    std::ostringstream out;
    out << "#pragma once\n"
           "// Written by tests/sim/arc_cosine_table.cpp with MPFR; regenerate, do not edit.\n"
           "\n"
           "#include <cstdint>\n"
           "\n"
           "namespace pelvanto {\n"
           "\n"
           "// Row i: the Taylor coefficients of asin about i/256: a0 and a1 as (high, low), a1 again\n"
           "// as its first 26 bits and the rest, then a2 to a"
        << degree
        << ".\n"
           "constexpr int arcSineDegree = "
        << degree
        << ";\n"
           "// Rows of 128 bytes, padded with zeros, each in two whole cache lines.\n"
           "alignas(64) constexpr double arcSineTable["
        << rows << "][" << columns << "] = {\n";
    for (int i = 0; i < rows; ++i) {
        Mp c;
        mpfr_set_ui(c.v, i, MPFR_RNDN);
        mpfr_div_ui(c.v, c.v, 256, MPFR_RNDN);
        const std::vector<Mp> a = taylorOfArcSine(c, degree);
        out << "    {";
        for (int k = 0; k <= degree; ++k) {
            if (k) out << ", ";
            if (k < pairCount) appendPair(out, a[k]);
            else out << hexDouble(mpfr_get_d(a[k].v, MPFR_RNDN));
            if (k == degree)
                for (int pad = 2 * pairCount + 2 + degree + 1 - pairCount; pad < columns; ++pad) out << ", 0x0p+0";
            if (k == 1) {
                // a1 = upper + rest, upper of 26 bits (Veltkamp's split of a1's double).
                const double hi = mpfr_get_d(a[1].v, MPFR_RNDN);
                const double t = 134217729.0 * hi;
                const double upper = t - (t - hi);
                Mp rest;
                mpfr_sub_d(rest.v, a[1].v, upper, MPFR_RNDN);
                out << ", " << hexDouble(upper) << ", " << hexDouble(mpfr_get_d(rest.v, MPFR_RNDN));
            }
        }
        out << "},\n";
    }
    out << "};\n\n";

    Mp pi, halfPi;
    mpfr_const_pi(pi.v, MPFR_RNDN);
    mpfr_div_2ui(halfPi.v, pi.v, 1, MPFR_RNDN);
    out << "// pi and pi/2 as (high, low).\n";
    out << "constexpr double piPair[2] = {";
    appendPair(out, pi);
    out << "};\nconstexpr double halfPiPair[2] = {";
    appendPair(out, halfPi);
    out << "};\n\n";

    // pi in 32-bit words, the integer part first, then 1024 bits of fraction, truncated.
    out << "// pi's integer part, then the first 1024 bits of its fraction, 32 to a word.\n"
           "constexpr std::uint32_t piWords[33] = {\n";
    Mp rest = pi;
    for (int w = 0; w < 33; ++w) {
        Mp whole;
        mpfr_floor(whole.v, rest.v);
        const unsigned long word = mpfr_get_ui(whole.v, MPFR_RNDN);
        mpfr_sub(rest.v, rest.v, whole.v, MPFR_RNDN);
        mpfr_mul_2ui(rest.v, rest.v, 32, MPFR_RNDN);
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lxu", word);
        out << (w % 6 == 0 ? "    " : " ") << text << (w + 1 < 33 ? "," : "") << (w % 6 == 5 || w == 32 ? "\n" : "");
    }
    out << "};\n\n}  // namespace pelvanto\n";
    return out.str();
}

// Per row, log2 of the bound on |truncated tail| + |coefficient rounding| relative to the
// smallest arcsine of the row's interval |d| <= 2^-9.
void printBounds() {
    double worst = -1000;
    for (int i = 0; i < rows; ++i) {
        Mp c, r, term, sum, rounding, least;
        mpfr_set_ui(c.v, i, MPFR_RNDN);
        mpfr_div_ui(c.v, c.v, 256, MPFR_RNDN);
        mpfr_set_d(r.v, 0x1.0000000001p-9, MPFR_RNDN);
        const std::vector<Mp> a = taylorOfArcSine(c, termsForBound);
        for (int k = degree + 1; k <= termsForBound; ++k) {
            mpfr_pow_ui(term.v, r.v, k, MPFR_RNDN);
            mpfr_mul(term.v, term.v, a[k].v, MPFR_RNDN);
            mpfr_abs(term.v, term.v, MPFR_RNDN);
            mpfr_add(sum.v, sum.v, term.v, MPFR_RNDN);
        }
        for (int k = pairCount; k <= degree; ++k) {
            Mp err;
            mpfr_sub_d(err.v, a[k].v, mpfr_get_d(a[k].v, MPFR_RNDN), MPFR_RNDN);
            mpfr_abs(err.v, err.v, MPFR_RNDN);
            mpfr_pow_ui(term.v, r.v, k, MPFR_RNDN);
            mpfr_mul(err.v, err.v, term.v, MPFR_RNDN);
            mpfr_add(rounding.v, rounding.v, err.v, MPFR_RNDN);
        }
        // Row 0 holds s itself, and asin(s) >= s: the bound is relative to d, one power less.
        if (i == 0) mpfr_set(least.v, r.v, MPFR_RNDN);
        else {
            mpfr_sub(least.v, c.v, r.v, MPFR_RNDN);
            mpfr_asin(least.v, least.v, MPFR_RNDN);
        }
        mpfr_add(sum.v, sum.v, rounding.v, MPFR_RNDN);
        mpfr_div(sum.v, sum.v, least.v, MPFR_RNDN);
        const double bound = mpfr_get_d(sum.v, MPFR_RNDU);
        mpfr_log2(sum.v, sum.v, MPFR_RNDN);
        const double log2Bound = mpfr_get_d(sum.v, MPFR_RNDN);
        if (log2Bound > worst) worst = log2Bound;
        std::printf("row %3d: tail and rounding <= 2^%.2f (%g)\n", i, log2Bound, bound);
    }
    std::printf("worst: 2^%.2f\n", worst);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--bounds") == 0) {
        printBounds();
        return 0;
    }
    const std::string text = table();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream held;
        held << in.rdbuf();
        if (!in || held.str() != text) {
            std::fprintf(stderr, "%s: not what arc_cosine_table writes; run it and replace the file\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: arc_cosine_table [--check FILE | --bounds] (writes the table to standard output)\n");
        return 2;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}
