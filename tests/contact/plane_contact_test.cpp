// The plane's contacts: zones and limits, shield and fuel pickups, the giant ship's zone, crashes,
// lives, the respawn and the buzzer. Contacts come from the physics world: the plane is put where
// the contact happens and a frame is stepped.
#include <gtest/gtest.h>

#include "contact/gaint_ship_controller.h"
#include "contact/range_detection.h"
#include "content/scene_kit.h"
#include "platform/services/tween_animation.h"
#include "progress/stored_keys.h"
#include "run/move_towards_player.h"
#include "support/run_fixture.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

struct ContactTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    void SetUp() override { world.step(); }

    PlaneController& pc() { return *run.plane().controller; }
    PlaneDetection& pd() { return *run.plane().detection; }
    SceneObject& plane() { return *run.plane().root; }

    SceneObject& trigger(const char* tag, Vec3 centre, Vec3 size, SceneObject* parent = nullptr) {
        return kit::zone(world.scene(), tag, centre, size, parent);
    }
    SceneObject& solid(const char* tag, Vec3 centre, Vec3 size = {2, 2, 2}) {
        SceneObject& o = world.create(tag);
        o.setTag(tag);
        o.transform().setPosition(centre);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }
    // A pickup with its burst effect at child 0.
    SceneObject& pickup(const char* tag, Vec3 centre) {
        SceneObject& p = trigger(tag, centre, {2, 2, 2});
        SceneObject& burst = world.create("burst", &p);
        burst.addComponent<ParticleEffect>();
        burst.setActive(false);
        return p;
    }
    void flyTo(Vec3 p) {
        plane().transform().setPosition(p);
        world.step();
    }
    Slider& tank() { return *run.logic->fuelSider; }
};

// --- Zones and lateral limits ----------------------------------------------------------------

TEST_F(ContactTest, TheRoadFromRunwayToWidenedTrackSetsLimitsAndHandsOverSteering) {
    trigger("Runway", {0, 5, 0}, {14, 10, 100});
    trigger("EnableControls", {0, 5, 60}, {80, 20, 4});
    trigger("ExtendBoundary", {0, 5, 200}, {80, 20, 100}).addComponent<RangeDetection>();
    pc().minPositionLimit = pc().maxpositionLimit = 0;

    struct Stop {
        float z, min, max;
        bool steering;
    };
    for (Stop s : {Stop{0, -7, 7, false}, Stop{60, -20, 20, true}, Stop{200, -35, 35, true},
                   Stop{300, -20, 20, true}}) {
        flyTo({0, 5, s.z});
        world.step();  // the stay rules hold while inside
        EXPECT_EQ(pc().minPositionLimit, s.min) << "at z " << s.z;
        EXPECT_EQ(pc().maxpositionLimit, s.max) << "at z " << s.z;
        EXPECT_EQ(pc().touchControl, s.steering) << "at z " << s.z;
        EXPECT_EQ(pc().runwayCollider, s.steering) << "at z " << s.z;
        EXPECT_EQ(run.gm->touchPad->activeSelf(), s.steering) << "at z " << s.z;
    }
}

TEST_F(ContactTest, OnTheRunwayTheDragCannotTakeThePlanePastSeven) {
    trigger("Runway", {0, 5, 0}, {14, 10, 400});
    run.startRun();
    pc().touchControl = true;  // steering as if handed over
    pc().transformSpeed = 50;
    run.input->pointerDown(640, 400);
    for (int i = 0; i < 120; ++i) {
        run.input->drag(40);
        world.step();
    }
    EXPECT_FLOAT_EQ(plane().transform().position().x, 7);
}

