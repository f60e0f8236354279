// Enemy fire: what an enemy projectile's hit costs the plane, and the self-driven enemy gun.
#include <gtest/gtest.h>

#include "content/projectiles.h"
#include "support/run_fixture.h"
#include "weapons/enemy_bullet_pooling.h"
#include "weapons/enemy_bullet_script.h"
#include "weapons/enemy_shoot.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// The miniature run; the plane's model (child 0) has what a shot-down plane leaves as its
// child 1.
struct EnemyFireTest : ::testing::Test {
    // world comes before run, which is built on it; members are built in this order and destroyed
    // in reverse.
    TestWorld world;
    RunFixture run{world};
    SceneObject* templates = nullptr;
    SceneObject* shot = nullptr;  // the pooled enemy projectile
    SceneObject* wreck = nullptr;
    ParticleEffect* sparks = nullptr;
    Collider* planeBox = nullptr;
    Collider* bubble = nullptr;
    Collider* flame = nullptr;

    void SetUp() override {
        wreck = &run.plane().body->child(1);
        sparks = run.plane().detection->hitParticle->getComponent<ParticleEffect>().get();
        planeBox = run.plane().root->getComponent<BoxCollider>().get();
        bubble = run.plane().shieldBubble->getComponent<BoxCollider>().get();
        flame = run.plane().flame->getComponent<BoxCollider>().get();

        templates = &world.create("EnemyTemplates");
        // The templates sit under an inactive parent, so they take no part in the scene themselves
        // and serve to be cloned.
        templates->setActive(false);
        shot = &makeEnemyProjectile(world.scene(), templates);
        world.step();
    }

    // A live projectile with the hit rules, away from everything.
    SceneObject& projectile() {
        SceneObject& p = clone(*shot, {100, 0, 0}, Quat::identity());
        world.step();
        return p;
    }
    void hit(SceneObject& p, Collider& with) {
        // Calls the hit handler directly, without the physics, so a test decides exactly how many
        // hits land and on which collider.
        p.getComponent<EnemyBulletScript>()->onOverlapBegin(with);
    }
    SceneObject& impactOf(SceneObject& p) { return p.child(1); }
    void blinkFuelBar() { run.logic->startSequence("BlinkFuelBar", run.logic->BlinkFuelBar()); }
};

