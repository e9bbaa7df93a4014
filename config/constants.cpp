// The constants record, its key table and the checks made on it before a World is built.

#include "config/constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "config/constant_fields.h"

namespace pelvanto {

// Ties the facts about each constant to the member that stores it in one compile-time table,
// `fields`, which the lookups, the comparison and the warnings below walk. A name is resolved to a
// row by a linear scan, and the row's member pointer then reads or writes the record the caller
// passes, not the global defined here. Storing and judging are separate: setConstantValue checks
// only that the value fits the member's type, while bodyCount feeds worldSizeError, which feeds
// refusalOf. Since refusalOf expects a record that already holds the new value, a change can be
// tried on a copy and kept if the reason comes back empty.
Constants constants;

namespace {

constexpr ConstantType Int = ConstantType::Int;
constexpr ConstantType Real = ConstantType::Real;

constexpr Lowest any = Lowest::any;
constexpr Lowest zeroOrMore = Lowest::zeroOrMore;
constexpr Lowest aboveZero = Lowest::aboveZero;
// As both ends of a safe range this lets isSafeValue accept everything but NaN, for rows that have
// no range to warn about.
constexpr double unbounded = std::numeric_limits<double>::infinity();
// A row's flags: fixed when the world is built, refused below its lowest value, used nowhere.
constexpr bool atBuild = true;
constexpr bool atOnce = false;
// Has an effect only in a row whose lowest is not `any`, because refusalOf also asks meetsLowest,
// which `any` always passes.
constexpr bool refused = true;
constexpr bool warned = false;

// Each builder fills one member pointer and nulls the other. The key's type must agree with the
// builder used: formatConstant and the reader choose the pointer by type, so an Int row built here
// would make them go through a null member pointer.
constexpr ConstantField realField(ConstantKey key, double Constants::*member) { return {key, nullptr, member}; }
constexpr ConstantField intField(ConstantKey key, int Constants::*member) { return {key, member, nullptr}; }

// In the order of the record's fields. The safe ranges hold for the worlds the README shows,
// the 100,000-ball world among them.
constexpr ConstantField fields[] = {
    realField({"_W", Real, true, "px", "width of the box", "box width", aboveZero, warned, 250, 20000,
               "250 to 20000", atBuild, true}, &Constants::_W),
    realField({"_H", Real, true, "px", "height of the box; the bodies start near height 200", "box height",
               aboveZero, warned, 250, 20000, "250 to 20000", atBuild, true}, &Constants::_H),
    intField({"_cnt_pel", Int, true, "count", "number of chains", "number of chains", zeroOrMore, warned, 0, 1000,
              "0 to 1000, in a box that holds them", atBuild, true}, &Constants::_cnt_pel),
    intField({"_pel_circle", Int, true, "flag", "any value but 0 closes every chain into a ring", "flag", any,
              warned, 0, 1, "0 or 1", atBuild, true}, &Constants::_pel_circle),
    intField({"_cnt_nodes", Int, true, "count", "nodes per chain; a chain has at least 2", "number of nodes", any,
              warned, 2, 1000, "2 to 1000", atBuild, true}, &Constants::_cnt_nodes),
    intField({"_cnt_balls", Int, true, "count", "number of free balls; all start in one small square",
              "number of balls", any, warned, 0, 100000, "0 to 100000, in a box that holds them", atBuild, true},
             &Constants::_cnt_balls),
    realField({"_mB", Real, true, "m", "mass of a ball; read from a file, 0 or less gives 50",
               "mass", aboveZero, refused, 0.5, 1000, "0.5 to 1000", atBuild, true}, &Constants::_mB),
    realField({"_RB", Real, true, "px", "radius of a ball", "ball radius", aboveZero, refused, 2, 100, "2 to 100",
               atBuild, true}, &Constants::_RB),
    realField({"_kNB", Real, true, "F/px^2", "stiffness of a contact between two bodies, per squared overlap",
               "contact stiffness", zeroOrMore, warned, 10, 10000, "10 to 10000", atOnce, true}, &Constants::_kNB),
    realField({"_R0", Real, true, "px", "rest length of a link; a node's radius is this divided by 2.5",
               "link length", aboveZero, refused, 5, 40, "5 to 40", atOnce, true}, &Constants::_R0),
    realField({"_kG", Real, true, "F/px^2", "link spring, per squared stretch", "spring stiffness", zeroOrMore,
               warned, 10, 2000, "10 to 2000", atOnce, true}, &Constants::_kG),
    realField({"_kVG", Real, true, "m/t", "damping of two linked nodes' relative velocity along their link",
               "damping", zeroOrMore, warned, 0, 200, "0 to 200", atOnce, true}, &Constants::_kVG),
    realField({"nodeMass", Real, false, "m", "mass of every chain node; built in, no key sets it", "mass", any,
               warned, -unbounded, unbounded, "4 only", atBuild, true}, &Constants::nodeMass),
    realField({"_g", Real, true, "px/t^2", "gravity, downwards", "gravity", any, warned, 0, 1000, "0 to 1000",
               atOnce, true}, &Constants::_g),
    realField({"_kN", Real, true, "F/px^2", "stiffness of a contact with a wall, per squared overlap",
               "wall stiffness", zeroOrMore, warned, 10, 100000, "10 to 100000", atOnce, true}, &Constants::_kN),
    realField({"_kV", Real, true, "m/t", "velocity damping of balls and nodes; 0 lets a ball bounce for ever",
               "damping", zeroOrMore, warned, 0, 200, "0 to 200", atOnce, true}, &Constants::_kV),
    realField({"_kV2", Real, true, "share",
               "share of a node's velocity along its link that the velocity damping leaves out", "share", any,
               warned, 0, 1, "0 to 1", atOnce, true}, &Constants::_kV2),
    realField({"_kA", Real, true, "F/rad", "bending stiffness of a chain", "bending stiffness", zeroOrMore, warned,
               0, 200000, "0 to 200000", atOnce, true}, &Constants::_kA),
    realField({"_kVx", Real, true, "sqrt(m/t)", "friction at wall and body contacts; every contact uses its square",
               "friction", any, warned, 0, 20, "0 to 20", atOnce, true}, &Constants::_kVx),
    realField({"_kVx2", Real, true, "none", "stored and used nowhere", "number", any, warned, -unbounded, unbounded,
               "any number", atOnce, false}, &Constants::_kVx2),
    realField({"_dt", Real, true, "t", "length of one substep", "time step", aboveZero, refused, 0.001, 0.02,
               "0.001 to 0.02", atOnce, true}, &Constants::_dt),
};

// Runs at compile time, hence char_traits::length, which is constexpr, instead of strlen. The
// longest key now is _pel_circle with 11 bytes, exactly the limit; a longer one needs
// longestKeyLength raised with it.
constexpr bool keysFitTheReader() {
    for (const ConstantField& field : fields) {
        if (field.key.inFile && std::char_traits<char>::length(field.key.name) > longestKeyLength) {
            return false;
        }
    }
    return true;
}
// The reader keeps this many bytes of a token; a longer key could never be matched.
static_assert(keysFitTheReader(), "a key is longer than longestKeyLength");

// Written so that NaN, too, makes no sense.
bool meetsLowest(const ConstantKey& key, double value) {
    // Comparisons with NaN are false, so it fails both bounded cases, but it passes under `any`;
    // refusalOf therefore tests for finiteness before it comes here.
    switch (key.lowest) {
        case Lowest::any: return true;
        case Lowest::zeroOrMore: return value >= 0;
        case Lowest::aboveZero: return value > 0;
    }
    return true;
}

// One term of the body count: the key and its value, and what the count takes it as if different.
std::string countTerm(const char* key, int value, std::int64_t counted) {
    std::string term = std::string(key) + " " + formatInt(value);
    if (counted != value) {
        // A _cnt_nodes of 1 reads "_cnt_nodes 1 (counted as 2)", so that the sum in the message
        // adds up for the user.
        term += " (counted as " + formatInt(counted) + ")";
    }
    return term;
}

}  // namespace

const ConstantField* findFileField(const char* name, std::size_t length) {
    for (const ConstantField& field : fields) {
        // The length test comes first, so memcmp stays within both strings and `name` needs no
        // terminator. A token cut by the reader arrives with length 12 and can match no key.
        if (field.key.inFile && std::strlen(field.key.name) == length &&
            std::memcmp(field.key.name, name, length) == 0) {
            return &field;
        }
    }
    return nullptr;
}

// Needs a non-null, NUL-terminated name, which is why the callers test for null first. The row
// returned lives in the static table, so the pointer stays valid and callers may keep it.
const ConstantField* findField(const char* name) {
    for (const ConstantField& field : fields) {
        if (std::strcmp(field.key.name, name) == 0) {
            return &field;
        }
    }
    return nullptr;
}

const std::vector<ConstantKey>& constantKeys() {
    // Built once, on the first call. These are copies of the table's keys, so their addresses
    // differ from those findConstantKey returns; compare keys by name, not by pointer.
    static const std::vector<ConstantKey> keys = [] {
        std::vector<ConstantKey> all;
        for (const ConstantField& field : fields) {
            all.push_back(field.key);
        }
        return all;
    }();
    return keys;
}

std::string formatConstant(const Constants& c, const ConstantKey& key) {
    // Only the name of `key` is used and the row is looked up afresh, so a copied key works as
    // well; a null or unknown name gives an empty string.
    const ConstantField* field = key.name ? findField(key.name) : nullptr;
    if (!field) {
        return std::string();
    }
    if (field->key.type == ConstantType::Int) {
        return formatInt(c.*field->intMember);
    }
    return formatReal(c.*field->realMember);
}

bool sameConstants(const Constants& a, const Constants& b) {
    // Going through the table means that nodeMass and the unused _kVx2 count as differences too,
    // and that a member added to the record without a row here would go uncompared. Two NaNs with
    // the same bits are equal.
    for (const ConstantField& field : fields) {
        if (field.intMember && a.*field.intMember != b.*field.intMember) return false;
        // Bit for bit: 0 and -0 are different values to a trajectory.
        if (field.realMember && std::memcmp(&(a.*field.realMember), &(b.*field.realMember), sizeof(double)) != 0)
            return false;
    }
    return true;
}

bool constantValue(const Constants& c, const char* name, double& out) {
    const ConstantField* field = name ? findField(name) : nullptr;
    if (!field) {
        return false;
    }
    // The conditional has type double, since its branches are int and double; a 32-bit int fits a
    // double's 53-bit significand, so no count is rounded.
    out = field->intMember ? c.*field->intMember : c.*field->realMember;
    return true;
}

bool setConstantValue(Constants& c, const char* name, double value) {
    const ConstantField* field = name ? findField(name) : nullptr;
    if (!field) {
        return false;
    }
    if (field->realMember) {
        // A real is stored unchecked, be it NaN, infinite or below the row's lowest value;
        // refusalOf is where such values are judged. The lookup also finds nodeMass, so this can
        // set it although the file cannot.
        c.*field->realMember = value;
        return true;
    }
    // Written so that NaN, too, is refused.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) ||
        std::trunc(value) != value) {
        return false;
    }
    // The range test above has to come before this cast, because converting an out-of-range double
    // to int is undefined. 2.5 and 2147483648 have both been turned away by now.
    c.*field->intMember = static_cast<int>(value);
    return true;
}