TEST_F(ContactTest, TheShieldBubbleOrBoosterEffectAloneWidensTheLimits) {
    SceneObject& zone = trigger("ExtendBoundary", {0, 5, 200}, {80, 20, 100});
    auto& range = zone.addComponent<RangeDetection>();
    world.step();
    struct Case {
        Collider* who;
        float max;
    };
    Collider& bubble = *run.plane().shieldBubble->getComponent<BoxCollider>();
    Collider& flame = *run.plane().flame->getComponent<BoxCollider>();
    Collider& own = *plane().getComponent<BoxCollider>();
    for (Case c : {Case{&bubble, 35}, Case{&flame, 35}, Case{&own, 20}}) {
        pc().minPositionLimit = -20;
        pc().maxpositionLimit = 20;
        range.onOverlapBegin(*c.who);
        EXPECT_EQ(pc().maxpositionLimit, c.max) << c.who->object().name();
        EXPECT_EQ(pc().minPositionLimit, -c.max) << c.who->object().name();
        range.onOverlapEnd(*c.who);
        EXPECT_EQ(pc().maxpositionLimit, 20);
    }
}

// --- Shield pickup ---------------------------------------------------------------------------

TEST_F(ContactTest, AShieldPickupPaysFiveCoinsAndLastsExactlyShieldTime) {
    stored::Coins.set(100);
    pd().shieldTime = 2.5f;
    SceneObject& shieldPickup = pickup("Shield", {0, 5, 30});
    world.step();
    flyTo({0, 5, 30});

    EXPECT_TRUE(pd().shield);
    EXPECT_TRUE(run.plane().shieldBubble->activeSelf());
    EXPECT_EQ(run.gm->gamePlayCoins, 5);
    EXPECT_EQ(stored::Coins.get(), 105);
    EXPECT_EQ(run.gm->CoinsCollectInGame->text, "5");
    EXPECT_EQ(shieldPickup.child(0).getComponent<ParticleEffect>()->playCount(), 1);
    EXPECT_EQ(run.gm->shieldSound->playCount(), 1);
    EXPECT_TRUE(shieldPickup.activeSelf()) << "taken away a tenth of a second later";
    world.step(6);
    EXPECT_FALSE(shieldPickup.activeSelf());

    world.step(150 - 7);
    EXPECT_TRUE(pd().shield) << "a frame before shieldTime";
    world.step();
    EXPECT_FALSE(pd().shield);
    EXPECT_FALSE(run.plane().shieldBubble->activeSelf());
}

TEST_F(ContactTest, AShieldPickupIsIgnoredWhileBoostingOrShielded) {
    for (bool boosting : {true, false}) {
        SCOPED_TRACE(boosting ? "booster on" : "shield up");
        GameLogic::booster = boosting;
        pd().shield = !boosting;
        SceneObject& p = pickup("Shield", {0, 5, 30});
        world.step();
        flyTo({0, 5, 30});
        world.stepSeconds(0.5);
        EXPECT_TRUE(p.activeSelf());
        EXPECT_EQ(run.gm->gamePlayCoins, 0);
        EXPECT_FALSE(pd().isCallPending("ShieldFalse"));
        world.scene().destroy(p);
        flyTo({0, 5, 0});
    }
}

// --- Fuel pickup -----------------------------------------------------------------------------

TEST_F(ContactTest, ARefuelAddsHalfATankCappedAtFull) {
    struct Case {
        float from, to;
    };
    for (Case c : {Case{0.3f, 0.8f}, Case{0.7f, 1.0f}}) {
        tank().setValue(c.from * tank().maxValue());
        SceneObject& fuel = pickup("Fuel", {0, 5, 30});
        world.step();
        flyTo({0, 5, 30});
        world.step();  // fuel is taken while staying, from the step after the entry
        EXPECT_FLOAT_EQ(tank().value(), c.to * tank().maxValue()) << "from " << c.from;
        EXPECT_FALSE(fuel.activeSelf());
        flyTo({0, 5, 0});
    }
    EXPECT_EQ(run.gm->fuelPickSound->playCount(), 2);
}

TEST_F(ContactTest, AFullTankLeavesThePickupUntilTheTankDrops) {
    tank().setValue(tank().maxValue());
    SceneObject& fuel = pickup("Fuel", {0, 5, 30});
    world.step();
    flyTo({0, 5, 30});
    world.step(3);
    EXPECT_TRUE(fuel.activeSelf());
    tank().setValue(tank().maxValue() - 1);
    world.step();
    EXPECT_FALSE(fuel.activeSelf());
    EXPECT_FLOAT_EQ(tank().value(), tank().maxValue());
}

