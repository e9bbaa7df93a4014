// The quantities of a World against closed forms and against the force laws, and the work
// tally's tick against World::step, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sim/quantities.h"
#include "tests/sim/world_fixture.h"
#include "tests/sim/world_hash.h"

namespace pelvanto {
namespace {

// A world of one kind of chain and some balls, every body put at its place, at rest.
struct Layout {
    int chains, nodes, ring, balls;
    std::vector<Vector3> places;  // of the bodies, in the order of World::bodies
};

class Quantity : public WorldTest {
protected:
    std::unique_ptr<World> buildPlaced(const Layout& layout) {
        constants._cnt_pel = layout.chains;
        constants._cnt_nodes = layout.nodes;
        constants._pel_circle = layout.ring;
        constants._cnt_balls = layout.balls;
        auto w = build();
        if (w->bodies.size() == layout.places.size())
            for (std::size_t i = 0; i < layout.places.size(); ++i) w->bodies[i]->pos = layout.places[i];
        return w;
    }
};

double storedEnergy(const World& w, QuantityScratch& s) {
    const Quantities q = measureQuantities(w, s);
    return q.links + q.contacts;
}

// Every force the step gives the bodies of `w` at their places: what stepping would add.
void applyAllForces(World& w) {
    for (Body* b : w.bodies) b->force = {};
    for (Chain& chain : w.chains)
        for (Node& n : chain) applyChainForces(n);
    applyBallForces(w.balls);
    applyContactsAllPairs({w.boxH, w.boxW}, w.bodies);
}

TEST_F(Quantity, FallingBallTradesKineticForGravityAsTheIntegratorMovesIt) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 1;
    auto w = build();
    Body& ball = *w->bodies[0];
    const double y0 = 300;
    ball.pos = {400, y0, 0};
    const double m = ball.mass, g = constants._g, dt = constants._dt;
    QuantityScratch s;
    WorkDone work;
    const double start = energyBalance(measureQuantities(*w, s), work);
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        stepCountingWork(*w, work, s);
        // Semi-implicit Euler: after k substeps v = -g dt k and y = y0 - g dt^2 k (k + 1) / 2.
        const double k = substepsPerTick * tick;
        const Quantities q = measureQuantities(*w, s);
        EXPECT_NEAR(q.kinetic, m * (g * dt * k) * (g * dt * k) / 2, 1e-12 * q.kinetic);
        EXPECT_NEAR(q.gravity, m * g * (y0 - g * dt * dt * k * (k + 1) / 2), 1e-12 * q.gravity);
        EXPECT_NEAR(q.momentumY, -m * g * dt * k, 1e-12 * m * g * dt * k);
        EXPECT_EQ(q.momentumX, 0);
        EXPECT_EQ(q.links + q.contacts, 0);
        EXPECT_EQ(work.dissipated + work.mouse + work.bending, 0);
        // The drift of this integrator on a free fall, m g^2 dt^2 / 2 lost per substep.
        EXPECT_NEAR(energyBalance(q, work) - start, -m * g * g * dt * dt * k / 2, 1e-9 * m * g * y0);
    }
}

