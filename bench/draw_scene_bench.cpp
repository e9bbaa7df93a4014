// Time to draw one frame of a world with Mesa, in a hidden window on the current display.
// Run under tools/with_display.sh when there is no display:
//   bash tools/with_display.sh build/bench/bench_draw_scene

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_worlds.h"
#include "config/constants.h"
#include "platform/gl_surface.h"
#include "platform/window.h"
#include "render/gl_setup.h"
#include "render/overlays.h"
#include "render/scene.h"
#include "sim/world.h"

namespace pelvanto {
namespace {

// The main window's GL set-up on an 804 x 592 window; the world spread out by `ticks` steps.
struct Stage {
    platform::Window window;
    GlBinding gl;
    World world;
    bool ready = false;

    Stage(int chains, int nodes, int balls, int ticks) {
        constants = Constants{};
        constants._cnt_pel = chains;
        constants._cnt_nodes = nodes;
        constants._cnt_balls = balls;
        setUp(std::to_string(chains) + " " + std::to_string(nodes) + " " + std::to_string(balls), ticks);
    }
    // A world of the step benchmarks, from its consts.ini lines.
    Stage(const char* ini, int ticks) {
        setBenchConstants(ini);
        setUp(ini, ticks);
    }
    void setUp(const std::string& key, int ticks) {
        platform::WindowTemplate t;
        t.caption = "bench";
        t.clientWidth = 804;
        t.clientHeight = 592;
        if (!platform::createWindow(window, t) || initGl(window, gl) != 0) {
            std::fprintf(stderr, "bench: no GL window: %s\n", platform::lastError().c_str());
            return;
        }
        buildCircleList();
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_POLYGON_SMOOTH);
        setProjection(804, 592);
        world.build(12345);
        stepOnce(key, ticks);
        ready = true;
    }
    // The world named `key` stepped `ticks` times, stepped only once per process: a benchmark
    // runs more than once, and the settled world takes seconds to reach.
    void stepOnce(const std::string& key, int ticks) {
        // Each body's place and velocity, the arrows' length.
        static std::map<std::pair<std::string, int>, std::vector<std::pair<Vector3, Vector3>>> stepped;
        auto found = stepped.find({key, ticks});
        if (found == stepped.end()) {
            for (int i = 0; i < ticks; ++i) world.step();
            auto& states = stepped[{key, ticks}];
            for (const Body* body : world.bodies) states.push_back({body->pos, body->vel});
            return;
        }
        for (std::size_t i = 0; i < world.bodies.size(); ++i) {
            world.bodies[i]->pos = found->second[i].first;
            world.bodies[i]->vel = found->second[i].second;
        }
    }
    ~Stage() {
        releaseGl(window, gl);
        platform::destroyWindow(window);
        constants = Constants{};
    }
};

// Frames of the stage's world, each finished by the rasteriser.
void timeFrames(benchmark::State& state, Stage& stage) {
    if (!stage.ready) {
        state.SkipWithError("no GL window");
        return;
    }
    for (auto _ : state) {
        drawScene(stage.world, nullptr);
        glFinish();
    }
    state.counters["bodies"] = static_cast<double>(stage.world.bodies.size());
}

// One frame as the timer draws it; args: chains, nodes, balls.
void BM_DrawScene(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                static_cast<int>(state.range(2)), 200);
    timeFrames(state, stage);
}
// The default world, then larger ones.
BENCHMARK(BM_DrawScene)->Args({2, 20, 2})->Args({10, 40, 20})->Args({20, 100, 50})->Unit(benchmark::kMillisecond);

// One frame of the largest step benchmark world, spread out by the same warm-up ticks.
void BM_DrawBalls10000(benchmark::State& state) {
    const BenchWorld& bench = benchWorldNamed("balls10000");
    Stage stage(bench.ini, bench.warmTicks);
    timeFrames(state, stage);
}
BENCHMARK(BM_DrawBalls10000)->Unit(benchmark::kMillisecond);

// The same world settled into its pile along the floor, about 2000 disks inside the window:
// the crowded frame of that world. Stepping it there takes some seconds.
void BM_DrawBalls10000Settled(benchmark::State& state) {
    const BenchWorld& bench = benchWorldNamed("balls10000pile");
    Stage stage(bench.ini, bench.warmTicks);
    timeFrames(state, stage);
    std::size_t shown = 0;
    const VisibleArea area = viewportArea();
    for (const Body& ball : stage.world.balls) shown += diskCanTouch(ball, area);
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_DrawBalls10000Settled)->Unit(benchmark::kMillisecond);

// The frame with overlays over the world; args: the world (0 the default one, 1 the settled
// 10,000 balls), then what is drawn (0 velocity arrows, 1 trails, 2 everything with the first
// ball held). Trails are those of the last trailTicks ticks, stepped once per process.
void BM_DrawOverlays(benchmark::State& state) {
    const bool balls = state.range(0) == 1;
    const BenchWorld& bench = benchWorldNamed("balls10000pile");
    std::unique_ptr<Stage> stage = balls ? std::make_unique<Stage>(bench.ini, bench.warmTicks)
                                         : std::make_unique<Stage>(2, 20, 2, 200);
    if (!stage->ready) {
        state.SkipWithError("no GL window");
        return;
    }
    World& world = stage->world;
    OverlayOptions o;
    o.velocity = state.range(1) != 1;
    o.trails = state.range(1) >= 1;
    if (state.range(1) == 2) {
        o.forces = o.drag = true;
        world.dragged = &world.balls.at(0);
        world.dragged->dragged = true;
        world.dragged->target = {400, 300, 0};
    }
    static std::map<bool, TrailHistory> recorded;
    TrailHistory& trails = recorded[balls];
    if (o.trails && trails.filled == 0) {
        std::vector<std::pair<Vector3, Vector3>> kept;
        for (const Body* b : world.bodies) kept.push_back({b->pos, b->vel});
        for (int t = 0; t < trailTicks; ++t) {
            world.step();
            trails.record(world);
        }
        for (std::size_t i = 0; i < world.bodies.size(); ++i) {
            world.bodies[i]->pos = kept[i].first;
            world.bodies[i]->vel = kept[i].second;
        }
    }
    const TrailHistory none;
    for (auto _ : state) {
        const VisibleArea area = viewportArea();
        drawWorld(world, area);
        drawOverlays(world, o, o.trails ? trails : none, area);
        glFinish();
    }
    state.counters["bodies"] = static_cast<double>(world.bodies.size());
}
BENCHMARK(BM_DrawOverlays)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"balls10000", "what"})
    ->Unit(benchmark::kMillisecond);

// The same with the frame presented, as the program does it.
void BM_DrawAndPresent(benchmark::State& state) {
    Stage stage(2, 20, 2, 200);
    if (!stage.ready) {
        state.SkipWithError("no GL window");
        return;
    }
    platform::showWindow(stage.window);
    for (auto _ : state) {
        drawScene(stage.world, stage.gl.windowDc);
        glFinish();
    }
}
BENCHMARK(BM_DrawAndPresent)->Unit(benchmark::kMillisecond);

// One tick of the default world's simulation, for comparison with a frame.
void BM_StepDefaultWorld(benchmark::State& state) {
    constants = Constants{};
    World world;
    world.build(12345);
    for (auto _ : state) world.step();
}
BENCHMARK(BM_StepDefaultWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelvanto

BENCHMARK_MAIN();
