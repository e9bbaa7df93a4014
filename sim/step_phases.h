#pragma once
// The phases of a substep over a whole World, each on the World's worker threads when it has
// them, and the workspace that they keep from one substep to the next: the contact grid, the
// worker threads and their candidate buffers. The workspace is made on the first step of a
// World, sized for its bodies, and then reused, so a step allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/broad_phase.h"
#include "sim/step_pool.h"
#include "sim/world.h"

namespace pelvanto {

// Unless a count is set, worlds smaller than this run on one thread, and so does every world
// on fewer cores than parallelMinThreads: on several threads each body gathers its own pairs,
// which doubles the pair work, so a few threads lose to one (measured in bench/).
constexpr std::size_t parallelMinBodies = 500;
constexpr unsigned parallelMinThreads = 6;

struct StepWorkspace {
    // What it was made for; a World that asks for another thread count gets a new one.
    int requestedThreads = 0;
    std::size_t bodies = 0;
    ContactGrid grid;
    std::unique_ptr<StepPool> pool;  // null: everything runs on the calling thread
    std::vector<std::vector<std::uint32_t>> scratch;  // candidate buffer of each thread
    // The bodies whose `dragged` is set, listed once a tick: nothing in a step changes the
    // flag, so the drag phase of its substeps need not read every body. Outside a tick the
    // list is not used.
    std::vector<Body*> draggedBodies;
    bool draggedListed = false;
};

// Lists the dragged bodies for the substeps of one tick; forgets them when it ends.
class DraggedBodiesListed {
public:
    DraggedBodiesListed(World& world, StepWorkspace& ws);
    ~DraggedBodiesListed();
    DraggedBodiesListed(const DraggedBodiesListed&) = delete;
    DraggedBodiesListed& operator=(const DraggedBodiesListed&) = delete;

private:
    StepWorkspace& ws_;
};

// The threads a step of a World of `bodies` bodies uses when `requested` are asked for.
int resolveStepThreads(int requested, std::size_t bodies);

// The World's workspace, made or remade for its current thread request.
StepWorkspace& stepWorkspace(World& world);

// Each phase gives every body the contributions of the serial loop, in its order.
void clearForces(World& world, StepWorkspace& ws);
void applyAllChainForces(World& world, StepWorkspace& ws);
void applyAllBallForces(World& world, StepWorkspace& ws);
void applyAllDragForces(World& world, StepWorkspace& ws);
void applyAllContacts(World& world, StepWorkspace& ws);
void integrateAll(World& world, StepWorkspace& ws);

}  // namespace pelvanto
