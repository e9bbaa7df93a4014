#pragma once
// Saved moments of a run: the state file `pelvanto-state 1`, its reader and writer, and the
// capture and restoring of a World. A state holds everything the next tick reads (the seed,
// the constants, the tick, the mouse and every body's full state), every real written so
// that it reads back to the same bits, so a loaded state runs on to the very bytes of the
// run it was saved from, on any thread count.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "config/constants.h"
#include "sim/world.h"

namespace pelvanto {

class OutputFile;

// One body as a state holds it. Mass and radius are kept, not derived: a radius follows
// the _R0 a node was built with, which the panel may have changed since.
struct SavedBody {
    Vector3 pos;
    Vector3 vel;
    Vector3 force;  // what the last substep summed; not read by the next tick, but printed
    double mass = 0;
    double radius = 0;
};

struct SavedState {
    std::uint32_t seed = 1;
    Constants constants;
    std::uint64_t tick = 0;
    bool held = false;          // the mouse holds body heldBody, pulling it towards target
    std::uint64_t heldBody = 0;
    Vector3 target;
    std::vector<SavedBody> bodies;  // in World::bodies order
};

// The moment `world` is at: built from `c` with `seed`, `tick` ticks done.
SavedState captureState(const World& world, std::uint32_t seed, const Constants& c, std::uint64_t tick);

// Puts the bodies and the mouse of `state` into `world`, which must have been built from
// state.constants (any seed): the same number of bodies, in the same chains.
void restoreState(World& world, const SavedState& state);

// The file's whole text.
std::string stateFileText(const SavedState& state);

// Writes the state into the claimed file (WriteMode::Replace): a new file beside it, renamed
// over it once whole. False, with `error` set, when it cannot; the file is then as it was.
bool writeStateFile(OutputFile& file, const SavedState& state, std::string& error);

// The state in `in`, read from the file `name`. On a broken file: nullopt, and `error` is one
// line "NAME:LINE: what is wrong".
std::optional<SavedState> readState(std::istream& in, const std::string& name, std::string& error);

// The same from the file at `path`, which must be a regular file (never a folder, a FIFO or
// a device, which could hold the reader for ever).
std::optional<SavedState> readStateFile(const std::string& path, std::string& error);

}  // namespace pelvanto
