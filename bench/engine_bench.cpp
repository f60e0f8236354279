// A steady frame: 1,000 components with a trivial update, each with a timed call that falls due
// every tenth to half a second and re-arms itself, and every tenth of them running a waiting
// sequence that is started again when it ends; against a plain loop of the same virtual calls
// (update and afterUpdate) over the same components.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "support/test_world.h"

namespace contrail {
namespace {

class Ticker : public ComponentOf<Ticker> {
  public:
    int ticks = 0, calls = 0, blinks = 0;
    float every = 0.25f;
    void update() override { ++ticks; }
    void afterUpdate() override {}

    void arm() {
        callLater("Later", every, [this] {
            ++calls;
            arm();
        });
    }
    // A blinker: three waits, then it starts itself again.
    Sequence blink() {
        for (int i = 0; i < 3; ++i) {
            ++blinks;
            co_await wait(0.1f);
        }
        startSequence("Blink", blink());
    }
};

struct SteadyScene {
    explicit SteadyScene(int n) {
        for (int i = 0; i < n; ++i) {
            auto& t = world.add<Ticker>("t" + std::to_string(i));
            t.every = 0.1f + 0.4f * static_cast<float>(i % 17) / 16.0f;
            tickers.push_back(&t);
        }
        world.step();  // wake and start
        for (std::size_t i = 0; i < tickers.size(); ++i) {
            tickers[i]->arm();
            if (i % 10 == 0) tickers[i]->startSequence("Blink", tickers[i]->blink());
        }
        world.step(120);  // two seconds: every call has fallen due, the buffers are warm
    }
    int calls() const {
        int n = 0;
        for (Ticker* t : tickers) n += t->calls;
        return n;
    }
    int blinks() const {
        int n = 0;
        for (Ticker* t : tickers) n += t->blinks;
        return n;
    }
    test::TestWorld world;
    std::vector<Ticker*> tickers;
};

void BM_EngineFrame(benchmark::State& state) {
    SteadyScene s(static_cast<int>(state.range(0)));
    std::uint64_t before = bench::allocationCount();
    int calls = s.calls(), blinks = s.blinks();
    for (auto _ : state) s.world.step();
    double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::allocationCount() - before) / frames);
    state.counters["calls/frame"] = benchmark::Counter((s.calls() - calls) / frames);
    state.counters["sequenceSteps/frame"] = benchmark::Counter((s.blinks() - blinks) / frames);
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

// Guns firing on repeating calls, one-shot calls made every frame, and blinkers restarted:
// the steady pattern of a run.
void BM_RearmingCallsAndSequences(benchmark::State& state) {
    test::TestWorld world;
    std::vector<Ticker*> guns;
    for (int i = 0; i < 100; ++i) guns.push_back(&world.add<Ticker>("gun" + std::to_string(i)));
    world.step();
    for (Ticker* t : guns) {
        t->callRepeating("Fire", 0.0f, 0.25f, [t] { ++t->calls; });
        t->startSequence("Blink", t->blink());
    }
    auto frame = [&] {
        for (int i = 0; i < 10; ++i)
            guns[static_cast<std::size_t>(i)]->callLater("Hit", 0.0f, [] {});
        world.step();
    };
    for (int i = 0; i < 120; ++i) frame();
    std::uint64_t before = bench::allocationCount();
    for (auto _ : state) frame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / state.iterations());
}
BENCHMARK(BM_RearmingCallsAndSequences);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
