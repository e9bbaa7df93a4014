// The web page's World: the simulation core compiled to WebAssembly with the few calls the
// page makes through embind. Everything that decides the run (picking, the events, the
// constants' refusals, the recording's lines, the state text) is the desktop's own code; the
// page only draws, turns pointer and key events into these calls and shows what they say.

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/constants.h"
#include "replay/replay_file.h"
#include "replay/world_state.h"
#include "sim/blow_up.h"
#include "sim/pick.h"
#include "sim/step_phases.h"
#include "sim/world.h"
#include "ui/panel_model.h"

namespace pelvanto {

namespace {

// An event of the page's pointer that waits for the end of the tick under way.
struct PointerEvent {
    ReplayEventKind kind;
    double x = 0;
    double y = 0;
};

struct PageWorld {
    std::unique_ptr<World> world;
    std::uint32_t seed = 1;
    std::uint64_t tick = 0;  // whole ticks run
    int substepsDone = 0;    // of the tick under way; 0 between ticks
    std::vector<PointerEvent> waiting;
    WorldState lastWholeTick;
    PanelModel panel;
    BlowUpWatch blowUpWatch;
    // The run as a replay file: its header and event lines so far; the end line is added
    // when asked. A coefficient changed in the panel ends it, as on the desktop.
    std::string recordText;
    std::optional<std::uint64_t> recordEnd;
    Vector3 writtenTarget;
    // A replay being played: the mouse is not the World's until its end tick.
    std::optional<Recording> replay;
    std::size_t nextEvent = 0;
    // Box coordinates and radius of every body in World::bodies order, for drawing.
    std::vector<double> shapes;
    // For every body, the index of the node it links back to; -1 for a chain's first node and a ball.
    std::vector<int> links;
};

PageWorld& page() {
    static PageWorld p;
    return p;
}

bool replaying() {
    const PageWorld& p = page();
    return p.replay && p.tick < p.replay->endTick;
}

void record(const ReplayEvent& event) {
    PageWorld& p = page();
    if (p.recordEnd) return;
    if (event.kind != ReplayEventKind::Release) p.writtenTarget = Vector3{event.x, event.y, 0};
    p.recordText += replayEventLine(event);
}

void applyReplayEventsDue() {
    PageWorld& p = page();
    if (!p.replay) return;
    const std::size_t from = p.nextEvent;
    p.nextEvent = applyEventsAt(*p.world, p.replay->events, p.nextEvent, p.tick);
    for (std::size_t i = from; i < p.nextEvent; ++i) record(p.replay->events[i]);
}

void buildWorld(std::uint32_t seed) {
    PageWorld& p = page();
    p.world = std::make_unique<World>();
#ifdef __EMSCRIPTEN_PTHREADS__
    // One thread for each 100 bodies up to the browser's cores, as the desktop steps.
    p.world->setStepThreads(0);
#else
    // The module without threads steps on the page's one thread.
    p.world->setStepThreads(1);
#endif
    p.world->build(seed);
    p.seed = seed;
    p.tick = 0;
    p.substepsDone = 0;
    p.waiting.clear();
    p.blowUpWatch = BlowUpWatch{};
    p.recordText = replayHeader(seed, constants);
    p.recordEnd.reset();
    p.writtenTarget = Vector3{};
    p.links.assign(p.world->bodies.size(), -1);
    std::size_t i = 0;
    for (const Chain& chain : p.world->chains)
        for (const Node& node : chain) {
            if (node.link[0]) p.links[i] = int(bodyIndex(*p.world, node.link[0]));
            ++i;
        }
}

// A fresh World from the panel's constants and `seed`; a replay being played is dropped.
void restart(std::uint32_t seed) {
    PageWorld& p = page();
    constants = p.panel.pending;
    p.replay.reset();
    buildWorld(seed);
}

// The pointer's events, as CMainDlg's mouse handlers make them: a press on no body only lets
// go, and is recorded as the release it is when a body was held.
void applyPress(double x, double y) {
    PageWorld& p = page();
    const bool wasHolding = p.world->dragged != nullptr;
    Body* picked = pickBody(*p.world, Vector3{x, y, 0});
    const ReplayEvent event = picked ? ReplayEvent{p.tick, ReplayEventKind::Press, bodyIndex(*p.world, picked), x, y}
                                     : ReplayEvent{p.tick, ReplayEventKind::Release};
    applyReplayEvent(*p.world, event);
    if (picked || wasHolding) record(event);
}

// Moves are recorded at the next tick, and only when the target moved.
void applyMove(double x, double y) {
    applyReplayEvent(*page().world, ReplayEvent{page().tick, ReplayEventKind::Move, 0, x, y});
}

void applyRelease() {
    PageWorld& p = page();
    if (!p.world->dragged) return;
    const ReplayEvent event{p.tick, ReplayEventKind::Release};
    applyReplayEvent(*p.world, event);
    record(event);
}

void applyPointer(const PointerEvent& e) {
    switch (e.kind) {
        case ReplayEventKind::Press: return applyPress(e.x, e.y);
        case ReplayEventKind::Move: return applyMove(e.x, e.y);
        case ReplayEventKind::Release: return applyRelease();
    }
}

// An event from the page: acts at once between ticks, or waits for the end of the tick under
// way, since a World takes events only between ticks. None while a replay plays.
void pointer(ReplayEventKind kind, double x, double y) {
    PageWorld& p = page();
    if (replaying()) return;
    if (p.substepsDone > 0) p.waiting.push_back(PointerEvent{kind, x, y});
    else applyPointer(PointerEvent{kind, x, y});
}

// Runs substeps of the tick under way, or of a new one, until `budgetMs` has passed (at
// least one substep), so that a big world's tick can span several frames of the page. A new
// tick first records the held body's moved target; a finished one applies the replay's
// events due and the page's events that waited. World::step is these 30 substeps, so the
// bits are the same as the desktop's. Returns true when the tick is done.
bool stepFor(double budgetMs) {
    PageWorld& p = page();
    World& w = *p.world;
    if (p.substepsDone == 0) {
        captureWorldState(w, p.lastWholeTick);
        if (w.dragged && (w.dragged->target.x != p.writtenTarget.x || w.dragged->target.y != p.writtenTarget.y))
            record(ReplayEvent{p.tick, ReplayEventKind::Move, 0, w.dragged->target.x, w.dragged->target.y});
    }
    const double deadline = emscripten_get_now() + budgetMs;
    do {
        runSubstep(w);
        ++p.substepsDone;
    } while (p.substepsDone < substepsPerTick && emscripten_get_now() < deadline);
    if (p.substepsDone < substepsPerTick) return false;
    p.substepsDone = 0;
    ++p.tick;
    applyReplayEventsDue();
    if (p.replay && p.tick >= p.replay->endTick) p.replay.reset();
    const std::string notice = checkBlowUp(p.blowUpWatch, w);
    if (!notice.empty()) p.panel.message = notice;
    std::vector<PointerEvent> waiting;
    waiting.swap(p.waiting);
    for (const PointerEvent& e : waiting) applyPointer(e);
    return true;
}

// The rest of the tick under way, or a whole tick.
void runTick() {
    while (!stepFor(1e9)) {
    }
}

// The tick under way to its end, if one is: before a change that may come only between ticks.
void finishTick() {
    if (page().substepsDone > 0) runTick();
}

// The state of the last whole tick: the World's own between ticks.
std::string worldState() {
    PageWorld& p = page();
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) return std::string();
    if (p.substepsDone > 0) writeWorldState(out, p.lastWholeTick);
    else writeWorldState(out, *p.world);
    std::fclose(out);
    std::string state(text, size);
    std::free(text);
    return state;
}

std::string replayText() {
    const PageWorld& p = page();
    return p.recordText + "end " + std::to_string(p.recordEnd ? *p.recordEnd : p.tick) + "\n";
}

// Plays the replay file `text`, named `name` in messages; then the run goes on live. A
// broken file changes nothing and leaves its one-line reason in the panel's message.
bool openReplay(const std::string& text, const std::string& name) {
    PageWorld& p = page();
    std::istringstream in(text);
    std::string error;
    std::optional<Recording> recording = readReplay(in, name, error);
    if (!recording) {
        p.panel.message = error + "; the world is unchanged";
        return false;
    }
    const std::string sizeError = worldSizeError(recording->constants, name);
    if (!sizeError.empty()) {
        p.panel.message = sizeError + "; the world is unchanged";
        return false;
    }
    p.panel.pending = recording->constants;
    constants = recording->constants;
    buildWorld(recording->seed);
    p.replay = std::move(recording);
    p.nextEvent = 0;
    applyReplayEventsDue();
    if (p.tick >= p.replay->endTick) p.replay.reset();
    p.panel.message = "playing " + name;
    return true;
}

// Sets a constant from its text by the rules of consts.ini, then as the desktop panel does:
// a coefficient at once, a size at the next restart, a value that would break the world refused.
bool setConstant(const std::string& name, const std::string& text) {
    finishTick();
    PageWorld& p = page();
    Constants scratch = p.panel.pending;
    double value = 0;
    if (!readConstantValue(name, text, scratch) || !constantValue(scratch, name.c_str(), value)) {
        p.panel.message = name + " '" + text + "' is not a number that " + name + " can take; nothing changed";
        return false;
    }
    const Constants before = constants;
    if (!setPanelConstant(p.panel, constants, name.c_str(), value)) return false;
    // A replay file holds one set of constants for the whole run.
    if (!p.recordEnd && !sameConstants(before, constants)) {
        p.recordEnd = p.tick;
        p.panel.message = "the recording ends at tick " + std::to_string(p.tick) +
                          ": a constant changed, which a replay file cannot hold";
    }
    return true;
}

// The constants as the panel lists them, one JavaScript object each.
emscripten::val panelConstantList() {
    const PageWorld& p = page();
    emscripten::val list = emscripten::val::array();
    for (const ConstantKey& c : panelConstants()) {
        emscripten::val row = emscripten::val::object();
        const std::string shown = formatConstant(p.panel.pending, c);
        row.set("name", std::string(c.name));
        row.set("meaning", std::string(c.meaning) + " (" + c.unit + ")");
        row.set("safeRange", std::string(c.safeRange));
        row.set("atRestart", c.atBuild);
        row.set("value", shown);
        row.set("pending", isPending(p.panel, constants, c));
        // Changed from the default: what the page's link carries.
        row.set("changed", shown != formatConstant(Constants{}, c));
        list.call<void>("push", row);
    }
    return list;
}

emscripten::val shapes() {
    PageWorld& p = page();
    const World& w = *p.world;
    p.shapes.resize(w.bodies.size() * 3);
    for (std::size_t i = 0; i < w.bodies.size(); ++i) {
        p.shapes[3 * i] = w.bodies[i]->pos.x;
        p.shapes[3 * i + 1] = w.bodies[i]->pos.y;
        p.shapes[3 * i + 2] = w.bodies[i]->radius;
    }
    return emscripten::val(emscripten::typed_memory_view(p.shapes.size(), p.shapes.data()));
}

emscripten::val links() {
    PageWorld& p = page();
    return emscripten::val(emscripten::typed_memory_view(p.links.size(), p.links.data()));
}

// The chains' lengths in order: the page colours each node by its place in its chain.
emscripten::val chainLengths() {
    emscripten::val list = emscripten::val::array();
    for (const Chain& chain : page().world->chains) list.call<void>("push", int(chain.size()));
    return list;
}

}  // namespace

