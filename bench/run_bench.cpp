// The real game, headless, as the program runs it: the scenes from launch, the platform's
// systems and the autopilot at the controls.
//  - BM_GamePlayFrame: one engine step of the game-play scene with a run under way (time and
//    allocations of the step alone, after a minute of play; the frames of a scene load are left
//    out of the allocation figures and counted apart).
//  - BM_AutopilotRun600: a 600-second autopilot session with every frame checked, as
//    `contrail --headless --autopilot --seconds 600` plays it; its figure is game time over
//    real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "alloc_counter.h"
#include "app/app.h"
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
        installPlatform(engine, dir.path().string(), /*headless=*/true, /*adsOnScreen=*/true,
                        std::make_unique<PointerClickSystem>(engine));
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
    std::uint64_t allocations = 0, allocatingFrames = 0, loadFrames = 0;
    bool justLoaded = false;
    int lastLoads = game.loads;
    for (auto _ : state) {
        game.player->beforeFrame();
        std::uint64_t before = bench::allocationCount();
        game.engine.step();
        std::uint64_t made = bench::allocationCount() - before;
        // A load and the next frame, which starts what it built, are no steady frames.
        bool loading = game.loads != lastLoads;
        lastLoads = game.loads;
        if (loading || justLoaded) {
            ++loadFrames;
            justLoaded = loading;
            continue;
        }
        allocations += made;
        if (made > 0) ++allocatingFrames;
    }
    double frames = static_cast<double>(state.iterations() - static_cast<long>(loadFrames));
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
    state.counters["allocatingFrames"] = benchmark::Counter(static_cast<double>(allocatingFrames));
    state.counters["loadFrames"] = benchmark::Counter(static_cast<double>(loadFrames));
    state.counters["scene"] = benchmark::Counter(game.engine.scene().name() == "GamePlay" ? 1 : 0);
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

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