TEST_F(ContactTest, ARefuelDuringTheLowFuelBlinkStopsItGrey) {
    tank().setValue(0.1f * tank().maxValue());
    run.logic->startSequence("BlinkFuelBar", run.logic->BlinkFuelBar());
    world.step(3);
    pickup("Fuel", {0, 5, 30});
    world.step();
    flyTo({0, 5, 30});
    world.step();
    EXPECT_FALSE(run.logic->isSequenceRunning("BlinkFuelBar"));
    world.step(20);
    EXPECT_EQ(run.logic->fuelFill->color, Color::grey());
}

// --- The giant ship's zone -------------------------------------------------------------------

struct ShipZoneTest : ContactTest {
    SceneObject* group = nullptr;
    SceneObject* ship = nullptr;
    SceneObject* homing = nullptr;
    std::vector<EnemyBulletPooling*> guns;

    void SetUp() override {
        group = &world.create("ShipGroup");
        ship = &world.create("Ship", group);  // child 0
        ship->addComponent<GaintShipController>().setEnabled(false);
        SceneObject& holder = world.create("Guns", ship);  // the ship's child 0
        for (int i = 0; i < 2; ++i) {
            auto& gun = world.create("Gun", &holder).addComponent<EnemyBulletPooling>();
            gun.pooledObject = *run.playerShot;
            gun.pooledAmount = 2;
            gun.fireTime = 1;
            guns.push_back(&gun);
        }
        homing = &world.create("Escort", group);
        homing->addComponent<MoveTowardsPlayer>().setEnabled(false);
        trigger("GaintShipArea", {0, 5, 300}, {80, 20, 200}, group);
        world.step();
    }
    void enterAt(float speed, bool boosting) {
        pc().movingSpeed = speed;
        GameLogic::booster = boosting;
        flyTo({0, 5, 300});
    }
};

TEST_F(ShipZoneTest, EntryRecordsTheSpeedWithoutBoosterAndFliesAtTen) {
    struct Case {
        float speed;
        bool boosting;
        float recorded;
    };
    for (Case c : {Case{40, false, 40}, Case{80, true, 40}}) {
        SCOPED_TRACE(c.boosting ? "booster on" : "booster off");
        enterAt(c.speed, c.boosting);
        EXPECT_TRUE(pd().gaintShip);
        EXPECT_TRUE(GameLogic::slowKilometer);
        EXPECT_EQ(pc().beforeGaintShip, c.recorded);
        EXPECT_EQ(pc().movingSpeed, 10);
        EXPECT_TRUE(ship->getComponent<GaintShipController>()->enabled());
        EXPECT_TRUE(homing->getComponent<MoveTowardsPlayer>()->enabled());
        for (auto* gun : guns) EXPECT_TRUE(gun->isCallPending("Fire"));

        GameLogic::booster = false;
        pc().stop = true;
        flyTo({0, 5, 0});
        EXPECT_FALSE(pd().gaintShip);
        EXPECT_FALSE(GameLogic::slowKilometer);
        EXPECT_EQ(pc().movingSpeed, c.recorded);
        EXPECT_EQ(pc().storeSpeed, c.recorded);
        EXPECT_FALSE(pc().stop);
        EXPECT_FALSE(ship->getComponent<GaintShipController>()->enabled());
        EXPECT_FALSE(homing->getComponent<MoveTowardsPlayer>()->enabled());
        world.stepSeconds(4);
    }
}

TEST_F(ShipZoneTest, TheShipSoundIgnoresTheSoundSwitch) {
    SoundsSetting::soundOff = false;  // effects off
    enterAt(40, false);
    EXPECT_EQ(run.gm->shipSound->playCount(), 1);
}

TEST_F(ShipZoneTest, TheBoosterEffectEnteringInsideTheZoneKeepsTheSpeedToComeBackTo) {
    enterAt(40, false);
    // Boosting in the zone: the speed stays 10 and the booster effect's trigger enters the zone.
    GameLogic::booster = true;
    run.plane().flame->setActive(true);
    world.step();
    EXPECT_EQ(run.gm->shipSound->playCount(), 2) << "the entry ran again";
    EXPECT_EQ(pc().beforeGaintShip, 40);
    GameLogic::booster = false;
    run.plane().flame->setActive(false);
    flyTo({0, 5, 0});
    EXPECT_EQ(pc().movingSpeed, 40) << "not stranded at the zone's speed, or half of it";
}

