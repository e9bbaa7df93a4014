#pragma once
// The simulated world: its records, its construction and its step.
// Plain records with public fields; the force laws are free functions over them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace pelvanto {

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;

    // sqrt(x*x + y*y + z*z), summed in that order.
    double length() const;
    // Divides by the length in place; callers never pass a zero vector.
    void normalize();
};

// One round body; a ball is a plain Body, a chain node extends it.
struct Body {
    Vector3 vel;
    Vector3 pos;
    Vector3 force;  // cleared each substep, summed into by every force law
    double mass = 0;
    double radius = 0;
    bool dragged = false;
    Vector3 target;  // where the mouse spring pulls; read only while dragged

    // Draws two values from the generator for a random start point in the start square.
    Body();
};

struct Node : Body {
    Node* link[2] = {nullptr, nullptr};  // predecessor, successor; non-owning
    Vector3 dir;       // scratch of the chain forces: unit vector from the neighbour to this node
    double len = 0;    // scratch of the chain forces: distance to that neighbour

    // A Body with mass nodeMass and radius _R0 / 2.5.
    Node();
};

// A list never moves a node once inserted: links, World::bodies and World::dragged point into it.
using Chain = std::list<Node>;

// The box as the contact laws see it: boxH bounds y, boxW bounds x.
struct Box {
    double boxH = 0;
    double boxW = 0;
};

// The reusable buffers and worker threads of the step (sim/step_phases.h).
struct StepWorkspace;
struct StepWorkspaceDeleter {
    void operator()(StepWorkspace* workspace) const;
};

struct World {
    std::vector<Chain> chains;
    std::vector<Body> balls;
    std::vector<Body*> bodies;  // every node in chain order, then every ball; non-owning
    double boxH = 0;
    double boxW = 0;
    Body* dragged = nullptr;    // the body the mouse holds; non-owning

    World() = default;
    // Copies would keep pointers into the original.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Seeds the generator from the clock and fills this fresh World from the constants.
    void build();
    // The same with a given seed, for tests and tools.
    void build(std::uint32_t seed);
    // One timer tick: 30 substeps.
    void step();

    // Threads of the step from the next step on: 0 (the default) takes one for every
    // bodiesPerThread bodies, up to the cores the process may run on; any other count is used
    // as given. Every count gives the same trajectories to the last bit.
    void setStepThreads(int threads);

    int stepThreads = 0;
    // Made by the first step; reused by every later one, so a step allocates nothing.
    std::unique_ptr<StepWorkspace, StepWorkspaceDeleter> workspace;
    // Substeps of the step under way done so far, for another thread to show its progress.
    std::atomic<int> substepsDone{0};
    // Set from another thread to end this World's step under way between two substeps; the
    // World then holds no whole tick. Cleared by whoever starts the next step.
    std::atomic<bool> stopStep{false};
};

constexpr int substepsPerTick = 30;

// Set, from a signal handler say, to end the step under way and every later one between two
// substeps, so that a program can stop in the middle of a long step. Never set otherwise.
extern std::atomic<bool> stepsInterrupted;
static_assert(std::atomic<bool>::is_always_lock_free, "set from signal handlers");

// --- construction ---
Node* insertNode(Chain& chain, const Node& node);
void buildChain(Chain& chain, int count, bool ring);
void createBalls(std::vector<Body>& balls, int count);
void indexBodies(World& world);

// --- copies between Worlds of one make (the same chains of the same nodes, the same balls) ---
// Makes `to` a World of `from`'s make in `from`'s state; its links and body index point into itself.
void cloneWorld(const World& from, World& to);
bool sameMake(const World& a, const World& b);
// Every body's record (a node's links excepted), the drag, the box and the thread count; `to`
// is of `from`'s make. A node's link scratch is not carried: every step writes it before use.
void copyWorldState(const World& from, World& to);
// What a step changes that is read after it: every body's motion and force.
void copyWorldMotion(const World& from, World& to);

// --- chain link forces ---
void applyChainForces(Node& P);
bool computeLinkGeometry(Node& P, int i);
void applyLinkSpring(Node& P);
void applyTransverseDamping(Node& P);
void applyBendingForce(Node& P, int i);
void applyAxialDamping(Node& P, int i);
// -_kV * vel: a node's in place of a missing or degenerate link, and a ball's damping.
void applyPlainDamping(Body& P);

// --- ball forces, walls and contacts ---
void applyBallForces(std::vector<Body>& balls);
// The balls [first, last) of the list alone.
void applyBallForces(std::vector<Body>& balls, std::size_t first, std::size_t last);
// The reference pass: every pair in order, body i's wall, then its pairs j > i.
void applyContactsAllPairs(const Box& box, const std::vector<Body*>& bodies);
void applyWallContact(Body& b, const Box& box);
void applyPairContact(Body& a, Body& b);

// --- drag, integration and the step ---
void applyDragForce(Body& body);
void integrate(Body& body);
void runSubstep(World& world);
// The first `count` substeps of a tick, as World::step runs them, substepsDone counting them:
// each but the last prepares the next one's bodies as it moves them; an interruption ends
// the run between two substeps, where a tick of whole substeps one by one would end.
void runSubsteps(World& world, int count);
// The same substep in its plainest form, one loop per phase on the calling thread with the
// all-pairs contact pass: the reference that the step is checked and measured against.
void runSubstepAllPairs(World& world);

}  // namespace pelvanto
