// Six player gun points firing volleys and a booster chain, 30 enemy gun points firing aimed
// shots, about 200 projectiles in flight: the cost of pools, motion and lifetimes per frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "support/run_fixture.h"
#include "weapons/bullet_destroy_script.h"
#include "weapons/bullet_move.h"
#include "weapons/enemy_bullet_move.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {
namespace {

// Projectiles with motion and lifetime only: `withPhysics` adds the trigger and body that the
// hit components need, so the second figure includes the physics of 200 moving colliders.
void BM_WeaponsFrame(benchmark::State& state) {
    bool withPhysics = state.range(0) != 0;
    test::TestWorld world;
    test::RunFixture run(world, {.kilometerMax = 1e9f});
    Scene& s = world.scene();
    auto& templates = s.create("benchTemplates");
    templates.setActive(false);
    auto shot = [&](bool enemy) -> SceneObject& {
        auto& p = s.create(enemy ? "enemyShot" : "playerShot", &templates);
        if (enemy) {
            p.addComponent<EnemyBulletMove>().speed = 30;
        } else {
            p.addComponent<BulletMove>().speed = 60;
        }
        p.addComponent<BulletDestroyScript>();
        if (withPhysics) {
            p.addComponent<BoxCollider>().isTrigger = true;
            p.addComponent<RigidBody>().isKinematic = true;
        }
        return p;
    };
    SceneObject& playerShot = shot(false);
    SceneObject& enemyShot = shot(true);
    test::PlaneRig& plane = run.plane();
    for (auto* g : plane.guns) g->pooledObject = playerShot;
    for (auto* g : plane.boosterGuns) g->pooledObject = playerShot;
    for (int i = 0; i < 4; ++i) {
        auto& gun = s.create("extraGun", plane.root);
        gun.addComponent<BulletPooling>().pooledObject = playerShot;
        plane.detection->bulletPoolingObjects.push_back(gun);
    }
    std::vector<EnemyBulletPooling*> enemyGuns;
    for (int i = 0; i < 30; ++i) {
        auto& g = s.create("enemyGun");
        g.transform().setPosition({float(i % 6) * 6 - 15, 5, 60.0f + float(i) * 3});
        auto& pool = g.addComponent<EnemyBulletPooling>();
        pool.pooledObject = enemyShot;
        pool.fireTime = 0.2f;
        enemyGuns.push_back(&pool);
    }
    world.step();
    run.startRun();
    run.plane().controller->runwayCollider = true;
    run.logic->fuelSider->setMaxValue(1e9f);
    run.logic->fuelSider->setValue(1e9f);
    run.logic->EnableShooting();
    for (auto* g : enemyGuns) g->Fire();
    auto frame = [&] {
        if (run.logic->boosterBtn->interactable && !GameLogic::booster)
            run.logic->EnableBooster(true);
        world.step();
    };
    for (int i = 0; i < 1500; ++i) frame();  // pools reach their size
    int inFlight = 0;
    for (auto* g : enemyGuns) inFlight += test::inFlight(*g);
    for (auto& g : plane.detection->bulletPoolingObjects)
        inFlight += test::inFlight(*g->getComponent<BulletPooling>());
    std::uint64_t before = bench::allocationCount();
    for (auto _ : state) frame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / state.iterations());
    state.counters["inFlight"] = inFlight;
}
BENCHMARK(BM_WeaponsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same scene without any gun firing: what the frame costs apart from the weapons.
void BM_IdleRunFrame(benchmark::State& state) {
    test::TestWorld world;
    test::RunFixture run(world, {.kilometerMax = 1e9f});
    world.step();
    run.startRun();
    run.logic->fuelSider->setMaxValue(1e9f);
    run.logic->fuelSider->setValue(1e9f);
    for (int i = 0; i < 200; ++i) world.step();
    for (auto _ : state) world.step();
}
BENCHMARK(BM_IdleRunFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