TEST_F(ShipZoneTest, TheBuzzerShowsThreeSecondsAfterEntryEvenWhenTheZoneIsLeftSooner) {
    enterAt(40, false);
    world.stepSeconds(1);
    flyTo({0, 5, 0});
    world.stepSeconds(2 - 1.0 / 60 - 1.0 / 60);
    EXPECT_FALSE(run.buzzer->activeSelf());
    world.step();
    EXPECT_TRUE(run.buzzer->activeSelf());
    EXPECT_EQ(run.gm->buzzerSound->playCount(), 1);

    // The lights: off for a quarter second, on for a quarter, over and over.
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        world.stepSeconds(0.25);
        seen += run.buzzerLights->activeSelf() ? '1' : '0';
    }
    EXPECT_EQ(seen, "1010");
    pd().StopBuzzerBlink();
    bool lit = run.buzzerLights->activeSelf();
    world.stepSeconds(2);
    EXPECT_EQ(run.buzzerLights->activeSelf(), lit) << "no toggling once stopped";

    // A new warning runs exactly one blink loop.
    pd().startSequence("BuzzerTrue", pd().BuzzerTrue());
    world.stepSeconds(3.0 + 0.25);
    EXPECT_TRUE(run.buzzerLights->activeSelf());
    world.stepSeconds(0.25);
    EXPECT_FALSE(run.buzzerLights->activeSelf());
}

// --- Crashes ---------------------------------------------------------------------------------

TEST_F(ContactTest, AnUnprotectedHurdleCrashStopsThePlaneAndTheHurdleComesBackTenSecondsLater) {
    run.startRun();
    SceneObject& hurdle = solid("Hurdle", {0, 5, 200});
    float speed = pc().movingSpeed;
    ASSERT_GT(speed, 0);
    world.step();
    flyTo({0, 5, 200});

    EXPECT_EQ(pd().lifes, 2);
    EXPECT_TRUE(GameManager::isDied);
    EXPECT_TRUE(pd().hurdleCollider);
    EXPECT_EQ(pc().movingSpeed, 0);
    EXPECT_FALSE(pc().startMoving);
    EXPECT_FALSE(run.plane().body->activeSelf());
    EXPECT_TRUE(run.plane().fire->activeSelf());
    EXPECT_TRUE(plane().getComponent<RigidBody>()->isKinematic);
    auto hurdleCollider = hurdle.getComponent<BoxCollider>();
    EXPECT_FALSE(hurdleCollider->enabled());
    EXPECT_EQ(run.gm->playerDestroySound->playCount(), 1);

    world.stepSeconds(2);
    EXPECT_FALSE(run.plane().fire->activeSelf()) << "the fire goes out after 2 s";
    world.stepSeconds(8 - 1.0 / 60);
    EXPECT_FALSE(hurdleCollider->enabled());
    world.step();
    EXPECT_TRUE(hurdleCollider->enabled());
}

TEST_F(ContactTest, AProtectedHurdlePassPutsThePlaneAtTwentyEitherSide) {
    SceneObject& hurdle = solid("Hurdle", {3, 5, 200});
    auto hurdleCollider = hurdle.getComponent<BoxCollider>();
    world.step();
    pd().shield = true;
    flyTo({3, 5, 200});
    Vec3 p = plane().transform().position();
    EXPECT_EQ(std::abs(p.x), 20);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.z, 200);
    EXPECT_EQ(pd().lifes, 3);
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_FALSE(plane().getComponent<RigidBody>()->isKinematic);
    world.stepSeconds(11);
    EXPECT_FALSE(hurdleCollider->enabled()) << "a passed hurdle stays passable";

    // Either side, with equal chances.
    int right = 0;
    Collision hit{hurdleCollider.get(), &hurdle, nullptr, {}, {}};
    for (int i = 0; i < 400; ++i) {
        hurdleCollider->setEnabled(true);
        pd().onHit(hit);
        right += plane().transform().position().x > 0;
    }
    EXPECT_GT(right, 150);
    EXPECT_LT(right, 250);
}

