// What replays cost: the recorder's time per frame of the real game (sampling the input, the
// digest once a second, watching for the run's start and end), the size of ten minutes of play,
// and the time to verify ten minutes against the time to play them headless.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

#include "app/app.h"
#include "app/autopilot.h"
#include "app/replay_recorder.h"
#include "app/replay_run.h"
#include "content/scenes.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/sdl/sdl_input_source.h"
#include "platform/services/data_folder.h"
#include "platform/services/input.h"
#include "platform/services/input_tape.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

using Clock = std::chrono::steady_clock;

// The recorder, timed: every call it takes part in a frame with.
class TimedRecorder : public EngineSystem {
  public:
    explicit TimedRecorder(Engine& engine) : recorder(engine, programName()) {}
    void frameBegin() override {
        frame_ = timed([&] { recorder.frameBegin(); });
    }
    void frameEnd() override {
        double s = frame_ + timed([&] { recorder.frameEnd(); });
        seconds += s;
        frames.push_back(s);
    }
    void shutdown() override { recorder.shutdown(); }
    ReplayRecorder recorder;
    double seconds = 0;
    std::vector<double> frames;  // the recorder's time in each frame

  private:
    template <class F>
    double timed(F f) {
        auto t0 = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
    double frame_ = 0;
};

// A launch of the real game, headless, played from the splash screen by the autopilot (or a
// player by name), the ads on as in the window; recorded or not.
class Played {
  public:
    Played(const std::filesystem::path& data, bool record, const char* player = "autopilot",
           std::uint64_t seed = 3, bool keep = true) {
        SharedState::resetAll();
        EngineOptions eo;
        eo.seed = seed;
        engine = std::make_unique<Engine>(eo);
        std::unique_ptr<EngineSystem> afterInput;
        if (record) {
            auto timed = std::make_unique<TimedRecorder>(*engine);
            timed_ = timed.get();
            afterInput = std::move(timed);
        }
        installPlatform(*engine, data.string(), true, true, std::move(afterInput));
        registerScenes(engine->registry());
        if (timed_) {
            if (keep) timed_->recorder.keepRunsIn(replayFolder(DataFolder::path()));
            timed_->recorder.launch(firstSceneName());
        }
        engine->loadSceneNow(firstSceneName());
        player_ = makePlayer(player, seed);
        player_->launched(*engine, *engine->system<InputSystem>()->scripted());
    }
    ~Played() {
        engine->shutdown();
        engine.reset();
        SharedState::resetAll();
        DataFolder::clear();
    }
    void frames(long n) {
        for (long i = 0; i < n && !engine->quitRequested(); ++i) {
            player_->beforeFrame();
            engine->step();
        }
    }
    TimedRecorder* timed() { return timed_; }
    std::unique_ptr<Engine> engine;

