// docs/consts.md, which the manual pages and the example consts.ini are made from, says of
// every key what the constants table says.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/constants.h"

namespace pelvanto {
namespace {

// The row docs/consts.md should hold for `key`.
std::string expectedRow(const ConstantKey& key) {
    const bool real = key.type == ConstantType::Real;
    std::string refused = real ? "not finite" : "not a whole number";
    if (key.refusedBelow) refused += key.lowest == Lowest::zeroOrMore ? ", below 0" : ", 0 or less";
    if (std::string(key.unit) == "count") refused += ", a world over " + std::to_string(maxBodies) + " bodies";
    if (!key.used) refused = "every change (shown read-only)";
    const char* when = !key.used ? "never" : key.atBuild ? "at restart" : "next step";
    return std::string("| `") + key.name + "` | " + (real ? "real" : "int") + " | " + formatConstant(Constants{}, key) +
           " | " + key.unit + " | " + key.meaning + " | " + key.safeRange + " | " + when + " | " + refused + " |";
}

TEST(ConstantsDoc, TheKeyTableOfTheDocsIsTheConstantsTable) {
    std::ifstream in(PELVANTO_SOURCE_DIR "/docs/consts.md");
    ASSERT_TRUE(in);
    std::vector<std::string> documented;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("| `", 0) == 0) documented.push_back(line);
    std::vector<std::string> expected;
    for (const ConstantKey& key : constantKeys())
        if (key.inFile) expected.push_back(expectedRow(key));
    ASSERT_EQ(documented.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(documented[i], expected[i]);
}

}  // namespace
}  // namespace pelvanto