TEST_F(ContactTest, AnEnemyCrashStopsTheMotionFlagButNotTheSpeed) {
    run.startRun();
    SceneObject& enemy = solid("Enemy", {0, 5, 200});
    float speed = pc().movingSpeed;
    world.step();
    flyTo({0, 5, 200});
    EXPECT_FALSE(pc().startMoving);
    EXPECT_EQ(pc().movingSpeed, speed);
    EXPECT_TRUE(pd().enemyCollider);
    EXPECT_EQ(pd().lifes, 2);
    EXPECT_FALSE(enemy.activeSelf());
    EXPECT_EQ(run.gm->enemyDestroy->playCount(), 1);
    EXPECT_EQ(run.gm->enemyDestroy->transform().position(), (Vec3{0, 5, 200}));
    EXPECT_EQ(run.gm->gamePlayCoins, 0);
}

TEST_F(ContactTest, CrashingIntoAMovingEnemyTakesItsRigAsWell) {
    SceneObject& rig = world.create("rig");
    SceneObject& enemy = world.create("Enemy", &rig);
    enemy.setTag("Enemy");
    enemy.addComponent<BoxCollider>().size = {2, 2, 2};
    enemy.addComponent<TweenAnimation>();
    enemy.transform().setPosition({0, 5, 200});
    world.step();
    flyTo({0, 5, 200});
    EXPECT_FALSE(rig.activeSelf());
}

TEST_F(ContactTest, AProtectedPassThroughAnEnemyOrAsteroidRemovesItUnpaid) {
    for (const char* tag : {"Enemy", "Astroid"}) {
        SCOPED_TRACE(tag);
        GameLogic::booster = true;
        SceneObject& target = solid(tag, {0, 5, 200});
        world.step();
        flyTo({0, 5, 200});
        EXPECT_FALSE(target.activeSelf());
        EXPECT_FALSE(target.getComponent<BoxCollider>()->enabled());
        EXPECT_EQ(pd().lifes, 3);
        EXPECT_FALSE(GameManager::isDied);
        EXPECT_EQ(run.gm->gamePlayCoins, 0);
        flyTo({0, 5, 0});
    }
    EXPECT_EQ(run.gm->enemyDestroy->playCount(), 2);
}

TEST_F(ContactTest, WhileACrashIsHandledContactsOfTheSameKindDoNotCount) {
    pd().hurdleCollider = true;
    pd().enemyCollider = true;
    solid("Hurdle", {0, 5, 200});
    solid("Enemy", {0, 5, 200});
    world.step();
    flyTo({0, 5, 200});
    EXPECT_EQ(pd().lifes, 3);
    EXPECT_FALSE(GameManager::isDied);
}

// --- Lives and respawn -----------------------------------------------------------------------

TEST_F(ContactTest, ThreeCrashesRespawnTheFourthEndsTheRun) {
    run.startRun();
    for (int expected : {2, 1, 0}) {
        pd().RemainingLifes();
        EXPECT_EQ(pd().lifes, expected);
        EXPECT_TRUE(pd().isSequenceRunning("ResetPlayer"));
        world.stepSeconds(3.5);
        EXPECT_FALSE(GameManager::isDied) << "flying again at " << expected;
    }
    pd().RemainingLifes();
    EXPECT_FALSE(pd().isSequenceRunning("ResetPlayer"));
    EXPECT_TRUE(GameManager::isDied);
    EXPECT_EQ(pd().lifes, 0);
    EXPECT_TRUE(run.gm->isCallPending("RevivePanel"));
    world.stepSeconds(1);
    EXPECT_TRUE(run.gm->restartPanel->activeSelf());
    EXPECT_TRUE(run.gm->revivePanel->activeSelf());

    // Another fatal contact while down takes the respawn branch, below zero.
    pd().RemainingLifes();
    EXPECT_EQ(pd().lifes, -1);
    EXPECT_TRUE(pd().isSequenceRunning("ResetPlayer"));
}