  private:
    TimedRecorder* timed_ = nullptr;
    std::unique_ptr<Player> player_;
};

constexpr long kTenMinutes = 10 * 60 * 60;

// A person's launch records and keeps its runs; the play harness only records (Arg 1).
// Reported: the mean (the benchmark's time), the median frame, and the mean of the frames under
// 50 us: a frame longer than that was the thread waiting for a core on a busy machine, or the
// end of a run being encoded for its file.
void BM_RecordingPerFrame(benchmark::State& state) {
    Log::setEcho(false);
    test::TempDir dir{"contrail-bench"};
    Played game(dir.path(), true, "autopilot", 3, /*keep=*/state.range(0) == 0);
    game.frames(60 * 60);  // into the run
    game.timed()->frames.clear();
    for (auto _ : state) {
        double before = game.timed()->seconds;
        game.frames(600);
        state.SetIterationTime((game.timed()->seconds - before) / 600);
    }
    std::vector<double> f = game.timed()->frames;
    std::sort(f.begin(), f.end());
    double sum = 0;
    std::size_t n = 0;
    for (double s : f)
        if (s < 50e-6) sum += s, ++n;
    state.counters["median us"] = f.empty() ? 0 : f[f.size() / 2] * 1e6;
    state.counters["mean under 50 us"] = n ? sum / static_cast<double>(n) * 1e6 : 0;
    state.counters["frames over 50 us"] = static_cast<double>(f.size() - n);
}
BENCHMARK(BM_RecordingPerFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

// One frame onto the tape: the pointer held, the drag changing.
void BM_TapeFrame(benchmark::State& state) {
    InputTape tape;
    InputState s;
    s.moveTo(640, 400);
    s.button(0, true);
    int f = 0;
    for (auto _ : state) {
        s.clearEdges();
        s.drag(static_cast<float>(f++ % 13) - 6);
        tape.add(s);
    }
}
BENCHMARK(BM_TapeFrame);

// One digest of the state, mid-run: what the recorder takes once a second.
void BM_Digest(benchmark::State& state) {
    Log::setEcho(false);
    test::TempDir dir{"contrail-bench"};
    Played game(dir.path(), false);
    game.frames(60 * 60);
    PlayReader reader;
    if (state.range(0) == 0)
        for (auto _ : state) benchmark::DoNotOptimize(stateDigest(reader.read(*game.engine)));
    if (state.range(0) == 1)
        for (auto _ : state) benchmark::DoNotOptimize(reader.read(*game.engine));
    PlayState s = reader.read(*game.engine);
    if (state.range(0) == 2)
        for (auto _ : state) benchmark::DoNotOptimize(stateDigest(s));
}
BENCHMARK(BM_Digest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Ten minutes of the autopilot (it steers every frame), as a file.
void BM_TenMinutesOfTheAutopilotFileSize(benchmark::State& state) {
    Log::setEcho(false);
    std::size_t bytes = 0;
    for (auto _ : state) {
        test::TempDir dir{"contrail-bench"};
        Played game(dir.path(), true);
        game.frames(kTenMinutes);
        bytes = encodeReplay(game.timed()->recorder.replay(0)).size();
    }
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_TenMinutesOfTheAutopilotFileSize)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten minutes of a mouse held down and steering all the time, more than a person steers: the
// window's own input source fed SDL motion events at a mouse's 125 Hz, never in step with the
// frames, the hand sweeping left and right at changing speeds and wandering a little up and
// down. Arg: 0 a 1280x720 window, 1 a 1920x1080 one (canvas pixels are then not whole).
void BM_TenMinutesOfSteeringTapeSize(benchmark::State& state) {
    const int width = state.range(0) ? 1920 : 1280, height = state.range(0) ? 1080 : 720;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> unit(0, 1);
        SdlInputSource source;
        source.setWindowSize(width, height);
        auto event = [&](Uint32 type, double x, double y) {
            SDL_Event e{};
            e.type = type;
            e.motion.x = e.button.x = static_cast<int>(std::lround(x));
            e.motion.y = e.button.y = static_cast<int>(std::lround(y));
            e.motion.state = SDL_BUTTON_LMASK;
            e.button.button = SDL_BUTTON_LEFT;
            source.handleEvent(e);
        };
        InputTape tape;
        InputState s;
        double x = width / 2.0, y = height * 0.6, phase = 0, rate = 1, drift = 0;
        event(SDL_MOUSEBUTTONDOWN, x, y);
        const double tick = 1.0 / 125;
        double t = 0;
        for (long f = 0; f < kTenMinutes; ++f) {
            for (; t < (f + 1) / 60.0; t += tick) {
                if (unit(rng) < 0.01) rate = 0.3 + 2.5 * unit(rng);  // a new pace now and then
                if (unit(rng) < 0.05) drift = unit(rng) < 0.5 ? -1 : 1;
                phase += tick * rate * 2;
                x = width / 2.0 + width * 0.3 * std::sin(phase);
                y = std::clamp(y + (unit(rng) < 0.1 ? drift : 0), height * 0.4, height * 0.8);
                event(SDL_MOUSEMOTION, x, y);
            }
            s.clearEdges();
            source.poll(s);
            tape.add(s);
        }
        bytes = tape.bytes().size();
    }
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
    state.counters["bytes/frame"] = static_cast<double>(bytes) / kTenMinutes;
}
BENCHMARK(BM_TenMinutesOfSteeringTapeSize)->Arg(0)->Arg(1)->Iterations(1);

// Verifying ten minutes of the autopilot, against playing the same ten minutes headless.
void BM_VerifyTenMinutes(benchmark::State& state) {
    Log::setEcho(false);
    test::TempDir dir{"contrail-bench"}, other{"contrail-bench"};
    std::filesystem::path file = dir / "ten.replay";
    double playSeconds = 0;
    {
        Played game(other.path(), false);
        auto t0 = Clock::now();
        game.frames(kTenMinutes);
        playSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    {
        Played game(dir.path(), true);
        game.frames(kTenMinutes);
        writeReplayFile(file, game.timed()->recorder.replay(0), nullptr);
    }
    for (auto _ : state) {
        std::ostringstream out, err;
        if (verifyReplay(file.string(), out, err) != 0) state.SkipWithError(out.str().c_str());
    }
    SharedState::resetAll();
    state.counters["headless play s"] = playSeconds;
}
BENCHMARK(BM_VerifyTenMinutes)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
