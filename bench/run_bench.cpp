// The real game, headless, as the program runs it: the scenes from launch, the platform's
// systems and the autopilot at the controls.
//  - BM_GamePlayFrame: one frame of the game-play scene (the autopilot's look at the screen and
//    the engine step) over ten minutes of play after the first, and the allocations of the
//    steady frames' engine steps.
//  - BM_AutopilotRun600: a 600-second autopilot session with every frame checked, as
//    `contrail --headless --autopilot --seconds 600` plays it; its figure is game time over
//    real time. BM_AutopilotRun600Bare: the same game without the checks, the replay recorder
//    or a store on disk, the floor beneath it.
//  - BM_PlayChecks: what the harness's reading and checking of a frame costs, over the frames
//    of ten minutes of autopilot play (the engine's steps between are not timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "alloc_counter.h"
#include "app/app.h"
#include "app/play_checks.h"
#include "app/play_session.h"
#include "app/players.h"
#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/data_folder.h"
#include "platform/services/input.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

// The game from launch with the autopilot playing, on fresh saved progress.
struct Game {
    explicit Game(std::uint64_t seed) : dir("contrail-bench"), engine(options(seed)) {
        SharedState::resetAll();
        Log::setEcho(false);
        installPlatform(engine, dir.path().string(), /*headless=*/true, /*adsOnScreen=*/true);
        registerScenes(engine.registry());
        engine.addSceneLoadedHandler([this](const Scene&) { ++loads; });
        engine.loadSceneNow(firstSceneName());
        player = makePlayer("autopilot", seed);
        player->keepPlaying = true;
        player->launched(engine, *engine.system<InputSystem>()->scripted());
    }
    ~Game() {
        engine.shutdown();
        DataFolder::clear();
        SharedState::resetAll();
    }
    static EngineOptions options(std::uint64_t seed) {
        EngineOptions o;
        o.seed = seed;
        return o;
    }
    void frame() {
        player->beforeFrame();
        engine.step();
    }

    test::TempDir dir;
    Engine engine;
    std::unique_ptr<Player> player;
    int loads = 0;
};

void BM_GamePlayFrame(benchmark::State& state) {
    Game game(1);
    for (int i = 0; i < 60 * 60; ++i) game.frame();  // to the run, and a minute of it
    // Steady frames neither load a scene (nor start what a load built, the frame after) nor
    // bring components to life (a pool built as a run starts, an object woken the first time).
    std::uint64_t steadyAllocations = 0, steadyAllocating = 0, steady = 0;
    std::uint64_t otherAllocations = 0, loadFrames = 0;
    bool justLoaded = false;
    int lastLoads = game.loads;
    for (auto _ : state) {
        game.player->beforeFrame();
        const Scene& scene = game.engine.scene();
        std::uint64_t born = scene.wakeCount() + scene.startCount();
        std::uint64_t before = bench::allocationCount();
        game.engine.step();
        std::uint64_t made = bench::allocationCount() - before;
        bool loading = game.loads != lastLoads;
        lastLoads = game.loads;
        if (loading || justLoaded) {
            ++loadFrames;
            justLoaded = loading;
            continue;
        }
        const Scene& now = game.engine.scene();
        if (now.wakeCount() + now.startCount() != born) {
            otherAllocations += made;
            continue;
        }
        ++steady;
        steadyAllocations += made;
        if (made > 0) ++steadyAllocating;
    }
    auto count = [](std::uint64_t n) { return benchmark::Counter(static_cast<double>(n)); };
    state.counters["steadyFrames"] = count(steady);
    state.counters["allocs/steadyFrame"] =
        benchmark::Counter(steady ? static_cast<double>(steadyAllocations) / steady : 0);
    state.counters["allocatingSteadyFrames"] = count(steadyAllocating);
    state.counters["allocsInBuildFrames"] = count(otherAllocations);
    state.counters["loadFrames"] = count(loadFrames);
}
// A long autopilot run: runs, crashes, revives and restarts among the steady frames.
BENCHMARK(BM_GamePlayFrame)->Iterations(60 * 600)->Unit(benchmark::kMicrosecond);

void BM_AutopilotRun600(benchmark::State& state) {
    test::TempDir dir("contrail-bench");
    bool echo = Log::echo();
    Log::setEcho(false);
    double game = 0, wall = 0;
    for (auto _ : state) {
        PlayOptions o;
        o.player = "autopilot";
        o.seed = 1;
        o.seconds = 600;
        o.dataDir = dir.path().string();
        PlayResult r = playSession(o);
        game += r.summary.gameSeconds;
        wall += r.summary.wallSeconds;
        DataFolder::clear();
    }
    Log::setEcho(echo);
    state.counters["realTimeFactor"] = benchmark::Counter(wall > 0 ? game / wall : 0);
}
BENCHMARK(BM_AutopilotRun600)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AutopilotRun600Bare(benchmark::State& state) {
    test::TempDir dir("contrail-bench");
    bool echo = Log::echo();
    Log::setEcho(false);
    double game = 0, wall = 0;
    for (auto _ : state) {
        PlayOptions o;
        o.player = "autopilot";
        o.seed = 1;
        o.seconds = 600;
        o.dataDir = dir.path().string();
        o.bare = true;
        PlayResult r = playSession(o);
        game += r.summary.gameSeconds;
        wall += r.summary.wallSeconds;
        DataFolder::clear();
    }
    Log::setEcho(echo);
    state.counters["realTimeFactor"] = benchmark::Counter(wall > 0 ? game / wall : 0);
}
BENCHMARK(BM_AutopilotRun600Bare)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlayChecks(benchmark::State& state) {
    Game game(1);
    PlayReader reader;
    PlayChecker checker("autopilot", 1);
    game.engine.addSceneLoadedHandler([&](const Scene&) {
        checker.sceneLoaded();
        reader.sceneLoaded();
    });
    checker.launched(1);
    LogCapture log;
    PlayState now;
    for (auto _ : state) {
        game.frame();
        auto start = std::chrono::steady_clock::now();
        reader.read(game.engine, now);
        now.loads = game.loads;
        checker.afterFrame(game.engine, now, FrameInput{}, log.entries());
        log.clear();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["violations"] = benchmark::Counter(checker.violationCount());
}
BENCHMARK(BM_PlayChecks)->Iterations(60 * 600)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
