// The example worlds: found by name, each read without a remark, every value within its
// safe range (the ranges are those the worlds the README shows stay stable in), and a world
// of a name there is none of refused with the names there are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/constants.h"
#include "config/example_worlds.h"

namespace pelvanto {
namespace {

TEST(ExampleWorlds, EachReadsCleanlyAndStaysWithinTheSafeRanges) {
    std::vector<std::string> names;
    for (const ExampleWorld& w : exampleWorlds()) {
        SCOPED_TRACE(w.name);
        names.push_back(w.name);
        EXPECT_FALSE(w.about.empty()) << "no first line saying what the world is";
        Constants c;
        const ConstantsLoad load = readConstantsFile(w.path, c);
        ASSERT_EQ(load.outcome, ConstantsLoad::Read) << load.reason;
        EXPECT_EQ(constantsNotes(w.path, load, c), std::vector<std::string>{});
        EXPECT_EQ(worldSizeError(c, w.path), "");
        for (const ConstantKey& key : constantKeys()) {
            double value = 0;
            constantValue(c, key.name, value);
            EXPECT_TRUE(isSafeValue(key, value)) << key.name << " " << value << " is outside " << key.safeRange;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ball-pit", "chains", "default", "rings", "rope", "soft-pile"}));
}

TEST(ExampleWorlds, TheDefaultWorldIsTheBuiltInOneAndAnUnknownNameIsRefused) {
    std::string error;
    const auto world = findExampleWorld("default", error);
    ASSERT_TRUE(world) << error;
    Constants c;
    readConstantsFile(world->path, c);
    EXPECT_TRUE(sameConstants(c, Constants{}));
    EXPECT_FALSE(findExampleWorld("nowhere", error));
    EXPECT_NE(error.find("--world nowhere is no example world; there are ball-pit, chains"), std::string::npos) << error;
}

}  // namespace
}  // namespace pelvanto