// Leaves the record as it is: with _mB at -3 this returns 50 while _mB still reads -3.
double ballMass(const Constants& c) {
    // Written so that NaN, too, falls back to the default.
    return c._mB > 0 ? c._mB : Constants{}._mB;
}

// The counts are widened to int64 before they are multiplied, so the product cannot overflow int.
// The defaults give 2 * 20 + 2 = 42.
std::int64_t bodyCount(const Constants& c) {
    // A chain always has two nodes or more; no chains and no balls count as zero.
    std::int64_t chains = std::max(c._cnt_pel, 0);
    std::int64_t nodes = std::max(c._cnt_nodes, 2);
    std::int64_t balls = std::max(c._cnt_balls, 0);
    // At most 2^31 * 2^31 + 2^31, well inside int64.
    return chains * nodes + balls;
}

// Order matters to constantsNotes, which puts these lines after its own and drops from the end
// when there are too many: first the two values that are worked around, then the rest in table
// order.
std::vector<std::string> constantWarnings(const Constants& c, const std::string& name) {
    std::vector<std::string> warnings;
    if (c._cnt_pel < 0) {
        warnings.push_back(name + ": _cnt_pel " + formatInt(c._cnt_pel) +
                           " is negative; building no chains");
    }
    if (!(c._mB > 0)) {
        warnings.push_back(name + ": _mB " + formatReal(c._mB) + " is not a mass; using " +
                           formatReal(ballMass(c)));
    }
    for (const ConstantField& field : fields) {
        const ConstantKey& key = field.key;
        // The two above are worked around and said so; the other counts have no lowest value.
        if (!field.realMember || std::strcmp(key.name, "_mB") == 0) continue;
        // Only reals other than _mB get this far. Rows with lowest `any`, such as _g, pass the
        // next test whatever they hold, so the message needs wording for just the two bounded
        // cases.
        const double value = c.*field.realMember;
        if (meetsLowest(key, value)) continue;
        warnings.push_back(name + ": " + key.name + " " + formatReal(value) + " is not a " + key.what +
                           ": it must be " + (key.lowest == Lowest::zeroOrMore ? "0 or more" : "more than 0") +
                           "; kept as read");
    }
    return warnings;
}

