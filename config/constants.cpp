// The constants record, its key table and the checks made on it before a World is built.

#include "config/constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "config/constant_fields.h"

namespace pelvanto {

Constants constants;

namespace {

constexpr ConstantType Int = ConstantType::Int;
constexpr ConstantType Real = ConstantType::Real;

// In the order of the record's fields; the reader and the formatter find fields here.
constexpr ConstantField fields[] = {
    {{"_W", Real, true}, nullptr, &Constants::_W},
    {{"_H", Real, true}, nullptr, &Constants::_H},
    {{"_cnt_pel", Int, true}, &Constants::_cnt_pel, nullptr},
    {{"_pel_circle", Int, true}, &Constants::_pel_circle, nullptr},
    {{"_cnt_nodes", Int, true}, &Constants::_cnt_nodes, nullptr},
    {{"_cnt_balls", Int, true}, &Constants::_cnt_balls, nullptr},
    {{"_mB", Real, true}, nullptr, &Constants::_mB},
    {{"_RB", Real, true}, nullptr, &Constants::_RB},
    {{"_kNB", Real, true}, nullptr, &Constants::_kNB},
    {{"_R0", Real, true}, nullptr, &Constants::_R0},
    {{"_kG", Real, true}, nullptr, &Constants::_kG},
    {{"_kVG", Real, true}, nullptr, &Constants::_kVG},
    {{"nodeMass", Real, false}, nullptr, &Constants::nodeMass},
    {{"_g", Real, true}, nullptr, &Constants::_g},
    {{"_kN", Real, true}, nullptr, &Constants::_kN},
    {{"_kV", Real, true}, nullptr, &Constants::_kV},
    {{"_kV2", Real, true}, nullptr, &Constants::_kV2},
    {{"_kA", Real, true}, nullptr, &Constants::_kA},
    {{"_kVx", Real, true}, nullptr, &Constants::_kVx},
    {{"_kVx2", Real, true}, nullptr, &Constants::_kVx2},
    {{"_dt", Real, true}, nullptr, &Constants::_dt},
};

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

// One term of the body count: the key and its value, and what the count takes it as if different.
std::string countTerm(const char* key, int value, std::int64_t counted) {
    std::string term = std::string(key) + " " + formatInt(value);
    if (counted != value) {
        term += " (counted as " + formatInt(counted) + ")";
    }
    return term;
}

}  // namespace

const ConstantField* findFileField(const char* name, std::size_t length) {
    for (const ConstantField& field : fields) {
        if (field.key.inFile && std::strlen(field.key.name) == length &&
            std::memcmp(field.key.name, name, length) == 0) {
            return &field;
        }
    }
    return nullptr;
}

const ConstantField* findField(const char* name) {
    for (const ConstantField& field : fields) {
        if (std::strcmp(field.key.name, name) == 0) {
            return &field;
        }
    }
    return nullptr;
}

const std::vector<ConstantKey>& constantKeys() {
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
    out = field->intMember ? c.*field->intMember : c.*field->realMember;
    return true;
}

bool setConstantValue(Constants& c, const char* name, double value) {
    const ConstantField* field = name ? findField(name) : nullptr;
    if (!field) {
        return false;
    }
    if (field->realMember) {
        c.*field->realMember = value;
        return true;
    }
    // Written so that NaN, too, is refused.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) ||
        std::trunc(value) != value) {
        return false;
    }
    c.*field->intMember = static_cast<int>(value);
    return true;
}

double ballMass(const Constants& c) {
    // Written so that NaN, too, falls back to the default.
    return c._mB > 0 ? c._mB : Constants{}._mB;
}

std::int64_t bodyCount(const Constants& c) {
    // A chain always has two nodes or more; no chains and no balls count as zero.
    std::int64_t chains = std::max(c._cnt_pel, 0);
    std::int64_t nodes = std::max(c._cnt_nodes, 2);
    std::int64_t balls = std::max(c._cnt_balls, 0);
    // At most 2^31 * 2^31 + 2^31, well inside int64.
    return chains * nodes + balls;
}

std::vector<std::string> constantWarnings(const Constants& c, const std::string& name) {
    // Values of no physical sense: what each should be, and whether 0 is allowed.
    struct Sense {
        double Constants::*member;
        const char* key;
        const char* what;
        bool zeroAllowed;
    };
    static constexpr Sense senses[] = {
        {&Constants::_W, "_W", "box width", false},
        {&Constants::_H, "_H", "box height", false},
        {&Constants::_RB, "_RB", "ball radius", false},
        {&Constants::_kNB, "_kNB", "contact stiffness", true},
        {&Constants::_R0, "_R0", "link length", false},
        {&Constants::_kG, "_kG", "spring stiffness", true},
        {&Constants::_kVG, "_kVG", "damping", true},
        {&Constants::_kN, "_kN", "wall stiffness", true},
        {&Constants::_kV, "_kV", "damping", true},
        {&Constants::_kA, "_kA", "bending stiffness", true},
        {&Constants::_dt, "_dt", "time step", false},
    };
    std::vector<std::string> warnings;
    if (c._cnt_pel < 0) {
        warnings.push_back(name + ": _cnt_pel " + formatInt(c._cnt_pel) +
                           " is negative; building no chains");
    }
    if (!(c._mB > 0)) {
        warnings.push_back(name + ": _mB " + formatReal(c._mB) + " is not a mass; using " +
                           formatReal(ballMass(c)));
    }
    for (const Sense& sense : senses) {
        const double value = c.*sense.member;
        // Written so that NaN, too, makes no sense.
        if (sense.zeroAllowed ? value >= 0 : value > 0) continue;
        warnings.push_back(name + ": " + sense.key + " " + formatReal(value) + " is not a " + sense.what +
                           ": it must be " + (sense.zeroAllowed ? "0 or more" : "more than 0") +
                           "; kept as read");
    }
    return warnings;
}

std::string worldSizeError(const Constants& c, const std::string& name) {
    std::int64_t count = bodyCount(c);
    if (count <= maxBodies) {
        return std::string();
    }
    return name + ": " + countTerm("_cnt_pel", c._cnt_pel, std::max(c._cnt_pel, 0)) + " x " +
           countTerm("_cnt_nodes", c._cnt_nodes, std::max(c._cnt_nodes, 2)) + " + " +
           countTerm("_cnt_balls", c._cnt_balls, std::max(c._cnt_balls, 0)) + " makes " +
           formatInt(count) + " bodies; at most " + formatInt(maxBodies) +
           " fit, so no world is built";
}

}  // namespace pelvanto
