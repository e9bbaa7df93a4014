#pragma once
// What the panel's physics section shows, kept apart from its widgets so that it can be filled
// and tested without a window: the energies, step and frame times of the last 10 seconds, the
// held body's readout and the drawing keys with their scales. Standard library only.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace pelvanto {

// How far back the plots reach, in seconds of the steady clock.
constexpr double plotSeconds = 10;

// Values with the time each was taken, the older than plotSeconds dropped.
struct TimedSeries {
    std::deque<double> times;
    std::deque<double> values;

    void add(double now, double value);
    // The values as floats, oldest first, for the plot widget.
    std::vector<float> floats() const;
};

// The plotted quantities, by name in the order they are drawn.
struct PhysicsHistory {
    TimedSeries kinetic, gravity, stored, dissipated, balance;
    TimedSeries stepMs, frameMs;

    // After a tick: the energies as measured (stored: links and contacts).
    void addEnergies(double now, double kineticEnergy, double gravityEnergy, double storedEnergy,
                     double dissipatedEnergy, double balanceEnergy);
};

// The body the mouse holds, as the panel reads it out.
struct HeldReadout {
    bool held = false;
    std::string name;  // "ball 2 (body 42)", "node 5 of chain 1 (body 4)"
    double x = 0, y = 0, speed = 0, forceX = 0, forceY = 0;
};

// The name of body `index` of World::bodies in a world of `chainSizes` chains (node counts in
// order) followed by its balls, counted from 1 as a user does.
std::string bodyName(std::size_t index, const std::vector<std::size_t>& chainSizes);

struct PhysicsView {
    const PhysicsHistory* history = nullptr;
    HeldReadout held;
    bool velocity = false, forces = false, trails = false, drag = false;  // the drawing keys' states
    double velocitySeconds = 0;  // of the velocity arrows; 0 when none are drawn
    double forceScale = 0;       // box pixels per unit of force; 0 when none are drawn
};

}  // namespace pelvanto
