// The desktop program's command line: recording options combine with --seed, a replay brings
// its own seed and constants, and each option that takes a file needs one.

#include <gtest/gtest.h>

#include "app/options.h"

namespace pelvanto {
namespace {

TEST(AppOptions, RecordReplayAndFinalStateCombineAsTheyMay) {
    struct Case {
        const char* name;
        // The arguments come without the program's name. The conflicts are listed with the
        // excluded option both before and after --replay or --state, so the parser cannot depend
        // on their order.
        std::vector<std::string> args;
        const char* error;  // null when the line is accepted
    };
    const Case cases[] = {
        {"record with a seed", {"--seed", "5", "--record", "r.replay", "--final-state", "s.txt"}, nullptr},
        {"replay recorded again", {"--replay", "a.replay", "--record", "b.replay"}, nullptr},
        {"replay with a seed", {"--replay", "a.replay", "--seed", "3"},
         "--replay takes the seed and the constants from its file; --seed cannot go with it"},
        {"replay with constants", {"--config", "c.ini", "--replay", "a.replay"},
         "--replay takes the seed and the constants from its file; --config cannot go with it"},
        {"final state without a file", {"--final-state"}, "--final-state needs an argument"},
        {"a saved state with its final state", {"--state", "a.state", "--final-state", "s.txt"}, nullptr},
        {"a saved state with a seed", {"--state", "a.state", "--seed", "3"},
         "--state takes the seed, the constants and the tick from its file; --seed cannot go with it"},
        {"a saved state with constants", {"--config", "c.ini", "--state", "a.state"},
         "--state takes the seed, the constants and the tick from its file; --config cannot go with it"},
        {"a saved state replayed", {"--state", "a.state", "--replay", "a.replay"},
         "--state takes the seed, the constants and the tick from its file; --replay cannot go with it"},
        {"a saved state recorded", {"--state", "a.state", "--record", "b.replay"},
         "--state takes the seed, the constants and the tick from its file; --record cannot go with it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The result is empty when the line is refused, and error then holds the reason.
        const auto o = parseAppOptions(c.args, error);
        if (!c.error) {
            ASSERT_TRUE(o) << error;
            // An accepted line has no message to compare, so its case ends here.
            continue;
        }
        EXPECT_FALSE(o);
        // The whole text is compared, so a change of wording in the parser has to be made in the
        // table as well. The message must name the very option that cannot stay.
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The loop checks only that this line is accepted; it is parsed again to see that the values
    // arrive, the seed as a number and the paths unchanged.
    const auto o = parseAppOptions({"--seed", "5", "--record", "r.replay", "--final-state", "s.txt"}, error);
    // The test must stop here on a refusal, because the lines below read through the optional
    // result.
    ASSERT_TRUE(o);
    EXPECT_EQ(o->seed, 5u);
    EXPECT_EQ(o->recordPath, "r.replay");
    EXPECT_EQ(o->finalStatePath, "s.txt");
}

}  // namespace
}  // namespace pelvanto