TEST_F(ContactTest, TheRespawnBlinksAndHandsBackControlAtThreeAndAHalfSeconds) {
    run.startRun();
    float stored = pc().storeSpeed;
    ASSERT_GT(stored, 0);
    solid("Hurdle", {0, 5, 200});
    world.step();
    tank().setValue(5);
    run.gm->hits = 17;
    flyTo({0, 5, 200});  // a hurdle crash
    ASSERT_TRUE(GameManager::isDied);

    world.stepSeconds(1.0 - 1.0 / 60);
    EXPECT_FALSE(run.plane().body->activeSelf());
    std::string blink;
    for (int i = 0; i < 6; ++i) {
        world.step(i == 0 ? 1 : 6);
        blink += run.plane().look->material == Color::black() ? 'B' : 'W';
    }
    EXPECT_EQ(blink, "BWBWBW");
    EXPECT_TRUE(run.plane().body->activeSelf());
    EXPECT_FALSE(plane().getComponent<RigidBody>()->isKinematic);
    EXPECT_EQ(run.plane().look->drawnColor(), run.plane().look->color) << "ends untinted";

    world.stepSeconds(1.0);  // 2.5 s
    EXPECT_EQ(pc().movingSpeed, stored);
    EXPECT_TRUE(pc().startMoving);
    EXPECT_FALSE(run.plane().fire->activeSelf());
    EXPECT_EQ(tank().value(), tank().maxValue());
    EXPECT_TRUE(GameManager::isDied) << "still held until 3.5 s";

    world.stepSeconds(1.0);  // 3.5 s
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_EQ(run.gm->hits, 0);
    EXPECT_FALSE(pd().hurdleCollider);
    EXPECT_FALSE(pd().enemyCollider);
    EXPECT_TRUE(plane().getComponent<BoxCollider>()->enabled());
    EXPECT_GT(run.volleys(), 0) << "the guns fire again";
    EXPECT_FALSE(pd().isSequenceRunning("ResetPlayer"));

    // Flying on: forward only, no drift left over from the crash.
    float x = plane().transform().position().x;
    float z = plane().transform().position().z;
    world.stepSeconds(1.0);
    EXPECT_FLOAT_EQ(plane().transform().position().x, x);
    EXPECT_NEAR(plane().transform().position().z, z + stored, 0.01f);
}

TEST_F(ContactTest, ARespawnInsideTheShipZoneResumesAtTen) {
    run.startRun();
    pd().gaintShip = true;
    pd().RemainingLifes();
    world.stepSeconds(2.5);
    EXPECT_EQ(pc().movingSpeed, 10);
}

TEST_F(ContactTest, ACrashOfTheOtherKindDuringARespawnEndsWithTheFirstRespawn) {
    run.startRun();
    solid("Hurdle", {0, 5, 200});
    solid("Enemy", {0, 5, 400});
    world.step();
    flyTo({0, 5, 200});
    world.stepSeconds(1.5);
    flyTo({0, 5, 400});  // the enemy, while the hurdle respawn runs
    EXPECT_EQ(pd().lifes, 1);
    world.stepSeconds(2.0 - 1.0 / 60);  // 3.5 s after the first crash
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_FALSE(pd().isSequenceRunning("ResetPlayer")) << "the second respawn is stopped too";
    EXPECT_FALSE(pd().enemyCollider);
    world.stepSeconds(3);
    EXPECT_FALSE(GameManager::isDied);
}

TEST_F(ContactTest, TheLastLifeStopsTheBuzzerAndTheFuelBlink) {
    pd().lifes = 0;
    run.buzzer->setActive(true);
    pd().startSequence("BuzzerBlink", pd().BuzzerBlink());
    run.logic->startSequence("BlinkFuelBar", run.logic->BlinkFuelBar());
    pd().RemainingLifes();
    EXPECT_FALSE(run.buzzer->activeSelf());
    EXPECT_FALSE(pd().isSequenceRunning("BuzzerBlink"));
    EXPECT_FALSE(run.logic->isSequenceRunning("BlinkFuelBar"));
    EXPECT_EQ(run.logic->fuelFill->color, Color::grey());
    EXPECT_FALSE(pc().isRotate);
}

}  // namespace
}  // namespace contrail
