// The physics section's history and names; standard library only.

#include "ui/physics_view.h"

namespace pelvanto {

// Keeps each series as two deques pushed and popped together, so an index means the same sample in
// both. Trimming happens only on adding: at 25 s, samples from before 15 s go and one at exactly
// 15 stays.
void TimedSeries::add(double now, double value) {
    times.push_back(now);
    values.push_back(value);
    while (!times.empty() && times.front() < now - plotSeconds) {
        times.pop_front();
        values.pop_front();
    }
}

std::vector<float> TimedSeries::floats() const { return std::vector<float>(values.begin(), values.end()); }

void PhysicsHistory::addEnergies(double now, double kineticEnergy, double gravityEnergy, double storedEnergy,
                                 double dissipatedEnergy, double balanceEnergy) {
    kinetic.add(now, kineticEnergy);
    gravity.add(now, gravityEnergy);
    stored.add(now, storedEnergy);
    dissipated.add(now, dissipatedEnergy);
    balance.add(now, balanceEnergy);
}

// Walks the chains with `first` as the index where each begins. With sizes {30, 10}, body 34 is
// node 5 of chain 2, and body 41, past both, is ball 2.
std::string bodyName(std::size_t index, const std::vector<std::size_t>& chainSizes) {
    const std::string body = " (body " + std::to_string(index) + ")";
    std::size_t first = 0;
    for (std::size_t c = 0; c < chainSizes.size(); ++c) {
        if (index < first + chainSizes[c])
            return "node " + std::to_string(index - first + 1) + " of chain " + std::to_string(c + 1) + body;
        first += chainSizes[c];
    }
    return "ball " + std::to_string(index - first + 1) + body;
}

}  // namespace pelvanto
