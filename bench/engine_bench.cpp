// A steady frame: 1,000 components with a trivial update and 1,000 pending timed calls,
// against a plain loop of the same virtual calls (update and afterUpdate) over the same components.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "support/test_world.h"

namespace contrail {
namespace {

class Ticker : public ComponentOf<Ticker> {
  public:
    int ticks = 0;
    void update() override { ++ticks; }
};

struct SteadyScene {
    explicit SteadyScene(int n) {
        for (int i = 0; i < n; ++i) {
            auto& t = world.add<Ticker>("t" + std::to_string(i));
            // Far enough away that none falls due while measuring; re-armed as they do.
            t.callLater("Later", 1e6f, [] {});
            tickers.push_back(&t);
        }
        world.step(2);  // wake, start, warm the buffers
    }
    test::TestWorld world;
    std::vector<Ticker*> tickers;
};

void BM_EngineFrame(benchmark::State& state) {
    SteadyScene s(static_cast<int>(state.range(0)));
    std::uint64_t before = bench::allocationCount();
    for (auto _ : state) s.world.step();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / state.iterations());
    state.counters["ns/component"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame)->Arg(1000);

void BM_PlainVirtualLoop(benchmark::State& state) {
    SteadyScene s(static_cast<int>(state.range(0)));
    std::vector<Component*> list(s.tickers.begin(), s.tickers.end());
    for (auto _ : state) {
        // The engine's frame makes both of these calls for every component.
        for (Component* c : list) c->update();
        for (Component* c : list) c->afterUpdate();
        benchmark::ClobberMemory();
    }
    state.counters["ns/component"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000);

// Re-arming timed calls and restarting sequences: the steady pattern of guns and blinkers.
void BM_RearmingCallsAndSequences(benchmark::State& state) {
    SteadyScene s(100);
    for (Ticker* t : s.tickers) {
        std::function<void()> fire = [t] { ++t->ticks; };
        t->callRepeating("Fire", 0.0f, 0.25f, fire);
    }
    s.world.step(30);
    std::uint64_t before = bench::allocationCount();
    for (auto _ : state) s.world.step();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / state.iterations());
}
BENCHMARK(BM_RearmingCallsAndSequences);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
