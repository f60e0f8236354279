// The window's pace: the real game in a window, the autopilot playing from launch, for
// CONTRAIL_WINDOW_SECONDS (default 20) seconds of real time. Reports presents a second, the
// spread of the intervals between presents, the processor time the process used (in cores) and
// its peak memory. The driver is the environment's: for instance
//   SDL_VIDEODRIVER=offscreen build/window_bench                      the offscreen driver
//   SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software build/window_bench
//   xvfb-run -a -s "-screen 0 1280x720x24" build/window_bench         the default renderer
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/players.h"
#include "app/windowed_loop.h"
#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/data_folder.h"
#include "platform/services/input.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_WindowPace(benchmark::State& state) {
    const char* env = std::getenv("CONTRAIL_WINDOW_SECONDS");
    double seconds = env ? std::max(1.0, std::atof(env)) : 20.0;
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> presents;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        SharedState::resetAll();
        test::TempDir dir("contrail-window");
        bool echo = Log::echo();
        Log::setEcho(false);
        Engine engine;
        installPlatform(engine, dir.path().string(), /*headless=*/false, /*adsOnScreen=*/true);
        registerScenes(engine.registry());
        engine.loadSceneNow(firstSceneName());
        auto* input = engine.system<InputSystem>();
        std::shared_ptr<InputSource> script = input->source();
        std::unique_ptr<Player> player = makePlayer("autopilot", 1);
        player->keepPlaying = true;
        player->launched(engine, *input->scripted());

        presents.clear();
        presents.reserve(static_cast<std::size_t>(seconds * 120));
        LoopOptions loop;
        loop.seconds = 0;
        loop.beforeFrame = [&] {
            // The window hands its own input to the game; the player's hands take it back.
            if (input->source() != script) input->setSource(script);
            player->beforeFrame();
        };
        double cpuStart = processorSeconds();
        Clock::time_point start = Clock::now();
        loop.afterPresent = [&] {
            presents.push_back(Clock::now());
            if (presents.back() - start >= std::chrono::duration<double>(seconds))
                engine.requestQuit();
        };
        runWindowed(engine, loop);
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        cpu = processorSeconds() - cpuStart;
        engine.shutdown();
        Log::setEcho(echo);
        DataFolder::clear();
    }
    std::vector<double> ms;
    for (std::size_t i = 1; i < presents.size(); ++i)
        ms.push_back(
            std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms.empty() ? 0.0
                          : ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
    };
    // From the first present to the last: opening the window is no frame.
    double span = presents.size() > 1
                      ? std::chrono::duration<double>(presents.back() - presents.front()).count()
                      : 0;
    state.counters["presents/s"] =
        benchmark::Counter(span > 0 ? static_cast<double>(presents.size() - 1) / span : 0);
    state.counters["interval_min_ms"] = benchmark::Counter(at(0));
    state.counters["interval_p01_ms"] = benchmark::Counter(at(0.01));
    state.counters["interval_p50_ms"] = benchmark::Counter(at(0.5));
    state.counters["interval_p99_ms"] = benchmark::Counter(at(0.99));
    state.counters["interval_max_ms"] = benchmark::Counter(at(1));
    state.counters["cores"] = benchmark::Counter(wall > 0 ? cpu / wall : 0);
    state.counters["peak_MB"] = benchmark::Counter(peakMegabytes());
}
BENCHMARK(BM_WindowPace)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
