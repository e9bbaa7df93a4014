#pragma once
// The physical quantities of a World: what it holds at the end of a tick (energies, momentum,
// centre of mass), and the work done so far by the laws that store no energy, so that the
// energy balance can be followed and the integrator's drift read off as what is left.
//
// All of it is read from outside the step: measuring changes no bit of a trajectory, and a
// World that nobody measures pays nothing. The work is summed substep by substep by a tick of
// its own, stepCountingWork, which runs the very substeps of World::step and, around each,
// evaluates the laws without a potential on copies of the bodies.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/broad_phase.h"
#include "sim/world.h"

namespace pelvanto {

// What a World holds at the end of a tick. Sums go over the bodies that are still finite
// (position and velocity); the others are counted in nonFinite and left out.
struct Quantities {
    double kinetic = 0;    // sum of m (vx^2 + vy^2) / 2
    double gravity = 0;    // sum of m _g y, the height above the floor line y = 0
    double links = 0;      // stored in the link springs
    double contacts = 0;   // stored in the wall and body-to-body penalties
    double momentumX = 0;  // sum of m vx
    double momentumY = 0;
    double centreX = 0;    // the centre of mass; 0 without a finite body
    double centreY = 0;
    double largestSpeed = 0;
    std::size_t nonFinite = 0;
};

// The work done on the bodies so far, from the start of the counting on.
struct WorkDone {
    // Taken out by the damping and friction laws: minus their work, so positive as they slow.
    double dissipated = 0;
    // Done by the mouse spring (its pull and its damping).
    double mouse = 0;
    // Done by the bending law, which has no potential.
    double bending = 0;
};

// The buffers the measures reuse from one call to the next; they start empty.
struct QuantityScratch {
    ContactGrid grid;
    std::vector<std::uint32_t> touching;
    std::vector<std::uint64_t> keys;
    struct Pair {
        std::uint32_t a, b;  // indices in World::bodies, a < b
    };
    std::vector<Pair> pairs;
    // Each step thread's touching bodies, for the grid's search.
    std::vector<std::vector<std::uint32_t>> threadTouching;
    // Per body of the substep under way: its velocity at the start, the damping and friction,
    // the mouse spring.
    std::vector<Vector3> before;
    std::vector<Vector3> damping;
    std::vector<Vector3> mouse;
    // Per node: the bending force of its link 0 and link 1 calls (its neighbour gets minus it),
    // and that neighbour's velocity at the start.
    std::vector<Vector3> bending;
    std::vector<Vector3> neighbourBefore;
};

// The quantities of `world` as it stands.
Quantities measureQuantities(const World& world, QuantityScratch& scratch);

// Kinetic plus stored energy plus what was dissipated, less the work put in from outside the
// potentials: constant but for the integrator's drift.
double energyBalance(const Quantities& q, const WorkDone& work);

// One tick, bit for bit the one World::step runs (and cut short by stepsInterrupted alike),
// adding each substep's work of the damping, friction, mouse and bending laws to `work`: the
// force of each from the state at the substep's start times the body's mean velocity over the
// substep and _dt, the kinetic energy it gave the body.
void stepCountingWork(World& world, WorkDone& work, QuantityScratch& scratch);
// One substep of it, for slow motion, which draws a tick a share of its substeps at a time.
void runSubstepCountingWork(World& world, WorkDone& work, QuantityScratch& scratch);

// Fills scratch.pairs with every pair i < j of world.bodies whose discs overlap as the contact
// pass sees them (the pair law still skips coincident centres), ascending.
void findTouchingPairs(const World& world, QuantityScratch& scratch);

}  // namespace pelvanto
