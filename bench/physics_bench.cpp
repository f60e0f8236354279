// One physics step with contact dispatch on a track of N static colliders along z (tiles,
// hurdles, pickups and zones, in track order) with 100 moving objects among them: the plane with
// its shield bubble, projectiles flying ahead and enemies sliding sideways. Beside it, the same
// scene in a plain Bullet collision world, stepped as its own documentation has it (sleeping
// statics, moved objects' bounds refreshed, every pair's contacts found), for the ratio.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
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

// The same track in Bullet alone: no scene, no transforms to read, no hooks to call.
struct PlainTrack {
    explicit PlainTrack(int n) {
        world.setForceUpdateAllAabbs(false);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-10, 10), jitter(-0.5f, 0.5f);
        auto add = [&](btVector3 pos, btVector3 size, bool trigger, bool moving) {
            shapes.push_back(std::make_unique<btBoxShape>(size * 0.5f));
            shapes.back()->setMargin(0);
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
            int flags = moving ? btCollisionObject::CF_KINEMATIC_OBJECT
                               : btCollisionObject::CF_STATIC_OBJECT;
            if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o->setCollisionFlags(flags);
            o->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
            int group = moving ? 1 : 2, mask = moving ? 3 : 1;
            world.addCollisionObject(o.get(), group, mask);
            objects.push_back(std::move(o));
            return objects.back().get();
        };
        // Laid out as the track is, and put in the world in random order: in track order the
        // broadphase's tree degenerates, a trap no fair yardstick falls into.
        std::vector<std::pair<btVector3, bool>> pieces;
        for (int i = 0; i < n; ++i)
            pieces.push_back({{x(rng), 0, 2.0f * i + jitter(rng)}, i % 3 != 0});
        std::vector<std::size_t> order(pieces.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
        for (std::size_t i : order) add(pieces[i].first, {2, 2, 1}, pieces[i].second, false);
        float base = static_cast<float>(n);
        start = base - 100;
        end = base + 100;
        auto mover = [&](btVector3 pos, btVector3 size, bool trigger, btVector3 v) {
            movers.push_back({add(pos, size, trigger, true), v});
        };
        mover({0, 0, start}, {2, 1, 2}, false, {0, 0, 0.3f});
        mover({0, 0, start}, {4, 4, 4}, true, {0, 0, 0.3f});  // the shield moves with the plane
        for (int i = 0; i < 60; ++i)
            mover({x(rng), 0, start + 3.3f * i}, {0.2f, 0.2f, 0.6f}, true, {0, 0, 1.2f});
        for (int i = 0; i < 39; ++i)
            mover({x(rng), 0, start + 5.1f * i}, {1.5f, 1.5f, 1.5f}, false,
                  {i % 2 ? 0.1f : -0.1f, 0, 0});
        for (int i = 0; i < 3000; ++i) step();
    }

    // Returns the overlapping pairs found.
    int step() {
        for (Mover& m : movers) {
            btTransform t = m.object->getWorldTransform();
            btVector3 p = t.getOrigin() + m.velocity;
            if (p.z() > end) p.setZ(start);
            if (p.x() > 10 || p.x() < -10) m.velocity.setX(-m.velocity.x());
            t.setOrigin(p);
            m.object->setWorldTransform(t);
        }
        world.performDiscreteCollisionDetection();
        int contacts = 0;
        btDispatcher* d = world.getDispatcher();
        for (int i = 0; i < d->getNumManifolds(); ++i) {
            btPersistentManifold* man = d->getManifoldByIndexInternal(i);
            for (int k = 0; k < man->getNumContacts(); ++k)
                if (man->getContactPoint(k).getDistance() < 0) {
                    ++contacts;
                    break;
                }
        }
        return contacts;
    }

    struct Mover {
        btCollisionObject* object;
        btVector3 velocity;
    };
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<Mover> movers;
    float start = 0, end = 0;
};

void BM_PlainBulletStep(benchmark::State& state) {
    PlainTrack track(static_cast<int>(state.range(0)));
    std::size_t contacts = 0;
    for (auto _ : state) contacts += static_cast<std::size_t>(track.step());
    state.counters["contacts/step"] =
        benchmark::Counter(static_cast<double>(contacts) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlainBulletStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
