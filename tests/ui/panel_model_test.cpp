// The panel's model driven through its own functions: which values it takes, where they go,
// which it refuses and why, what a change does to the next step, and the recent figures.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "config/constants.h"
#include "sim/world.h"
#include "tests/config/constants_state.h"
#include "ui/panel_model.h"

namespace pelvanto {
namespace {

class PanelModelTest : public ::testing::Test {
protected:
    void TearDown() override { constants = Constants{}; }

    // A world of a chain and balls from the current constants, stepped `ticks` times.
    static std::unique_ptr<World> stepped(int ticks) {
        auto w = std::make_unique<World>();
        w->build(3);
        for (int i = 0; i < ticks; ++i) w->step();
        return w;
    }

    static void expectSamePositions(const World& a, const World& b) {
        ASSERT_EQ(a.bodies.size(), b.bodies.size());
        for (std::size_t i = 0; i < a.bodies.size(); ++i) {
            SCOPED_TRACE("body " + std::to_string(i));
            // Exact on purpose: the same constants give the same bits.
            EXPECT_EQ(a.bodies[i]->pos.x, b.bodies[i]->pos.x);
            EXPECT_EQ(a.bodies[i]->pos.y, b.bodies[i]->pos.y);
        }
    }
};

TEST_F(PanelModelTest, EveryFileKeyIsOfferedOnceWithAMeaning) {
    std::size_t inFile = 0;
    for (const ConstantKey& key : constantKeys()) inFile += key.inFile;
    ASSERT_EQ(panelConstants().size(), inFile);
    for (const ConstantKey& c : panelConstants()) {
        SCOPED_TRACE(c.name);
        double value = 0;
        EXPECT_TRUE(constantValue(Constants{}, c.name, value)) << "not a key of the record";
        EXPECT_GT(std::string(c.meaning).size(), 5u);
    }
}

TEST_F(PanelModelTest, RefusesValuesThatWouldBreakTheWorldAndChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double value;
        const char* reason;  // a part of the message
    };
    const Row rows[] = {
        {"_kV", nan, "not a finite number"},        // a coefficient that is no number
        {"_g", -inf, "not a finite number"},        // nor infinite
        {"_W", inf, "not a finite number"},         // nor a size fixed at build
        {"_RB", 0, "not a ball radius"},            // a ball of no size
        {"_R0", -1, "not a link length"},           // nodes of negative size
        {"_mB", 0, "not a mass"},                   // a ball that cannot be moved
        {"_mB", -5, "not a mass"},
        {"_dt", 0, "not a time step"},              // time that stands still
        {"_dt", -0.01, "not a time step"},          // or runs back
        {"_cnt_balls", 100001, "at most 100000"},   // over the body limit
        {"_cnt_pel", 5001, "at most 100000"},       // 5001 chains of 20 nodes: 100020 bodies
        {"_cnt_nodes", 2.5, "whole number"},        // an int that is not whole
        {"_cnt_balls", 3e9, "whole number"},        // nor in int's range
        {"nodeMass", 5, "not a constant of consts.ini"},  // no key of the file
        {"_nothing", 1, "not a constant of consts.ini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.value));
        constants = Constants{};
        PanelModel model;
        model.pending = constants;
        auto before = stepped(0);
        EXPECT_FALSE(setPanelConstant(model, constants, row.name, row.value));
        EXPECT_NE(model.message.find(row.reason), std::string::npos) << model.message;
        EXPECT_NE(model.message.find("nothing changed"), std::string::npos) << model.message;
        expectState(constants, {});
        expectState(model.pending, {});
        // The world the refused value would have run goes on as it was.
        expectSamePositions(*stepped(2), *[&] {
            auto w = std::move(before);
            for (int i = 0; i < 2; ++i) w->step();
            return w;
        }());
    }
}

TEST_F(PanelModelTest, CoefficientsChangeTheNextStepAndBuildSizesWaitForARestart) {
    constants._cnt_pel = 1;
    constants._cnt_nodes = 6;
    constants._cnt_balls = 3;
    PanelModel model;
    model.pending = constants;
    auto world = stepped(5);

    // _kV from the next step on: the same as a world that had it all along from here.
    ASSERT_TRUE(setPanelConstant(model, constants, "_kV", 0.5));
    EXPECT_EQ(constants._kV, 0.5);
    auto reference = stepped(0);
    constants._kV = 0;
    for (int i = 0; i < 5; ++i) reference->step();
    constants._kV = 0.5;
    world->step();
    reference->step();
    expectSamePositions(*world, *reference);
    auto undamped = stepped(0);
    for (int i = 0; i < 6; ++i) {
        constants._kV = 0;
        undamped->step();
    }
    constants._kV = 0.5;
    EXPECT_NE(world->bodies.back()->vel.y, undamped->bodies.back()->vel.y) << "_kV had no effect";

    // A size fixed at build: shown, pending, and the running constants untouched.
    ASSERT_TRUE(setPanelConstant(model, constants, "_cnt_balls", 7));
    EXPECT_EQ(model.pending._cnt_balls, 7);
    EXPECT_EQ(constants._cnt_balls, 3);
    for (const ConstantKey& c : panelConstants()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPending(model, constants, c), std::string(c.name) == "_cnt_balls");
    }
    EXPECT_TRUE(model.message.empty());
}

TEST_F(PanelModelTest, TypedTextIsReadAsConstsIniReadsANumberAndNothingElse) {
    struct Row {
        const char* name;
        const char* text;
        bool taken;
        double value;  // the pending value after the row
    };
    const Row rows[] = {
        {"_kV", "0.5", true, 0.5},
        {"_kV", "1e-3", true, 0.001},
        {"_kV", "-.25", true, -0.25},        // no sense as a damping, but a number: taken, with a warning
        {"_kV", "0,5", false, 0},            // the decimal point is a point whatever the locale
        {"_kV", "0.5x", false, 0},           // the whole text is one number
        {"_kV", "", false, 0},
        {"_kV", "nan", false, 0},
        {"_cnt_balls", "7", true, 7},
        {"_cnt_balls", "7.5", false, 2},     // a count is a whole number
        {"_cnt_balls", "1e2", false, 2},     // written as consts.ini writes a count
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " '" + row.text + "'");
        constants = Constants{};
        PanelModel model;
        model.pending = constants;
        EXPECT_EQ(setPanelConstantText(model, constants, row.name, row.text), row.taken) << model.message;
        double value = -1;
        constantValue(model.pending, row.name, value);
        EXPECT_EQ(value, row.value);
        if (!row.taken) {
            EXPECT_NE(model.message.find("nothing changed"), std::string::npos) << model.message;
        }
    }
}

