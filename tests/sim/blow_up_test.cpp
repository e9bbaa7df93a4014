// The blow-up notice: given once, at the first tick a body is no longer finite, with the
// likely cause ordered by the time step.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "sim/blow_up.h"
#include "tests/sim/world_fixture.h"

namespace pelvanto {
namespace {

using BlowUp = WorldTest;

TEST_F(BlowUp, IsToldOnceAtTheFirstTickABodyIsNotFinite) {
    struct Case {
        const char* name;
        double dt;
        void (*spoil)(World&);
        const char* notice;  // empty: none
    };
    const Case cases[] = {
        {"a finite world", 0.01, [](World&) {}, ""},
        {"a NaN velocity, at the default step", 0.01, [](World& w) { w.bodies[3]->vel.y = std::numeric_limits<double>::quiet_NaN(); },
         "the world blew up at tick 2: 1 of 42 bodies are no longer finite; likely the bodies start too deep in each "
         "other (all in one 20 x 20 square, _RB 15), or _dt 0.01 is too large for the stiffness (the default is "
         "0.01); the run goes on as the physics makes it"},
        {"infinite positions, at a larger step", 0.05,
         [](World& w) {
             w.bodies[40]->pos.x = std::numeric_limits<double>::infinity();
             w.bodies[41]->pos.z = -std::numeric_limits<double>::infinity();
         },
         "the world blew up at tick 2: 2 of 42 bodies are no longer finite; likely _dt 0.05 is too large for the "
         "stiffness (the default is 0.01), or the bodies start too deep in each other (all in one 20 x 20 square, "
         "_RB 15); the run goes on as the physics makes it"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        constants._dt = row.dt;
        auto w = build();
        BlowUpWatch watch;
        EXPECT_EQ(checkBlowUp(watch, *w), "");
        row.spoil(*w);
        EXPECT_EQ(checkBlowUp(watch, *w), row.notice);
        // Never again, however the world goes on.
        EXPECT_EQ(checkBlowUp(watch, *w), "");
        EXPECT_EQ(watch.ticks, 3u);
    }
}

}  // namespace
}  // namespace pelvanto