// The result points into the static table, so it is never dangling and must not be freed.
const ConstantKey* findConstantKey(const char* name) {
    const ConstantField* field = name ? findField(name) : nullptr;
    return field ? &field->key : nullptr;
}

// Both ends belong to the range, and NaN is outside it.
bool isSafeValue(const ConstantKey& key, double value) { return value >= key.safeLow && value <= key.safeHigh; }

std::string refusalOf(const ConstantKey& key, double value, const Constants& after) {
    // Tested first, so an infinity is refused even for a row whose safe range is unbounded.
    if (!std::isfinite(value)) return "is not a finite number";
    // An _RB of 0 is refused here as "is not a ball radius (must be above 0)". A _W of -5 goes
    // through, because its row is marked `warned`, and is left to constantWarnings.
    if (key.refusedBelow && !meetsLowest(key, value))
        return std::string("is not a ") + key.what +
               (key.lowest == Lowest::zeroOrMore ? " (must be 0 or more)" : " (must be above 0)");
    // Judges the whole record, not just `key`, because the limit depends on three counts together.
    // If `after` is already too large, a change to an unrelated constant such as _g is refused
    // with this text as well.
    if (!worldSizeError(after).empty())
        return "makes " + formatInt(bodyCount(after)) + " bodies; at most " + formatInt(maxBodies) + " fit";
    return std::string();
}

std::string worldSizeError(const Constants& c, const std::string& name) {
    std::int64_t count = bodyCount(c);
    // Exactly maxBodies still fits. 200 chains of 600 nodes and 2 balls make 120002 bodies and are
    // refused.
    if (count <= maxBodies) {
        return std::string();
    }
    // These clamps repeat the ones in bodyCount and must change with them, or the terms shown
    // would no longer add up to `count`.
    return name + ": " + countTerm("_cnt_pel", c._cnt_pel, std::max(c._cnt_pel, 0)) + " x " +
           countTerm("_cnt_nodes", c._cnt_nodes, std::max(c._cnt_nodes, 2)) + " + " +
           countTerm("_cnt_balls", c._cnt_balls, std::max(c._cnt_balls, 0)) + " makes " +
           formatInt(count) + " bodies; at most " + formatInt(maxBodies) +
           " fit, so no world is built";
}

}  // namespace pelvanto
