// The enemy sensors and the giant ship: waking and silencing enemies, booster kills, the ship's
// advance and what its reaching the end of the zone does to the run.
#include <gtest/gtest.h>

#include "contact/detect_enemies.h"
#include "contact/detect_moving_enemies.h"
#include "contact/gaint_ship_controller.h"
#include "content/projectiles.h"
#include "platform/services/tween_animation.h"
#include "progress/stored_keys.h"
#include "support/run_fixture.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {
namespace {

using test::inFlight;
using test::RunFixture;
using test::TestWorld;

struct SensorTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    SceneObject* shot = nullptr;

    void SetUp() override {
        auto& templates = world.create("EnemyTemplates");
        templates.setActive(false);
        shot = &makeEnemyProjectile(world.scene(), &templates);
        world.step();
    }

    // An enemy far down the track: a box collider, a swing, and `guns` gun points under its
    // child 1 (below 0: no gun holder at all). With `bareFirst` the holder's first child carries
    // no pool.
    SceneObject& enemy(int guns, Vec3 at = {0, 5, 300}, bool bareFirst = false) {
        SceneObject& e = world.create("enemy");
        e.setTag("Enemy");
        e.transform().setPosition(at);
        e.addComponent<BoxCollider>().size = {3, 2, 2};
        auto& swing = e.addComponent<TweenAnimation>();
        // With the swing not starting by itself, one that plays must have been started by the
        // sensor or by the test.
        swing.playOnStart = false;
        swing.to = {4, 0, 0};
        // The body must be made first, as child 0, so that the gun holder becomes child 1, where
        // gunsOf looks for it.
        world.create("body", &e);
        if (guns >= 0) {
            SceneObject& holder = world.create("guns", &e);
            // The bare child takes the first place, so a loop that stopped at a child without a
            // pool would reach no gun.
            if (bareFirst) world.create("barrel", &holder);
            for (int i = 0; i < guns; ++i) {
                auto& gun = world.create("gunPoint", &holder).addComponent<EnemyBulletPooling>();
                gun.pooledObject = *shot;
                gun.pooledAmount = 4;
                // At one shot each half second, 0.5 s in range gives the second shot that the
                // range test counts.
                gun.fireTime = 0.5f;
            }
        }
        world.step();
        return e;
    }
    std::vector<EnemyBulletPooling*> gunsOf(SceneObject& e) {
        std::vector<EnemyBulletPooling*> out;
        // Reads child 1 without a check, so the enemy must have been made with guns at 0 or more.
        // Children without a pool are left out.
        for (SceneObject* p : e.child(1).children())
            if (auto gun = p->getComponent<EnemyBulletPooling>()) out.push_back(gun.get());
        return out;
    }
    // A trigger sensor on a kinematic body of its own.
    SceneObject& sensor(const char* tag) {
        SceneObject& s = world.create("sensor");
        s.setTag(tag);
        // Parked 95 units above the enemies' height, far outside the reach of a box 10 units wide;
        // a test brings it into range by moving it.
        s.transform().setPosition({0, 100, 0});
        auto& box = s.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {10, 10, 10};
        s.addComponent<RigidBody>().isKinematic = true;
        s.addComponent<DetectMovingEnemies>();
        world.step();
        return s;
    }
};

// Through the physics: a sensor moving over an enemy wakes it, moving away silences it.
TEST_F(SensorTest, AnEnemyInRangeSwingsAndFiresUntilItLeaves) {
    SceneObject& e = enemy(2);
    SceneObject& s = sensor("EnemyDetect");
    auto& swing = *e.getComponent<TweenAnimation>();
    // The swing is run and stopped partway first, so a sensor that merely resumed it would show a
    // leftover offset instead of one near 0.
    swing.play();
    world.stepSeconds(0.5);
    swing.stop();
    ASSERT_NE(swing.offset(), Vec3::zero());

    // One step after the move, the overlap has begun, the swing has restarted and each gun has
    // fired its first shot with the next one pending.
    s.transform().setPosition(e.transform().position());
    world.step();
    EXPECT_TRUE(swing.isPlaying());
    EXPECT_LT(swing.offset().x, 0.1f) << "restarted from its beginning";
    for (EnemyBulletPooling* gun : gunsOf(e)) {
        EXPECT_EQ(inFlight(*gun), 1);
        EXPECT_TRUE(gun->isCallPending("Fire"));
    }

    // Equal to fireTime, so a second shot goes out before the sensor leaves, making two in flight.
    world.stepSeconds(0.5);
    s.transform().setPosition({0, 100, 0});
    world.step();
    for (EnemyBulletPooling* gun : gunsOf(e)) {
        EXPECT_FALSE(gun->isCallPending("Fire"));
        EXPECT_EQ(inFlight(*gun), 2) << "shots already fired fly on";
    }
    EXPECT_TRUE(swing.isPlaying()) << "the swing is left running";
    EXPECT_EQ(world.errors(), 0);
}

