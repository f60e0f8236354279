// One physics step with contact dispatch on a track of N static colliders along z (tiles,
// hurdles, pickups and zones, in track order) with 100 moving objects among them: the plane with
// its shield bubble, projectiles flying ahead and enemies sliding sideways.
#include <benchmark/benchmark.h>

#include <random>

#include "alloc_counter.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace contrail {
namespace {

class HitCounter : public ComponentOf<HitCounter> {
  public:
    int hits = 0;
    void onOverlapBegin(Collider&) override { ++hits; }
    void onOverlap(Collider&) override { ++hits; }
    void onOverlapEnd(Collider&) override { ++hits; }
    void onHit(const Collision&) override { ++hits; }
};

struct Mover {
    SceneObject* object;
    Vec3 velocity;  // units per step
};

struct Track {
    explicit Track(int n) {
        physics = world.engine().system<Physics>();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-10, 10), jitter(-0.5f, 0.5f);
        // The track is made in order, as a scene builds it.
        for (int i = 0; i < n; ++i) {
            SceneObject& o = world.create("piece");
            o.transform().setPosition({x(rng), 0, 2.0f * i + jitter(rng)});
            auto& c = o.addComponent<BoxCollider>();
            c.size = {2, 2, 1};
            c.isTrigger = i % 3 != 0;  // zones and pickups; every third a hurdle
            o.addComponent<HitCounter>();
        }
        // The movers fly in the middle of the track.
        float base = static_cast<float>(n);
        start = base - 100;
        end = base + 100;
        auto mover = [&](const char* name, Vec3 pos, Vec3 size, bool trigger, Vec3 v) {
            SceneObject& o = world.create(name);
            o.transform().setPosition(pos);
            auto& c = o.addComponent<BoxCollider>();
            c.size = size;
            c.isTrigger = trigger;
            o.addComponent<RigidBody>().isKinematic = true;
            o.addComponent<HitCounter>();
            movers.push_back({&o, v});
            return &o;
        };
        SceneObject* plane = mover("plane", {0, 0, start}, {2, 1, 2}, false, {0, 0, 0.3f});
        SceneObject& shield = world.create("shield", plane);
        shield.addComponent<BoxCollider>().size = {4, 4, 4};
        shield.getComponent<BoxCollider>()->isTrigger = true;
        for (int i = 0; i < 60; ++i)
            mover("shot", {x(rng), 0, start + 3.3f * i}, {0.2f, 0.2f, 0.6f}, true, {0, 0, 1.2f});
        for (int i = 0; i < 39; ++i)
            mover("enemy", {x(rng), 0, start + 5.1f * i}, {1.5f, 1.5f, 1.5f}, false,
                  {i % 2 ? 0.1f : -0.1f, 0, 0});
        world.step(3);                          // wake, join the world, let the tree settle
        for (int i = 0; i < 3000; ++i) move();  // every buffer at its steady size
    }

    void move() {
        for (Mover& m : movers) {
            Transform& t = m.object->transform();
            Vec3 p = t.position() + m.velocity;
            if (p.z > end) p.z = start;
            if (p.x > 10 || p.x < -10) m.velocity.x = -m.velocity.x;
            t.setPosition(p);
        }
        physics->physicsStep(1.0f / 60.0f);
    }

    test::TestWorld world;
    Physics* physics = nullptr;
    std::vector<Mover> movers;
    float start = 0, end = 0;
};

void BM_PhysicsStep(benchmark::State& state) {
    Track track(static_cast<int>(state.range(0)));
    std::uint64_t before = bench::allocationCount();
    std::size_t contacts = 0, refreshed = 0;
    for (auto _ : state) {
        track.move();
        contacts += track.physics->stats().contacts;
        refreshed += track.physics->stats().refreshed;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(bench::allocationCount() - before) / n);
    state.counters["contacts/step"] = benchmark::Counter(static_cast<double>(contacts) / n);
    state.counters["refreshed/step"] = benchmark::Counter(static_cast<double>(refreshed) / n);
}
BENCHMARK(BM_PhysicsStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