EMSCRIPTEN_BINDINGS(pelvanto_page) {
    using namespace emscripten;
    function("restart", &restart);
    function("stepFor", &stepFor);
    function("runTick", &runTick);
    function("finishTick", &finishTick);
    function("press", +[](double x, double y) { pointer(ReplayEventKind::Press, x, y); });
    function("move", +[](double x, double y) { pointer(ReplayEventKind::Move, x, y); });
    function("release", +[] { pointer(ReplayEventKind::Release, 0, 0); });
    function("substepsDone", +[] { return page().substepsDone; });
    function("state", &worldState);
    function("replay", &replayText);
    function("openReplay", &openReplay);
    function("setConstant", &setConstant);
    function("constants", &panelConstantList);
    function("shapes", &shapes);
    function("links", &links);
    function("chainLengths", &chainLengths);
    function("replaying", &replaying);
    function("tick", +[] { return double(page().tick); });
    function("seed", +[] { return page().seed; });
    function("threads", +[] {
        const World& w = *page().world;
        return resolveStepThreads(w.stepThreads, w.bodies.size());
    });
    function("message", +[] { return page().panel.message; });
    function("clearMessage", +[] { page().panel.message.clear(); });
    function("dragged", +[] {
        const World& w = *page().world;
        return w.dragged ? int(bodyIndex(w, w.dragged)) : -1;
    });
    function("boxWidth", +[] { return constants._W; });
    function("boxHeight", +[] { return constants._H; });
}

}  // namespace pelvanto
