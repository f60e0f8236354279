// A steady frame of a run: the plane flying and steering, the booster cycling, fire held, and
// 50 enemy objects in the scene. Cost of the run's behaviours and the engine per frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

void BM_RunFrame(benchmark::State& state) {
    test::TestWorld world;
    test::RunFixture run(world, {.kilometerMax = 1e9f});
    for (int i = 0; i < 50; ++i) {
        auto& e = world.create("enemy");
        e.setTag("Enemy");
        e.transform().setPosition({float(i % 10) * 4 - 20, 5, float(i) * 12});
    }
    world.step();
    run.startRun();
    run.plane().controller->touchControl = true;
    run.plane().controller->runwayCollider = true;
    run.logic->EnableShooting();
    run.input->pointerDown(640, 400);
    run.logic->fuelSider->setMaxValue(1e9f);
    run.logic->fuelSider->setValue(1e9f);
    int frame = 0;
    auto oneFrame = [&] {
        // Steer left and right, and boost whenever the booster is ready.
        run.input->drag((frame / 30) % 2 ? -20.0f : 20.0f);
        if (run.logic->boosterBtn->interactable && !GameLogic::booster)
            run.logic->EnableBooster(true);
        world.step();
        ++frame;
    };
    for (int i = 0; i < 2000; ++i) oneFrame();  // warm: a booster cycle, buffers grown
    std::uint64_t before = bench::allocationCount();
    for (auto _ : state) oneFrame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / state.iterations());
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
