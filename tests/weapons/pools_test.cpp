// Projectile pools: first fit, growth, the booster chain, aimed enemy shots and lifetimes.
#include <gtest/gtest.h>

#include "content/projectiles.h"
#include "progress/stored_keys.h"
#include "support/run_fixture.h"
#include "weapons/bullet_fire_script.h"
#include "weapons/bullet_move.h"
#include "weapons/enemy_bullet_move.h"
#include "weapons/enemy_bullet_pooling.h"
#include "weapons/muzzle_flash.h"

namespace contrail {
namespace {

using test::inFlight;
using test::RunFixture;
using test::TestWorld;

// Counts the flights of the copies it rides on.
struct Flights : ComponentOf<Flights> {
    // Shared by every copy and every test, so it has to be cleared before a test counts. Each
    // entry is the frame in which a copy was switched on.
    static inline std::vector<std::int64_t> started;
    void onEnable() override { started.push_back(Time::frameCount()); }
};

// Gives each test a built run, an enemy shot template and a player shot template that records its
// flights. Pools are filled in a frame after their fields are set, which is why the gun helpers
// set the fields first and step before returning.
struct PoolTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    SceneObject* enemyShot = nullptr;
    SceneObject* countedShot = nullptr;
    void SetUp() override {
        auto& templates = world.create("EnemyTemplates");
        templates.setActive(false);
        enemyShot = &makeEnemyProjectile(world.scene(), &templates);
        countedShot = &makePlayerProjectile(world.scene(), &templates);
        // Put on the template, so that each copy cloned from it carries its own.
        countedShot->addComponent<Flights>();
        world.step();
        Flights::started.clear();
    }
    // A gun point whose shots are counted as they leave.
    BulletPooling& countedGun() {
        auto& pool = world.add<BulletPooling>("countedGun");
        pool.pooledObject = *countedShot;
        world.step();
        // Drops what was recorded while the pool was being filled, leaving only real shots to
        // count.
        Flights::started.clear();
        return pool;
    }
    BulletPooling& gun() { return *run.plane().guns[0]; }
    EnemyBulletPooling& enemyGun(bool willGrow = true, float fireTime = 0.5f) {
        auto& g = world.create("enemyGun");
        g.transform().setPosition({0, 5, 40});
        auto& pool = g.addComponent<EnemyBulletPooling>();
        pool.pooledObject = *enemyShot;
        pool.willGrow = willGrow;
        pool.fireTime = fireTime;
        world.step();
        return pool;
    }
};

TEST_F(PoolTest, AFullPoolGrowsByOneOrFiresNothing) {
    // The order matters: the growing pass takes the pool from 20 to 21, and the second pass then
    // finds 21 copies busy and must leave it there.
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        gun().willGrow = grow;
        for (auto& copy : gun().pooledObjects) copy->setActive(true);
        std::size_t size = gun().pooledObjects.size();
        gun().Fire();
        EXPECT_EQ(gun().pooledObjects.size(), size + (grow ? 1 : 0));
        EXPECT_EQ(inFlight(gun()), static_cast<int>(size) + (grow ? 1 : 0));
        for (auto& copy : gun().pooledObjects) copy->setActive(false);
    }
    EXPECT_EQ(gun().pooledObjects.size(), 21u) << "the grown size is kept";
}

TEST_F(PoolTest, TheLowestFreeCopyIsHandedOutFirst) {
    // Copies 0 to 5 are now in flight. With 3 and 5 given back, 3, 5 and those from 6 on are free,
    // and 3 is the lowest.
    for (int i = 0; i < 6; ++i) gun().Fire();
    gun().pooledObjects[3]->setActive(false);
    gun().pooledObjects[5]->setActive(false);
    EXPECT_EQ(gun().GetPooledObject().get(), gun().pooledObjects[3].get());
}