TEST_F(PanelModelTest, DefaultsBringEveryValueBackAndTheSizesWaitForARestart) {
    constants._cnt_balls = 5;
    constants._kG = 300;
    PanelModel model;
    model.pending = constants;
    ASSERT_TRUE(setPanelConstant(model, constants, "_kV", 0.5));
    ASSERT_TRUE(setPanelConstant(model, constants, "_RB", 9));
    setPanelDefaults(model, constants);
    EXPECT_TRUE(sameConstants(model.pending, Constants{}));
    EXPECT_EQ(constants._kV, 0) << "a coefficient comes back at once";
    EXPECT_EQ(constants._kG, 100);
    EXPECT_EQ(constants._cnt_balls, 5) << "a size waits for a restart";
    EXPECT_EQ(constants._RB, 15) << "never taken, so the world's own";
    EXPECT_NE(model.message.find("wait for Restart"), std::string::npos) << model.message;
}

TEST_F(PanelModelTest, FiguresCoverTheLastWholeSecond) {
    RecentTimes t;
    // Second one: 3 ticks and 2 frames; the sample at 1.2 s opens the second after it.
    t.addTick(10.0, 0.002);
    t.addFrame(10.1, 0.004);
    t.addTick(10.5, 0.006);
    t.addFrame(10.6, 0.001);
    t.addTick(10.9, 0.001);
    EXPECT_EQ(t.last.ticks, 0u) << "no second is over yet";
    t.addTick(11.2, 0.003);
    EXPECT_EQ(t.last.ticks, 3u);
    EXPECT_EQ(t.last.frames, 2u);
    EXPECT_NEAR(t.last.stepSeconds, 0.009, 1e-15);
    EXPECT_EQ(t.last.stepMax, 0.006);
    EXPECT_EQ(t.last.frameMax, 0.004);
    EXPECT_NEAR(t.lastSpan, 1.2, 1e-12);
    EXPECT_EQ(t.current.ticks, 1u) << "the sample that opened the new second is in it";
}

}  // namespace
}  // namespace pelvanto
