#pragma once
// Whole-record comparisons for the constants tests: a state is the defaults plus named changes.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/constants.h"

namespace pelvanto {

// Key name and its expected text as formatConstant writes it.
using Changes = std::vector<std::pair<std::string, std::string>>;

// Every constant as text, by key; a failed comparison prints both maps whole.
inline std::map<std::string, std::string> describe(const Constants& c) {
    std::map<std::string, std::string> state;
    for (const ConstantKey& key : constantKeys()) {
        state[key.name] = formatConstant(c, key);
    }
    return state;
}

inline void expectState(const Constants& c, const Changes& changes) {
    std::map<std::string, std::string> expected = describe(Constants{});
    for (const auto& [key, text] : changes) {
        expected[key] = text;
    }
    EXPECT_EQ(describe(c), expected);
}

}  // namespace pelvanto