TEST_F(EnemyFireTest, WhatAHitCostsDependsOnWhatItMeets) {
    struct Case {
        const char* what;
        bool shield, booster;
        // Names a fixture field rather than a collider; this->*c.meets looks it up in the running
        // test.
        Collider* EnemyFireTest::*meets;
        int hits;
        bool sparks, impact;
    };
    const Case cases[] = {
        {"bare plane", false, false, &EnemyFireTest::planeBox, 1, true, false},
        {"shielded plane", true, false, &EnemyFireTest::planeBox, 0, false, false},
        {"boosting plane", false, true, &EnemyFireTest::planeBox, 0, false, false},
        {"shield bubble", true, false, &EnemyFireTest::bubble, 0, false, true},
        {"booster flame", false, true, &EnemyFireTest::flame, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run is shared by the passes, so shield and booster are set anew in each.
        PlaneDetection::Instance->shield = c.shield;
        GameLogic::booster = c.booster;
        (this->*c.meets)->object().setActive(true);
        // Starting from 5 tells an uncounted hit, which leaves 5, from one that clears the count.
        run.gm->hits = 5;
        int played = sparks->playCount();
        blinkFuelBar();
        SceneObject& p = projectile();
        hit(p, *(this->*c.meets));
        EXPECT_EQ(run.gm->hits, 5 + c.hits);
        EXPECT_EQ(sparks->playCount() - played, c.sparks ? 1 : 0);
        EXPECT_EQ(impactOf(p).activeSelf(), c.impact);
        if (c.impact) {
            EXPECT_TRUE(impactOf(p).getComponent<ParticleEffect>()->isPlaying());
        }
        // Only a counted hit settles the fuel bar.
        EXPECT_EQ(run.logic->isSequenceRunning("BlinkFuelBar"), !c.hits);
        if (c.hits) {
            EXPECT_EQ(run.logic->fuelFill->color, Color::grey());
        }
        EXPECT_TRUE(p.activeSelf()) << "a hit never stops the projectile";
        // Four of the five cases leave the sequence running; it is stopped here so the next pass
        // starts its own.
        run.logic->Stop("BlinkFuelBar");
        destroy(p);
    }
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(EnemyFireTest, The200thHitWrecksThePlaneOnceAndLaterHitsOnlyCount) {
    PlaneDetection& pd = *run.plane().detection;
    run.plane().controller->movingSpeed = 30;
    // Two below the limit, so the first hit makes 199 and the second 200, and the limit is seen
    // from both sides.
    run.gm->hits = 198;
    SceneObject& p = projectile();
    hit(p, *planeBox);
    EXPECT_TRUE(run.plane().body->activeSelf()) << "199 hits leave the plane flying";

    hit(p, *planeBox);
    EXPECT_EQ(run.gm->hits, 200);
    EXPECT_FALSE(run.plane().body->activeSelf());
    EXPECT_TRUE(wreck->activeSelf());
    EXPECT_TRUE(pd.fire->activeSelf());
    EXPECT_EQ(run.plane().controller->movingSpeed, 0);
    EXPECT_EQ(pd.lifes, 2);
    EXPECT_TRUE(GameManager::isDied);
    EXPECT_TRUE(pd.isSequenceRunning("ResetPlayer"));
    EXPECT_EQ(run.gm->playerDestroySound->playCount(), 1);

    hit(p, *planeBox);
    EXPECT_EQ(run.gm->hits, 201);
    // Sparks are counted from the start of the test: one for each of the three hits, the one on
    // the downed plane included.
    EXPECT_EQ(sparks->playCount(), 3);
    EXPECT_EQ(pd.lifes, 2) << "no second wreck while the plane is down";
    EXPECT_EQ(run.gm->playerDestroySound->playCount(), 1);

    // Long enough for ResetPlayer, running since the wreck, to bring the plane back and clear
    // hits.
    world.stepSeconds(3.5);
    EXPECT_EQ(run.gm->hits, 0) << "the respawn starts the count again";
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_EQ(world.errors(), 0);
}

// Through the physics: a pooled shot aimed at the plane counts a hit, and the same shot at a
// shielded plane bursts on the bubble.
TEST_F(EnemyFireTest, PooledShotsFromAGunPointReachThePlane) {
    for (bool shielded : {false, true}) {
        SCOPED_TRACE(shielded);
        run.gm->hits = 0;
        PlaneDetection::Instance->shield = shielded;
        // The flag and the bubble's collider go together: the flag makes the plane's own box cost
        // nothing, and the bubble is what the shot bursts on.
        bubble->object().setActive(shielded);
        auto& point = world.create("gunPoint");
        point.transform().setPosition({0, 5, 12});
        auto& gun = point.addComponent<EnemyBulletPooling>();
        gun.pooledObject = *shot;
        // With one pooled shot and no growth, the shot fired must be pooledObjects[0], whose
        // impact is checked below.
        gun.pooledAmount = 1;
        gun.willGrow = false;
        world.step();
        gun.Fire();
        // Fire leaves a repeat of itself pending; cancelling it at once leaves a single shot, so
        // the count can be exactly 0 or 1.
        gun.CancleFire();
        world.stepSeconds(0.6);
        EXPECT_EQ(run.gm->hits, shielded ? 0 : 1);
        EXPECT_EQ(impactOf(*gun.pooledObjects[0]).activeSelf(), shielded);
        destroy(point);
        // Destroying the gun point is not relied on to remove its pooled copies, so none is left
        // to hit the plane in the next pass.
        for (auto& copy : gun.pooledObjects) destroy(*copy);
        world.step();
    }
    EXPECT_EQ(world.errors(), 0);
}

// --- The self-driven gun ----------------------------------------------------------------------

struct EnemyShootTest : EnemyFireTest {
    SceneObject* shell = nullptr;
    EnemyShoot* gun = nullptr;
    SceneObject* enemy = nullptr;

    void SetUp() override {
        // The base set-up has to run first: it makes the templates parent used on the next line.
        EnemyFireTest::SetUp();
        shell = &makeEnemyShell(world.scene(), templates);
        // Copies carry the template's tag, which is how shells() finds the ones in flight.
        shell->setTag("Shell");
        enemy = &world.create("shooter");
        enemy->transform().setPosition({0, 5, 50});
        gun = &enemy->addComponent<EnemyShoot>();
        gun->bullet = *shell;
        for (float x : {-4.0f, 4.0f}) {
            auto& point = world.create("point", enemy);
            // With the shooter unturned at {0, 5, 50}, the two points stand at {-4, 5, 49} and {4,
            // 5, 49}.
            point.transform().setLocalPosition({x, 0, -1});
            gun->bulletPos.emplace_back(point.transform());
        }
        gun->speed = 600;
        gun->time = 1;
        world.step();
    }
    std::vector<SceneObject*> shells() { return world.scene().findAllWithTag("Shell"); }
};

TEST_F(EnemyShootTest, AVolleyIsAimedAtThePlaneAndPushedOnce) {
    ASSERT_EQ(gun->player.get(), run.plane().root);
    // exit keeps the volley from scheduling the next, so the scene holds just these two shells.
    gun->exit = true;
    gun->InstantiateBullets();
    auto made = shells();
    ASSERT_EQ(made.size(), 2u);
    Vec3 target = run.plane().root->transform().position();
    for (std::size_t i = 0; i < made.size(); ++i) {
        Transform& t = made[i]->transform();
        EXPECT_EQ(t.position(), gun->bulletPos[i]->position()) << "in list order";
        // Both vectors have length 1, so their dot product is the cosine of the angle between
        // them; 1e-5 allows about a quarter of a degree.
        EXPECT_NEAR(dot(t.forward(), (target - t.position()).normalized()), 1, 1e-5);
    }
    // One push in the continuous mode: speed * dt / mass, then no more.
    world.step();
    RigidBody& body = *made[0]->getComponent<RigidBody>();
    Vec3 v = body.velocity();
    EXPECT_NEAR(v.length(), 600 * kFrameSeconds, 1e-3);
    EXPECT_NEAR(dot(v.normalized(), made[0]->transform().forward()), 1, 1e-5);
    // At 60 steps a second the push gives 600 / 60 = 10 units a second. Were it repeated, ten more
    // steps would add another 100.
    world.step(10);
    EXPECT_NEAR(body.velocity().length(), 600 * kFrameSeconds, 1e-3);
}

TEST_F(EnemyShootTest, VolleysRepeatUntilExitOrTheWreckStopsThem) {
    struct Case {
        const char* what;
        bool exit, died;
        int volleysIn2_5s;
    };
    for (Case c : {Case{"repeating", false, false, 3}, Case{"exit set", true, false, 1},
                   Case{"plane down", false, true, 0}}) {
        SCOPED_TRACE(c.what);
        gun->exit = c.exit;
        GameManager::isDied = c.died;
        gun->InstantiateBullets();
        world.stepSeconds(2.4);  // volleys at 0, 1 and 2 s, before the first ones go
        EXPECT_EQ(shells().size(), 2u * static_cast<std::size_t>(c.volleysIn2_5s));
        EXPECT_EQ(gun->isCallPending("InstantiateBullets"), !c.exit && !c.died);
        gun->cancelCalls("InstantiateBullets");
        // The last volley, fired at 2 s, is gone at 4.5 s; this wait runs to 5.4 s, so the next
        // case starts with no shells.
        world.stepSeconds(3.0);
        EXPECT_TRUE(shells().empty());
    }
}

TEST_F(EnemyShootTest, EachShellLivesTwoAndAHalfSecondsWhateverItHits) {
    gun->exit = true;
    gun->InstantiateBullets();
    // The Ref tests false once its object is destroyed, where a plain pointer would dangle.
    Ref<SceneObject> first(*shells()[0]);
    hit(*first, *planeBox);
    EXPECT_EQ(run.gm->hits, 1);
    // 149 steps are 2.483 s at 60 a second; the 150th brings the shell to 2.5 s.
    world.step(149);
    EXPECT_TRUE(first);
    world.step();
    EXPECT_FALSE(first) << "destroyed at 2.5 s";
    EXPECT_TRUE(shells().empty());
}

// The lifetimes run on the gun, so its shells go with it rather than flying on for ever; a copy
// of the gun has none of the original's.
TEST_F(EnemyShootTest, ShellsInFlightGoWithTheirGun) {
    gun->exit = true;
    gun->InstantiateBullets();
    // Cloned while the shells are in flight: switching the copy off must leave both, switching the
    // original off must take them.
    SceneObject& twin = clone(*enemy);
    world.step();
    twin.setActive(false);
    world.step();
    EXPECT_EQ(shells().size(), 2u);
    enemy->setActive(false);
    world.step();
    EXPECT_TRUE(shells().empty());
}

TEST_F(EnemyShootTest, AShellThatCannotBeAimedStillGoes) {
    gun->exit = true;
    gun->player = {};
    EXPECT_THROW(gun->InstantiateBullets(), MissingSceneReference);
    // The first shell is made before aiming throws, and the second is not reached. Its lifetime
    // must already be set by then, since it still goes after 2.5 s.
    EXPECT_EQ(shells().size(), 1u) << "the volley stops at the failing step";
    world.stepSeconds(2.5);
    EXPECT_TRUE(shells().empty());
}

}  // namespace
}  // namespace contrail