TEST_F(PoolTest, AShotTakesTheGunPointsPlaceAndFlies) {
    Transform& point = gun().transform();
    point.setPosition({1, 2, 3});
    gun().Fire();
    SceneObject& shot = *gun().pooledObjects[0];
    EXPECT_EQ(shot.transform().position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(shot.transform().rotation(), point.rotation());
    float speed = shot.getComponent<BulletMove>()->speed;
    world.step(30);
    EXPECT_NEAR(shot.transform().position().z, 3 + speed * 0.5f, 1e-3);
    // Switched on in mid-flight: half a second at normal speed and half at double make 0.5 + 1 =
    // 1.5 times `speed`.
    GameLogic::booster = true;
    world.step(30);
    EXPECT_NEAR(shot.transform().position().z, 3 + speed * 1.5f, 1e-3) << "twice as fast";
}

TEST_F(PoolTest, EachShotFlashesAtTheMuzzleForAMoment) {
    run.startRun();
    BulletPooling& g = gun();
    auto muzzle = g.getComponent<MuzzleFlash>();
    ASSERT_TRUE(muzzle);
    // Stops the chain the run started, and the ten frames let an earlier flash go out, so that the
    // only flash seen is from the shot below.
    g.CancleFire();
    world.step(10);
    EXPECT_FALSE(muzzle->flash->enabled()) << "no shot yet";
    g.Fire();
    world.step();
    EXPECT_TRUE(muzzle->flash->enabled());
    // Four frames after the shot, well inside the 15 between two booster volleys.
    world.step(3);
    EXPECT_FALSE(muzzle->flash->enabled()) << "gone before the next volley";
}

TEST_F(PoolTest, NoShotAndNoPendingCallWhileTheWreckIsDown) {
    GameManager::isDied = true;
    // With the booster on, Fire() would normally book its next call, so this also shows that the
    // chain does not start.
    GameLogic::booster = true;
    gun().Fire();
    EXPECT_EQ(inFlight(gun()), 0);
    EXPECT_FALSE(gun().isCallPending("Fire"));
}

TEST_F(PoolTest, TheBoosterChainFiresEveryQuarterSecondUntilCancelled) {
    BulletPooling& g = countedGun();
    GameLogic::booster = true;
    std::int64_t f0 = Time::frameCount();
    g.Fire();
    world.step(60);
    std::vector<std::int64_t> frames;
    for (auto f : Flights::started) frames.push_back(f - f0);
    // A quarter second is 15 frames. The first shot leaves within the call itself, hence 0, and
    // the 60th frame is included.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 15, 30, 45, 60}));
    g.CancleFire();
    // A full second, so the shot of frame 60 has also ended its flight and returned to the pool.
    world.step(60);
    EXPECT_EQ(Flights::started.size(), 5u) << "none after the cancel";
    EXPECT_EQ(inFlight(g), 0);
}

TEST_F(PoolTest, ACopyReturnedEarlyFliesAFullSecondNextTime) {
    gun().Fire();
    SceneObject& shot = *gun().pooledObjects[0];
    // 24 frames of a 60-frame flight. Were the first flight's end still pending, it would cut the
    // second one off after 36 frames.
    world.stepSeconds(0.4);
    shot.setActive(false);  // a hit
    gun().Fire();
    ASSERT_TRUE(shot.activeSelf());
    world.step(59);
    EXPECT_TRUE(shot.activeSelf());
    world.step();
    EXPECT_FALSE(shot.activeSelf());
}

TEST_F(PoolTest, EnemyShotsAreAimedAtTheBodyOrTheStoredPlane) {
    struct Case {
        bool body;
        const char* what;
    };
    // The stored plane is the second one, away from the first: the aim must find that one.
    stored::Player.set(1);
    // Level with the enemy gun at (0, 5, 40), so the second case aims along (12, 0, 0), straight
    // down +x.
    run.planes[1].root->transform().setPosition({12, 5, 40});
    for (Case c : {Case{true, "plane body"}, Case{false, "stored plane"}}) {
        SCOPED_TRACE(c.what);
        PlaneController& pc = *PlaneController::Instance;
        // Moves the body off its root, so that aiming at the root would miss it.
        run.plane().body->transform().setLocalPosition({3, 0, 0});
        // An empty reference makes the gun fall back on the stored plane.
        pc.planeBody = c.body ? Ref<SceneObject>(*run.plane().body) : Ref<SceneObject>();
        auto& g = enemyGun();
        g.Fire();
        SceneObject& shot = *g.pooledObjects[0];
        Vec3 target = c.body ? run.plane().body->transform().position()
                             : run.planes[1].root->transform().position();
        Vec3 want = (target - g.transform().position()).normalized();
        Vec3 got = shot.transform().forward();
        EXPECT_NEAR(dot(want, got), 1, 1e-4);
        // Each case builds a gun of its own, so its first copy is the shot just fired.
        destroy(g.object());
    }
}

// Each enemy shot plays one of the shot sounds, under the sound switch.
TEST_F(PoolTest, AnEnemyShotSoundsOnlyWithTheSoundOn) {
    auto plays = [&] {
        int n = 0;
        // Summed over all the sources, because the test does not depend on which one a shot picks.
        for (auto& source : run.gm->shootSounds) n += source->playCount();
        return n;
    };
    auto& g = enemyGun();
    // False means silent here, and true below lets the sound play.
    SoundsSetting::soundOff = false;
    g.Fire();
    EXPECT_EQ(plays(), 0) << "sound off";
    g.CancleFire();
    SoundsSetting::soundOff = true;
    g.Fire();
    EXPECT_EQ(plays(), 1);
}

TEST_F(PoolTest, AnEnemyGunRepeatsUntilCancelledOrDry) {
    auto& g = enemyGun(/*willGrow=*/false, 0.5f);
    g.Fire();
    // 54 frames: shots leave at 0 and 30, and the third, due at 60, is not reached.
    world.stepSeconds(0.9);  // shots at 0 and 0.5 s
    EXPECT_EQ(inFlight(g), 2);
    g.CancleFire();
    world.stepSeconds(1.0);
    EXPECT_FALSE(g.isCallPending("Fire"));
    // Dry with growth off: silent until fired again.
    for (auto& copy : g.pooledObjects) copy->setActive(true);
    // Finding no free copy, Fire() books no further call. The copies freed below therefore do not
    // wake the gun, and only a new Fire() does.
    g.Fire();
    EXPECT_FALSE(g.isCallPending("Fire"));
    for (auto& copy : g.pooledObjects) copy->setActive(false);
    world.stepSeconds(1.0);
    EXPECT_EQ(inFlight(g), 0);
    g.Fire();
    EXPECT_EQ(inFlight(g), 1);
}

TEST_F(PoolTest, ProjectileSpeeds) {
    struct Case {
        bool enemy, booster;
        float unitsPerSecond;
    };
    // The booster doubles the player's 5 units a second and leaves the enemy's alone.
    for (Case c : {Case{false, false, 5}, Case{false, true, 10}, Case{true, false, 5},
                   Case{true, true, 5}}) {
        SCOPED_TRACE(testing::Message() << c.enemy << c.booster);
        GameLogic::booster = c.booster;
        auto& p = world.create("projectile");
        if (c.enemy) {
            p.addComponent<EnemyBulletMove>();
        } else {
            p.addComponent<BulletMove>();
        }
        // The distance is measured from after this frame, so it covers exactly 60 frames of
        // movement.
        world.step();  // starts
        Vec3 before = p.transform().position();
        world.stepSeconds(1.0);
        EXPECT_NEAR(distance(p.transform().position(), before), c.unitsPerSecond, 1e-3);
        destroy(p);
    }
}

TEST_F(PoolTest, TheStandAloneGunDrawsFromTheSharedPool) {
    auto& fs = world.add<BulletFireScript>("turret");
    fs.fireTime = 0.05f;
    fs.transform().setPosition({0, 0, 100});
    BulletPooling& shared = *BulletPooling::Instance;
    // Measured as a difference, so shots already in flight do not count.
    int before = inFlight(shared);
    // 0.05 s is three frames, so 30 frames give 10 shots. Half a second is less than a copy's
    // one-second flight, so none has returned yet.
    world.step(1 + 30);  // starts, then a shot every three frames
    EXPECT_EQ(inFlight(shared) - before, 10);
}

}  // namespace
}  // namespace contrail
