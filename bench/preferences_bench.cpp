// The preference store's cost to a frame: a commit with the two writes a run makes every frame
// (distance, coins), over enough frames that background checkpoints happen; and a cached read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "alloc_counter.h"
#include "platform/services/preferences.h"
#include "support/test_world.h"

namespace contrail {
namespace {

// range(0) frames; range(1) microseconds of other work between commits. A game frame is 16,667
// microseconds; 100 keeps the run short while leaving the checkpointer gaps between commits
// (it then runs some 160 times as often per frame as in the game).
void BM_FrameCommitTwoWrites(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const auto otherWork = std::chrono::microseconds(state.range(1));
    std::vector<double> micros;
    micros.reserve(frames);
    int checkpoints = 0;
    int deferred = 0;  // commits that found a checkpoint holding the database
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        test::TestWorld world;
        PreferenceStore& prefs = world.prefs();
        micros.clear();
        deferred = 0;
        std::uint64_t before = bench::allocationCount();
        for (int i = 0; i < frames; ++i) {
            prefs.setFloat("KilometersRecord", static_cast<float>(i) * 0.1f);
            prefs.setInt("Coins", i);
            auto start = std::chrono::steady_clock::now();
            prefs.commit();
            auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            if (prefs.pendingWrites() != 0) ++deferred;
            while (std::chrono::steady_clock::now() - end < otherWork) {
            }
        }
        allocations = bench::allocationCount() - before;
        checkpoints = prefs.checkpointsDone();
    }
    state.counters["over200us"] = static_cast<double>(
        std::count_if(micros.begin(), micros.end(), [](double v) { return v > 200; }));
    state.counters["over1ms"] = static_cast<double>(
        std::count_if(micros.begin(), micros.end(), [](double v) { return v > 1000; }));
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
    state.counters["checkpoints"] = checkpoints;
    state.counters["deferred"] = deferred;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(BM_FrameCommitTwoWrites)
    ->Args({100000, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_CachedRead(benchmark::State& state) {
    test::TestWorld world;
    for (int i = 0; i < 50; ++i) world.prefs().setInt("key" + std::to_string(i), i);
    world.prefs().setFloat("KilometersRecord", 12.5f);
    world.prefs().commit();
    float sum = 0;
    for (auto _ : state) {
        sum += Preferences::getFloat("KilometersRecord");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CachedRead);

void BM_CachedWrite(benchmark::State& state) {
    test::TestWorld world;
    int i = 0;
    for (auto _ : state) Preferences::setInt("Coins", ++i);
}
BENCHMARK(BM_CachedWrite);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