// A gun holder's child without a pool is passed over, coming into range and going out of it.
TEST_F(SensorTest, AGunHolderChildWithoutAPoolIsPassedOver) {
    SceneObject& e = enemy(2, {0, 5, 300}, /*bareFirst=*/true);
    SceneObject& s = sensor("EnemyDetect");
    s.transform().setPosition(e.transform().position());
    world.step();
    // Checked first, because the loops below would pass over an empty list without testing
    // anything.
    ASSERT_EQ(gunsOf(e).size(), 2u);
    for (EnemyBulletPooling* gun : gunsOf(e)) EXPECT_TRUE(gun->isCallPending("Fire"));
    s.transform().setPosition({0, 100, 0});
    world.step();
    for (EnemyBulletPooling* gun : gunsOf(e)) EXPECT_FALSE(gun->isCallPending("Fire"));
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(SensorTest, WhatWakesAndWhatDoesNot) {
    struct Case {
        const char* what;
        const char* sensorTag;
        const char* enemyTag;
        int guns;
        bool swings, fires;
    };
    for (Case c : {Case{"untagged sensor", "Untagged", "Enemy", 1, false, false},
                   Case{"not an enemy", "EnemyDetect", "Astroid", 1, false, false},
                   Case{"no gun holder", "EnemyDetect", "Enemy", -1, true, false},
                   Case{"empty gun holder", "EnemyDetect", "Enemy", 0, true, false}}) {
        SCOPED_TRACE(c.what);
        SceneObject& e = enemy(c.guns);
        e.setTag(c.enemyTag);
        SceneObject& s = sensor(c.sensorTag);
        Collider& enemyBox = *e.getComponent<BoxCollider>();
        // The sensor stays parked and the handler is called directly, so the tags and the gun
        // holder alone decide the outcome.
        s.getComponent<DetectMovingEnemies>()->onOverlapBegin(enemyBox);
        EXPECT_EQ(e.getComponent<TweenAnimation>()->isPlaying(), c.swings);
        EXPECT_EQ(world.errors(), 0);
        // gunsOf needs a gun holder and [0] a gun, so the rows without guns skip this.
        if (c.guns > 0) {
            EXPECT_EQ(gunsOf(e)[0]->isCallPending("Fire"), c.fires);
        }
        // Leaving runs for the rows without a holder or with an empty one too, where there is
        // nothing to silence.
        s.getComponent<DetectMovingEnemies>()->onOverlapEnd(enemyBox);
        destroy(s);
        destroy(e);
        world.step();
    }
}

TEST_F(SensorTest, TheBoosterSensorKillsEnemiesOnlyWhileBoosting) {
    for (bool boosting : {false, true}) {
        SCOPED_TRACE(boosting);
        GameLogic::booster = boosting;
        // The enemy's box spans x 1.5 to 4.5 and the sensor's, once moved to x 0, spans -3 to 3,
        // so they overlap. The offset of 3 also tells the enemy's position from the sensor's when
        // the effect's place is checked.
        SceneObject& e = enemy(1, {3, 5, 300});
        SceneObject& s = world.create("boosterSensor");
        auto& box = s.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {6, 6, 6};
        auto& body = s.addComponent<RigidBody>();
        s.addComponent<DetectEnemies>();
        world.step();
        // Play count and coins carry over from the first pass, so they are compared with their
        // values just before the move.
        int played = run.gm->enemyDestroy->playCount();
        int coins = run.gm->gamePlayCoins;
        int stored = stored::Coins.get();

        s.transform().setPosition({0, 5, 300});
        world.step();
        EXPECT_EQ(e.activeSelf(), !boosting);
        EXPECT_EQ(e.getComponent<BoxCollider>()->enabled(), !boosting);
        EXPECT_EQ(run.gm->enemyDestroy->playCount() - played, boosting ? 1 : 0);
        if (boosting) {
            EXPECT_EQ(run.gm->enemyDestroy->transform().position(), (Vec3{3, 5, 300}));
        }
        EXPECT_FALSE(body.isKinematic);
        EXPECT_EQ(run.gm->gamePlayCoins, coins) << "no payment";
        EXPECT_EQ(stored::Coins.get(), stored);
        destroy(s);
        destroy(e);
        world.step();
    }
    EXPECT_EQ(world.errors(), 0);
}

// --- The giant ship ---------------------------------------------------------------------------

// The miniature run with a ship group: the ship heads along +x, 30 units short of the end of
// its zone, and its controller is off until the zone switches it on.
struct ShipWorld {
    TestWorld world;
    RunFixture run{world};
    SceneObject* ship = nullptr;
    GaintShipController* controller = nullptr;
    PlaneDetection* pd = nullptr;

    ShipWorld() {
        pd = run.plane().detection;
        SceneObject& group = world.create("shipGroup");
        ship = &world.create("ship", &group);
        ship->setTag("GaintShip");
        ship->transform().setPosition({0, 5, 200});
        // A quarter turn about y points the forward axis, +z when unturned, along +x towards the
        // zone's end.
        ship->transform().setEulerAngles({0, 90, 0});
        ship->addComponent<BoxCollider>().size = {4, 4, 4};
        ship->addComponent<RigidBody>().isKinematic = true;
        controller = &ship->addComponent<GaintShipController>();
        controller->speed = 20;
        controller->setEnabled(false);
        SceneObject& end = world.create("areaEnd", &group);
        end.setTag("ShipAreaEnd");
        end.transform().setPosition({30, 5, 200});
        auto& endBox = end.addComponent<BoxCollider>();
        endBox.isTrigger = true;
        // The ship's box reaches 2 units ahead of its centre and this one 1 unit back from x 30,
        // so they meet when the ship is at x 27.
        endBox.size = {2, 20, 20};
        world.step();
    }
};

TEST(GaintShip, AdvancesAlongItsOwnForwardAxisOnlyWhileOnAndThePlaneFlies) {
    ShipWorld s;
    struct Case {
        const char* what;
        bool enabled, died, stop;
        float moved;
    };
    for (Case c : {Case{"switched on", true, false, false, 1}, Case{"off", false, false, false, 0},
                   Case{"plane respawning", true, true, false, 0},
                   Case{"plane stopped", true, false, true, 0}}) {
        SCOPED_TRACE(c.what);
        s.controller->setEnabled(c.enabled);
        GameManager::isDied = c.died;
        PlaneController::Instance->stop = c.stop;
        // The ship keeps what it gained in earlier cases, so movement is measured from here.
        Vec3 before = s.ship->transform().position();
        s.world.step(3);  // 0.05 s at 20 units a second
        Vec3 d = s.ship->transform().position() - before;
        EXPECT_NEAR(d.x, c.moved, 1e-4);
        EXPECT_NEAR(d.z, 0, 1e-4);
    }
}

TEST(GaintShip, ItsHitBudgetIsDrawnFrom50To75) {
    TestWorld world;
    std::vector<GaintShipController*> ships;
    // If the 26 values are equally likely, a set of 300 ships misses a given one about once in
    // 130000 runs, so both ends can be expected to turn up.
    for (int i = 0; i < 300; ++i) ships.push_back(&world.add<GaintShipController>("ship"));
    world.step();
    // Both start outside the range on the far side, so the first ship replaces them.
    int lo = 100, hi = 0;
    for (GaintShipController* ship : ships) {
        lo = std::min(lo, ship->totalHits);
        hi = std::max(hi, ship->totalHits);
    }
    EXPECT_EQ(lo, 50);
    EXPECT_EQ(hi, 75);
}

TEST(GaintShip, ReachingTheEndWrecksThePlaneAndEndsTheRunWhateverLivesRemain) {
    struct Case {
        int lifes;
        bool sound;
    };
    for (Case c : {Case{3, true}, Case{0, true}, Case{3, false}}) {
        SCOPED_TRACE(testing::Message() << "lifes " << c.lifes << " sound " << c.sound);
        ShipWorld s;
        GameManager& gm = *s.run.gm;
        PlaneController& pc = *PlaneController::Instance;
        s.run.startRun();
        s.run.plane().root->transform().setPosition({-100, 5, 0});  // clear of the ship
        // The counts below expect sounds with this flag true and silence with it false, so c.sound
        // goes in as it is.
        SoundsSetting::soundOff = c.sound;
        s.pd->lifes = c.lifes;
        // What the wreck has to silence is switched on first: the buzzer's blink, image and sound,
        // the fuel bar's blink and the rotation. Otherwise the checks that they are off could pass
        // with nothing done.
        s.pd->startSequence("BuzzerBlink", s.pd->BuzzerBlink());
        gm.buzzerImage->object().setActive(true);
        gm.buzzerSound->play();
        s.run.logic->startSequence("BlinkFuelBar", s.run.logic->BlinkFuelBar());
        pc.isRotate = true;
        s.controller->setEnabled(true);

        // At 20 units a second the 27 units take 1.35 s, so the checks run about 0.15 s after the
        // meeting, before the run is declared over.
        s.world.stepSeconds(1.5);  // 27 units on, the ship meets the end
        EXPECT_TRUE(pc.stop);
        EXPECT_TRUE(GameManager::isDied);
        EXPECT_FALSE(pc.isRotate);
        // From 0 the count goes to -1: the life is taken even when none is left.
        EXPECT_EQ(s.pd->lifes, c.lifes - 1) << "a life is taken";
        // No respawn may be running: it would bring the plane back while the ended run shows its
        // panels.
        EXPECT_FALSE(s.pd->isSequenceRunning("ResetPlayer")) << "but the run is over";
        // The destroy sound plays twice here, against once for a wreck by enemy fire.
        EXPECT_EQ(gm.playerDestroySound->playCount(), c.sound ? 2 : 0);
        EXPECT_TRUE(s.pd->fire->activeSelf());
        EXPECT_FALSE(gm.buzzerImage->object().activeSelf());
        EXPECT_FALSE(gm.buzzerSound->isPlaying());
        EXPECT_FALSE(s.pd->isSequenceRunning("BuzzerBlink"));
        EXPECT_FALSE(s.run.logic->isSequenceRunning("BlinkFuelBar"));
        EXPECT_EQ(s.run.logic->fuelFill->color, Color::grey());
        EXPECT_FALSE(gm.restartPanel->activeSelf());

        // Taken after the wreck, so the checks below show that a minute of waiting adds neither
        // distance nor score nor coins.
        float stoppedAt = s.ship->transform().position().x;
        float km = s.run.logic->kilometerSlider->value();
        float record = stored::KilometersRecord.get();
        float best = stored::BestScore.get();
        int coins = stored::Coins.get();
        // This ends 2.5 s after the ship set off, and the run is over at about 2.35 s.
        s.world.stepSeconds(1.0);
        EXPECT_TRUE(gm.revivePanel->activeSelf()) << "the run is over a second later";
        s.world.stepSeconds(60.0);
        EXPECT_TRUE(GameManager::isDied) << "the plane stays down beneath the panel";
        EXPECT_TRUE(pc.stop) << "only the zone's exit frees the plane";
        EXPECT_EQ(s.ship->transform().position().x, stoppedAt);
        EXPECT_EQ(s.run.logic->kilometerSlider->value(), km);
        EXPECT_EQ(stored::KilometersRecord.get(), record);
        EXPECT_EQ(stored::BestScore.get(), best);
        EXPECT_EQ(stored::Coins.get(), coins);
        EXPECT_TRUE(gm.restartPanel->activeSelf()) << "once the revive offer has run out";
        EXPECT_EQ(gm.gameOverSound->playCount(), c.sound ? 1 : 0);
        EXPECT_EQ(s.world.errors(), 0);
    }
}

}  // namespace
}  // namespace contrail