TEST_F(Quantity, StoredEnergiesMatchClosedForms) {
    constants._g = 0;
    struct Case {
        const char* name;
        Layout layout;
        double links, contacts;
    } cases[] = {
        // Each of the ring's two links is a spring.
        {"ring of two at 20 apart", {1, 2, 1, 0, {{100, 100}, {120, 100}}}, 2 * 100.0 * 125 / 3, 0},
        // The nodes (radius 6) also overlap by 2 where they are linked.
        {"open chain of three, both links at 10", {1, 3, 0, 0, {{100, 100}, {110, 100}, {120, 100}}}, 2 * 100.0 * 125 / 3,
         2 * 150.0 * 8 / 3},
        // Links at rest, and no link at all between the two nodes of an open chain of two.
        {"open chain of two, 40 apart", {1, 2, 0, 0, {{100, 100}, {140, 100}}}, 0, 0},
        {"two balls pressed 5 into each other", {0, 0, 0, 2, {{200, 200}, {225, 200}}}, 0, 150.0 * 125 / 3},
        {"balls exactly touching", {0, 0, 0, 2, {{200, 200}, {230, 200}}}, 0, 0},
        {"ball 3 into the floor", {0, 0, 0, 1, {{200, 12}}}, 0, 100.0 * 27 / 3},
        {"ball 2 into the right wall and 1 into the ceiling", {0, 0, 0, 1, {{787, 586}}}, 0, 100.0 * (8 + 1) / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = buildPlaced(c.layout);
        ASSERT_EQ(w->bodies.size(), c.layout.places.size());
        QuantityScratch s;
        const Quantities q = measureQuantities(*w, s);
        EXPECT_NEAR(q.links, c.links, 1e-9 * (1 + c.links));
        EXPECT_NEAR(q.contacts, c.contacts, 1e-9 * (1 + c.contacts));
    }
}

TEST_F(Quantity, StoredEnergiesArePotentialsOfTheForcesTheStepApplies) {
    // No gravity and no bending (which has no potential); bodies at rest feel no damping or
    // friction: what remains of the force on every body must be minus the energy's gradient.
    constants._g = 0;
    constants._kA = 0;
    struct Case {
        const char* name;
        Layout layout;
    } cases[] = {
        {"bent chain, one link stretched, one compressed", {1, 3, 0, 0, {{100, 100}, {117, 103}, {125, 111}}}},
        {"ring of two, stretched", {1, 2, 1, 0, {{300, 300}, {318, 305}}}},
        {"ring of three squeezed", {1, 3, 1, 0, {{300, 300}, {310, 302}, {303, 309}}}},
        {"ball deep in a corner", {0, 0, 0, 1, {{9, 7}}}},
        {"three balls pressed together on the floor", {0, 0, 0, 3, {{100, 14}, {124, 16}, {110, 38}}}},
        {"chain node inside a ball", {1, 2, 0, 1, {{400, 300}, {414, 300}, {420, 310}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = buildPlaced(c.layout);
        ASSERT_EQ(w->bodies.size(), c.layout.places.size());
        applyAllForces(*w);
        QuantityScratch s;
        ASSERT_GT(storedEnergy(*w, s), 1);
        for (std::size_t i = 0; i < w->bodies.size(); ++i) {
            Body& b = *w->bodies[i];
            for (double Vector3::*axis : {&Vector3::x, &Vector3::y}) {
                SCOPED_TRACE("body " + std::to_string(i) + (axis == &Vector3::x ? " x" : " y"));
                const double h = 1e-5;
                const double at = b.pos.*axis;
                b.pos.*axis = at + h;
                const double up = storedEnergy(*w, s);
                b.pos.*axis = at - h;
                const double down = storedEnergy(*w, s);
                b.pos.*axis = at;
                const double force = b.force.*axis;
                // Central differences of a cubic: error of order h^2 times its third derivative.
                EXPECT_NEAR(-(up - down) / (2 * h), force, 1e-5 * (1 + std::fabs(force)));
            }
        }
    }
}

TEST_F(Quantity, MomentumCentreAndSpeedLeaveOutBodiesNoLongerFinite) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 3;
    constants._mB = 2;
    auto w = build();
    w->balls[0].pos = {100, 100, 0};
    w->balls[0].vel = {3, 4, 0};
    w->balls[1].pos = {300, 200, 0};
    w->balls[1].vel = {-1, 0, 0};
    w->balls[2].pos = {500, std::numeric_limits<double>::quiet_NaN(), 0};
    w->balls[2].vel = {1e6, 0, 0};
    QuantityScratch s;
    const Quantities q = measureQuantities(*w, s);
    EXPECT_EQ(q.nonFinite, 1u);
    EXPECT_DOUBLE_EQ(q.momentumX, 2 * 3 - 2 * 1);
    EXPECT_DOUBLE_EQ(q.momentumY, 2 * 4);
    EXPECT_DOUBLE_EQ(q.kinetic, 25 + 1);
    EXPECT_DOUBLE_EQ(q.gravity, 2 * 10 * (100 + 200));
    EXPECT_DOUBLE_EQ(q.centreX, 200);
    EXPECT_DOUBLE_EQ(q.centreY, 150);
    EXPECT_DOUBLE_EQ(q.largestSpeed, 5);
}

TEST_F(Quantity, CountingTheWorkChangesNoBitOfTheTrajectoryAndCountsAlikeOnAnyThreads) {
    struct Case {
        const char* name;
        int chains, balls;
    } cases[] = {
        {"the default world, all pairs", 2, 2},
        {"chains and a crowd through the grid", 6, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constants._cnt_pel = c.chains;
        constants._cnt_balls = c.balls;
        constants._RB = 6;
        constants._kV = 0.3;
        auto plain = build(7);
        plain->setStepThreads(4);
        plain->bodies[3]->dragged = true;
        plain->bodies[3]->target = {600, 400, 0};
        for (int t = 0; t < 40; ++t) plain->step();
        WorkDone first;
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            auto counted = build(7);
            counted->setStepThreads(threads);
            counted->bodies[3]->dragged = true;
            counted->bodies[3]->target = {600, 400, 0};
            QuantityScratch s;
            WorkDone work;
            for (int t = 0; t < 40; ++t) stepCountingWork(*counted, work, s);
            EXPECT_EQ(stateHash(*plain), stateHash(*counted));
            EXPECT_NE(work.dissipated, 0);
            EXPECT_NE(work.mouse, 0);
            if (threads == 1) first = work;
            // Exact on purpose: every body's sums are formed in one order.
            EXPECT_EQ(work.dissipated, first.dissipated);
            EXPECT_EQ(work.mouse, first.mouse);
            EXPECT_EQ(work.bending, first.bending);
        }
    }
}

TEST_F(Quantity, AKeptScratchFindsTheContactsAFreshOneFinds) {
    // A lattice of balls along the floor, 25 a row, settling; after a tick the first is put onto
    // the last, a pair far apart in the cells of every build before.
    constants._cnt_pel = 0;
    constants._cnt_balls = 300;
    constants._RB = 6;
    constants._kV = 20;
    const auto run = [this](bool keep) {
        auto w = build(7);
        for (std::size_t i = 0; i < w->bodies.size(); ++i)
            w->bodies[i]->pos = {20.0 + 12 * double(i % 25), 6.0 + 12 * double(i / 25), 0};
        QuantityScratch kept;
        WorkDone work;
        for (int t = 0; t < 3; ++t) {
            if (t == 1) w->bodies[0]->pos = {w->bodies[299]->pos.x + 8, w->bodies[299]->pos.y, 0};
            for (int i = 0; i < substepsPerTick; ++i) {
                QuantityScratch fresh;
                runSubstepCountingWork(*w, work, keep ? kept : fresh);
            }
        }
        return work;
    };
    // Exact on purpose: each body's frictions are added in one order.
    EXPECT_EQ(run(true).dissipated, run(false).dissipated);
}

TEST_F(Quantity, EnergyBalanceHoldsWithinTheIntegratorsDrift) {
    // The default world of seed 3 once its start burst is over (200 ticks), then 300 ticks
    // under each set of laws. Measured: 3.4e-5, 1.4e-5 and 2.5e-3 of the energy turned over.
    struct Case {
        const char* name;
        double kV, kVG, kVx;
        bool drag;
        double bound;  // largest |balance - start| over the run, as a share of the energy turned over
    } cases[] = {
        {"no damping, no friction", 0, 0, 0, false, 3e-4},
        {"the default damping and friction", 0, 50, 5, false, 1.5e-4},
        {"all damping on and a drag", 0.5, 50, 5, true, 0.025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constants = Constants{};
        auto w = build(3);
        for (int t = 0; t < 200; ++t) w->step();
        constants._kV = c.kV;
        constants._kVG = c.kVG;
        constants._kVx = c.kVx;
        if (c.drag) {
            w->bodies[10]->dragged = true;
            w->bodies[10]->target = {500, 400, 0};
        }
        QuantityScratch s;
        WorkDone work;
        const Quantities q0 = measureQuantities(*w, s);
        const double start = energyBalance(q0, work);
        double worst = 0;
        for (int t = 0; t < 300; ++t) {
            stepCountingWork(*w, work, s);
            worst = std::fmax(worst, std::fabs(energyBalance(measureQuantities(*w, s), work) - start));
        }
        const double turnedOver = start + std::fabs(work.dissipated) + std::fabs(work.mouse) + std::fabs(work.bending);
        EXPECT_LE(worst, c.bound * turnedOver);
    }
}

TEST_F(Quantity, DriftHalvesWithTheTimeStep) {
    // The same 3 seconds at three time steps: the balance's drift must shrink as the
    // integrator's error does, in proportion to _dt under gravity (m g^2 dt^2 / 2 a substep)
    // and to its square without, and the dissipated energy stay the same; a work left out or
    // miscounted stays whatever the step.
    struct Case {
        const char* name;
        double g, kV;
        double ratio;  // of the drifts at one step and at half of it
        std::vector<Body> balls;  // places, velocities and drags; radius 15, mass 50
    } cases[] = {
        // Measured drifts 114, 54, 27 (the mouse), 4.7, 2.3, 1.2 (sliding), 0.88, 0.21, 0.053
        // (rubbing).
        {"a ball pulled off the floor, swinging under the mouse", 10, 0.5, 2, {[] {
             Body b = ballAt(200, 13);
             b.vel = {5, 0, 0};
             b.dragged = true;
             b.target = {260, 90, 0};
             return b;
         }()}},
        {"a ball sliding to rest along the floor", 10, 0, 2, {[] {
             Body b = ballAt(200, 14);
             b.vel = {80, 0, 0};
             return b;
         }()}},
        {"two balls rubbing past each other", 0, 0, 4, {[] {
             Body b = ballAt(200, 300);
             b.vel = {60, 0, 0};
             return b;
         }(), ballAt(240, 275)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double drift[3];
        double dissipated[3];
        for (int k = 0; k < 3; ++k) {
            constants = Constants{};
            constants._cnt_pel = 0;
            constants._cnt_balls = int(c.balls.size());
            constants._g = c.g;
            constants._kV = c.kV;
            constants._dt = 0.01 / (1 << k);
            auto w = build();
            for (std::size_t i = 0; i < c.balls.size(); ++i) w->balls[i] = c.balls[i];
            QuantityScratch s;
            WorkDone work;
            const double start = energyBalance(measureQuantities(*w, s), work);
            for (int t = 0; t < 10 << k; ++t) stepCountingWork(*w, work, s);
            drift[k] = energyBalance(measureQuantities(*w, s), work) - start;
            dissipated[k] = work.dissipated;
        }
        EXPECT_GT(dissipated[0], 0);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("from _dt " + std::to_string(0.01 / (1 << k)));
            EXPECT_NEAR(drift[k] / drift[k + 1], c.ratio, 0.1 * c.ratio);
            EXPECT_NEAR(dissipated[k + 1], dissipated[0], 0.02 * dissipated[0]);
        }
    }
}

}  // namespace
}  // namespace pelvanto
