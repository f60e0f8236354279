// The plane's contacts: zones and limits, shield and fuel pickups, the giant ship's zone, crashes,
// lives, the respawn and the buzzer. Contacts come from the physics world: the plane is put where
// the contact happens and a frame is stepped.
#include <gtest/gtest.h>

#include "contact/gaint_ship_controller.h"
#include "contact/range_detection.h"
#include "content/run_report.h"
#include "content/scene_kit.h"
#include "platform/services/tween_animation.h"
#include "progress/stored_keys.h"
#include "run/move_towards_player.h"
#include "support/run_fixture.h"
#include "weapons/enemy_bullet_pooling.h"
#include "weapons/player_bullet_script.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// The miniature run and helpers to put things in the plane's way. Tables whose cases each need
// a fresh run make one of these per case.
struct ContactWorld {
    TestWorld world;
    RunFixture run{world};
    ContactWorld() { world.step(); }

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
    RigidBody& body() { return *plane().getComponent<RigidBody>(); }
};

struct ContactTest : ::testing::Test, ContactWorld {};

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

// A stand-in switched off sends no exit: the limits still follow what of the plane overlaps the
// widened stretch.
TEST_F(ContactTest, SwitchingOffTheShieldOrBoosterLeavesTheLimitsToWhatStillOverlaps) {
    trigger("ExtendBoundary", {0, 5, 200}, {80, 20, 100}).addComponent<RangeDetection>();
    SceneObject& bubble = *run.plane().shieldBubble;
    SceneObject& flame = *run.plane().flame;
    auto limits = [&] {
        world.step();
        return Vec3{pc().minPositionLimit, pc().maxpositionLimit, 0};
    };
    auto shieldOn = [&] {
        pd().shield = true;
        bubble.setActive(true);
    };

    // Only the stand-ins in: the plane back from the stretch by half way between how far ahead
    // the shorter of them and its own collider reach.
    shieldOn();
    flame.setActive(true);
    flyTo({0, 5, -500});
    const float z = plane().transform().position().z;
    const float standInReach = std::min(bubble.getComponent<BoxCollider>()->bounds().max.z,
                                        flame.getComponent<BoxCollider>()->bounds().max.z) -
                               z;
    const float ownReach = plane().getComponent<BoxCollider>()->bounds().max.z - z;
    ASSERT_GT(standInReach, ownReach);
    flyTo({0, 5, 150 - (standInReach + ownReach) / 2});
    EXPECT_EQ(limits(), (Vec3{-35, 35, 0}));
    pd().ShieldFalse();
    EXPECT_EQ(limits(), (Vec3{-35, 35, 0})) << "the booster effect is still in";
    run.logic->StopBooster();
    EXPECT_EQ(limits(), (Vec3{-20, 20, 0})) << "nothing of the plane is in any more";
    world.stepSeconds(1);
    EXPECT_EQ(limits(), (Vec3{-20, 20, 0}));

    // The plane itself inside: the stretch stays wide when the shield ends.
    flyTo({0, 5, 200});
    shieldOn();
    world.step();
    pd().ShieldFalse();
    EXPECT_EQ(limits(), (Vec3{-35, 35, 0}));
    flyTo({0, 5, 300});
    EXPECT_EQ(limits(), (Vec3{-20, 20, 0}));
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
    EXPECT_EQ(run.gm->TotalCoinsCollect->text, "105") << "the HUD's total follows the store";
    EXPECT_EQ(shieldPickup.child(0).getComponent<ParticleEffect>()->playCount(), 1);
    EXPECT_EQ(run.gm->shieldSound->playCount(), 1);
    EXPECT_TRUE(shieldPickup.activeSelf()) << "taken away a tenth of a second later";
    world.step(6);
    EXPECT_FALSE(shieldPickup.activeSelf());

    world.step(150 - 7);
    EXPECT_TRUE(pd().shield) << "a frame before shieldTime";
    plane().getComponent<BoxCollider>()->setEnabled(false);
    world.step();
    EXPECT_FALSE(pd().shield);
    EXPECT_FALSE(run.plane().shieldBubble->activeSelf());
    EXPECT_TRUE(plane().getComponent<BoxCollider>()->enabled()) << "solid again";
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
        shipGroup({0, 5, 300});
        world.step();
    }
    // A ship group with its zone centred on `zoneAt`. With `bareFirst` the gun holder's first
    // child carries no pool (a barrel, say).
    void shipGroup(Vec3 zoneAt, bool bareFirst = false) {
        group = &world.create("ShipGroup");
        ship = &world.create("Ship", group);  // child 0
        ship->setTag("GaintShip");
        ship->transform().setPosition(zoneAt + Vec3{0, 40, 0});
        // Its collider is off: the guns here fire player projectiles, which would sink it.
        ship->addComponent<BoxCollider>().setEnabled(false);
        ship->addComponent<GaintShipController>().setEnabled(false);
        SceneObject& holder = world.create("Guns", ship);  // the ship's child 0
        holder.addComponent<MeshRenderer>();               // the hull, blinked by hits
        if (bareFirst) world.create("Barrel", &holder);
        guns.clear();
        for (int i = 0; i < 2; ++i) {
            auto& gun = world.create("Gun", &holder).addComponent<EnemyBulletPooling>();
            gun.pooledObject = *run.playerShot;
            gun.pooledAmount = 2;
            gun.fireTime = 1;
            guns.push_back(&gun);
        }
        homing = &world.create("Escort", group);
        homing->transform().setPosition(zoneAt + Vec3{30, 40, 0});
        homing->addComponent<MoveTowardsPlayer>().setEnabled(false);
        homing->getComponent<MoveTowardsPlayer>()->distance = 0.25f;
        trigger("GaintShipArea", zoneAt, {80, 20, 200}, group);
    }
    void enterAt(float speed, bool boosting) {
        pc().movingSpeed = speed;
        GameLogic::booster = boosting;
        flyTo({0, 5, 300});
    }
    // The fiftieth hit of a player projectile sinks the ship.
    void sink() {
        ship->getComponent<GaintShipController>()->hits = 49;
        SceneObject& shot = clone(*run.playerShot, nullptr);
        world.step();
        shot.getComponent<PlayerBulletScript>()->onOverlapBegin(*ship->getComponent<BoxCollider>());
        ASSERT_FALSE(ship->activeSelf());
        ASSERT_FALSE(pd().gaintShip);
    }
    // The booster and then a shield switched on inside the zone: each one's trigger enters it.
    void switchOnStandIns() {
        GameLogic::booster = true;
        run.plane().flame->setActive(true);
        world.stepSeconds(0.1);
        GameLogic::booster = false;
        pd().shield = true;
        run.plane().shieldBubble->setActive(true);
        world.stepSeconds(0.1);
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

// A hurdle crash stops the plane dead: a plane that is down when it enters the zone (the crash in
// the same step, or drifting in while it respawns) comes back at its flying speed when it leaves,
// not at none, where it would stand in the air.
TEST_F(ShipZoneTest, APlaneThatIsDownRecordsItsFlyingSpeed) {
    const float flying = pc().storeSpeed;
    ASSERT_GT(flying, 0);
    pc().movingSpeed = 0;  // as a hurdle crash leaves it
    GameManager::isDied = true;
    flyTo({0, 5, 300});
    ASSERT_TRUE(pd().gaintShip);
    EXPECT_EQ(pc().beforeGaintShip, flying);
    GameManager::isDied = false;
    flyTo({0, 5, 0});
    EXPECT_EQ(pc().movingSpeed, flying);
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

// A boost ends at the speed of where the plane is when it ends, not of where it began; a ship
// sunk or a zone left mid-boost leaves the plane boosting at twice its own speed until then,
// and a respawn after it comes back at its own speed.
struct BoostAcrossTheZone : ShipZoneTest {
    void boost() {
        pc().runwayCollider = true;
        run.logic->EnableBooster(true);
        ASSERT_TRUE(GameLogic::booster);
    }
    void endBoost() {
        run.logic->boosterSlider->setValue(0.05f);
        world.stepSeconds(0.2);
        ASSERT_FALSE(GameLogic::booster);
    }
};

TEST_F(BoostAcrossTheZone, BegunInTheZoneEndedAfterTheShipIsSunk) {
    enterAt(40, false);
    boost();
    EXPECT_EQ(pc().movingSpeed, 10);
    sink();
    EXPECT_EQ(pc().movingSpeed, 80);
    EXPECT_EQ(pc().storeSpeed, 40);
    endBoost();
    EXPECT_EQ(pc().movingSpeed, 40);
}

TEST_F(BoostAcrossTheZone, BegunInTheZoneEndedAfterItIsLeft) {
    enterAt(40, false);
    boost();
    flyTo({0, 5, 0});
    EXPECT_EQ(pc().movingSpeed, 80);
    EXPECT_EQ(pc().storeSpeed, 40);
    endBoost();
    EXPECT_EQ(pc().movingSpeed, 40);
}

TEST_F(BoostAcrossTheZone, BegunOutsideEndedInTheZone) {
    pc().movingSpeed = 40;
    boost();
    EXPECT_EQ(pc().movingSpeed, 80);
    flyTo({0, 5, 300});
    ASSERT_TRUE(pd().gaintShip);
    EXPECT_EQ(pc().beforeGaintShip, 40);
    endBoost();
    EXPECT_EQ(pc().movingSpeed, 10);
    flyTo({0, 5, 0});
    EXPECT_EQ(pc().movingSpeed, 40);
}

// Entering again while the ship is active (the booster or a shield switched on in the zone): one
// warning, one blink loop.
TEST_F(ShipZoneTest, BoostingOrShieldingInTheZoneStartsNoSecondWarning) {
    enterAt(40, false);
    world.stepSeconds(1.1);
    switchOnStandIns();
    world.stepSeconds(8);
    EXPECT_EQ(run.gm->buzzerSound->playCount(), 1);
    ASSERT_TRUE(pd().isSequenceRunning("BuzzerBlink"));
    EXPECT_EQ(world.engine().scheduler().runningSequences(), 1u) << "one blink loop";
}

// ... so sinking the ship ends the warning for good, even right after such an entry.
TEST_F(ShipZoneTest, AfterTheShipIsSunkNoWarningComesBack) {
    enterAt(40, false);
    world.stepSeconds(4);
    ASSERT_TRUE(run.buzzer->activeSelf());
    switchOnStandIns();
    world.stepSeconds(0.5);
    sink();
    EXPECT_FALSE(run.buzzer->activeSelf());
    int shown = 0, toggles = 0;
    bool lit = run.buzzerLights->activeSelf();
    for (int f = 0; f < 60 * 60; ++f) {
        world.step();
        shown += run.buzzer->activeSelf();
        toggles += run.buzzerLights->activeSelf() != lit;
        lit = run.buzzerLights->activeSelf();
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(run.gm->buzzerSound->playCount(), 1);
}

// A stand-in switched on inside the zone of a ship already sunk enters that zone again: with no
// ship there, nothing of the entry runs (no slow-down, no warning, no guns of the wreck).
TEST_F(ShipZoneTest, AnEntryIntoTheZoneOfASunkShipChangesNothing) {
    enterAt(40, false);
    world.stepSeconds(1);
    sink();
    ASSERT_EQ(pc().movingSpeed, 40);
    const int shipSounds = run.gm->shipSound->playCount();
    world.log().clear();
    switchOnStandIns();
    world.stepSeconds(2);
    EXPECT_EQ(pc().movingSpeed, 40);
    EXPECT_FALSE(pd().gaintShip);
    EXPECT_FALSE(GameLogic::slowKilometer);
    EXPECT_FALSE(run.buzzer->activeSelf()) << "nor the warning of the first entry, sunk within 3 s";
    EXPECT_EQ(run.gm->shipSound->playCount(), shipSounds);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
}

// Sunk, the ship no longer holds the plane in its zone; leaving the zone still switches the
// ship and its escorts off, or the recycled group would move on its own and end a later run.
TEST_F(ShipZoneTest, LeavingTheZoneAfterTheShipWasSunkSwitchesTheShipAndEscortsOff) {
    ship->getComponent<GaintShipController>()->speed = 20;
    enterAt(40, false);
    world.stepSeconds(1);
    sink();
    flyTo({0, 5, 0});
    EXPECT_FALSE(ship->getComponent<GaintShipController>()->enabled());
    EXPECT_FALSE(homing->getComponent<MoveTowardsPlayer>()->enabled());
    EXPECT_EQ(pc().movingSpeed, 40);

    ship->setActive(true);  // the group recycled ahead
    Vec3 shipAt = ship->transform().position();
    Vec3 escortAt = homing->transform().position();
    world.stepSeconds(1);
    EXPECT_EQ(ship->transform().position(), shipAt);
    EXPECT_EQ(homing->transform().position(), escortAt);
}

// A gun holder's child without a pool is passed over; the entry goes on to its end.
TEST_F(ShipZoneTest, AGunHolderChildWithoutAPoolDoesNotStopTheEntry) {
    shipGroup({0, 5, 800}, /*bareFirst=*/true);
    world.step();
    pc().movingSpeed = 40;
    flyTo({0, 5, 800});
    EXPECT_EQ(world.errors(), 0);
    for (auto* gun : guns) EXPECT_TRUE(gun->isCallPending("Fire"));
    EXPECT_EQ(pc().beforeGaintShip, 40);
    EXPECT_EQ(pc().movingSpeed, 10);
    EXPECT_TRUE(homing->getComponent<MoveTowardsPlayer>()->enabled());
    EXPECT_TRUE(pd().isSequenceRunning("BuzzerTrue"));
}

// A zone left within the first 3 s leaves no warning behind: it would come up with no ship.
TEST_F(ShipZoneTest, AZoneLeftBeforeTheWarningShowsLeavesNone) {
    enterAt(40, false);
    world.stepSeconds(1);
    flyTo({0, 5, 0});
    world.stepSeconds(5);
    EXPECT_FALSE(run.buzzer->activeSelf());
    EXPECT_EQ(run.gm->buzzerSound->playCount(), 0);
    EXPECT_FALSE(pd().isSequenceRunning("BuzzerTrue"));
}

TEST_F(ShipZoneTest, TheBuzzerShowsThreeSecondsAfterEntryThenBlinks) {
    enterAt(40, false);
    world.stepSeconds(3 - 1.0 / 60);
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

// A hedge is a hurdle too.
TEST_F(ContactTest, ABushHurdleCrashCostsALifeAsAHurdleDoes) {
    run.startRun();
    solid("BushHurdle", {0, 5, 200});
    world.step();
    flyTo({0, 5, 200});
    EXPECT_EQ(pd().lifes, 2);
    EXPECT_TRUE(pd().hurdleCollider);
    EXPECT_EQ(pc().movingSpeed, 0);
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
    EXPECT_FALSE(run.plane().body->activeSelf());
    EXPECT_TRUE(run.plane().fire->activeSelf()) << "the crash fire";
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
    EXPECT_TRUE(run.gm->revivePanel->activeSelf());

    // Another fatal contact while the run is over takes a life, below zero, and its sound, but
    // the plane stays down beneath the run-over panel.
    pd().RemainingLifes();
    EXPECT_EQ(pd().lifes, -1);
    EXPECT_EQ(snapshotRun().lives, 0) << "what the program is told: none left";
    EXPECT_EQ(run.gm->playerDestroySound->playCount(), 5);
    EXPECT_FALSE(pd().isSequenceRunning("ResetPlayer"));
    EXPECT_TRUE(GameManager::isDied);
}

// Something running into the parked plane after the last life: the run stays over. No respawn
// flies on beneath the panel, scoring, paying and ending the run again.
TEST_F(ContactTest, AfterTheLastLifeAHitOnTheParkedPlaneStartsNoRespawn) {
    run.startRun();
    pd().lifes = 0;
    solid("Hurdle", {0, 5, 200});
    SceneObject& rock = solid("Astroid", {0, 5, 260});
    world.step();
    flyTo({0, 5, 200});
    ASSERT_TRUE(run.gm->isCallPending("RevivePanel")) << "the last life: the run is over";
    world.stepSeconds(0.5);
    rock.transform().setPosition(plane().transform().position());
    world.step();
    EXPECT_EQ(pd().lifes, -1);
    EXPECT_EQ(run.gm->playerDestroySound->playCount(), 2);
    EXPECT_FALSE(pd().isSequenceRunning("ResetPlayer"));

    float km = run.logic->kilometerSlider->value();
    float record = stored::KilometersRecord.get();
    float best = stored::BestScore.get();
    int coins = stored::Coins.get();
    world.stepSeconds(60);
    EXPECT_TRUE(GameManager::isDied);
    EXPECT_FALSE(pc().startMoving);
    EXPECT_EQ(run.logic->kilometerSlider->value(), km);
    EXPECT_EQ(stored::KilometersRecord.get(), record);
    EXPECT_EQ(stored::BestScore.get(), best);
    EXPECT_EQ(stored::Coins.get(), coins);
    EXPECT_TRUE(run.gm->restartPanel->activeSelf());
    EXPECT_EQ(run.gm->gameOverSound->playCount(), 1) << "once, when the revive offer runs out";
}

// A watched video after the last life went on a hurdle: the plane comes back whole, at its
// speed, solid, with the run music and what GameStart enabled (the enemies' aim, the camera).
TEST_F(ContactTest, AReviveAfterACrashDeathPutsBackWhatTheCrashAndTheRunOverTookAway) {
    run.startRun();
    run.gm->mainMenu->play();  // the menu music the revive stops
    const float speed = pc().storeSpeed;
    pd().lifes = 0;
    solid("Hurdle", {0, 5, 200});
    world.step();
    flyTo({0, 5, 200});
    ASSERT_TRUE(run.gm->isCallPending("RevivePanel")) << "the last life: the run is over";
    world.stepSeconds(1.5);
    ASSERT_TRUE(run.gm->restartPanel->activeSelf());
    ASSERT_EQ(pc().movingSpeed, 0);
    ASSERT_FALSE(run.plane().body->activeSelf());
    ASSERT_FALSE(run.gm->gamePlay->isPlaying()) << "the run music stops at run over";
    // What the other ends of a run leave besides: the wreck of 200 hits, a collider switched off.
    run.plane().wreck->setActive(true);
    plane().getComponent<BoxCollider>()->setEnabled(false);
    run.enemy->getComponent<LookAt>()->setEnabled(false);
    run.camera->getComponent<CameraFollowPlayer>()->setEnabled(false);

    run.gm->ReviveButton();
    EXPECT_FLOAT_EQ(pc().movingSpeed, speed);
    EXPECT_TRUE(run.plane().body->activeSelf());
    EXPECT_FALSE(run.plane().wreck->activeSelf());
    EXPECT_TRUE(plane().getComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(run.gm->gamePlay->isPlaying());
    EXPECT_FALSE(run.gm->mainMenu->isPlaying());
    EXPECT_TRUE(run.enemy->getComponent<LookAt>()->enabled());
    EXPECT_TRUE(run.camera->getComponent<CameraFollowPlayer>()->enabled());
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_FALSE(pd().hurdleCollider);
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
    // Every part of the model blinks together: the wings and the canopy with the fuselage.
    std::vector<MeshRenderer*> parts;
    std::vector<SceneObject*> open{run.plane().body};
    while (!open.empty()) {
        SceneObject* o = open.back();
        open.pop_back();
        for (MeshRenderer* m : o->getComponents<MeshRenderer>()) parts.push_back(m);
        for (SceneObject* c : o->children()) open.push_back(c);
    }
    ASSERT_GT(parts.size(), 2u);
    std::string blink;
    for (int i = 0; i < 6; ++i) {
        world.step(i == 0 ? 1 : 6);
        Color want = i % 2 ? Color::white() : Color::black();
        int tinted = 0;
        for (MeshRenderer* m : parts) tinted += m->material == want;
        EXPECT_EQ(tinted, static_cast<int>(parts.size())) << "at blink " << i;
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

void expectLevelAlongTheTrack(const Transform& t, float height) {
    EXPECT_FLOAT_EQ(t.position().y, height);
    EXPECT_NEAR(distance(t.forward(), Vec3::forward()), 0, 1e-4) << "heading along the track";
    EXPECT_NEAR(distance(t.up(), Vec3::up()), 0, 1e-4) << "level";
}

// A dynamic plane is pushed and turned by what it hits, and by what runs into it while it is
// down (a homing escort). The respawn puts that right: the plane comes back level, heading along
// the track at its flying height, where it is sideways, and flies on so.
TEST_F(ContactTest, TheRespawnPutsRightWhatTheCrashPushedOrTurned) {
    run.startRun();
    const float speed = pc().storeSpeed;
    const float height = plane().transform().position().y;
    body().setKinematic(false);  // as after an earlier respawn
    solid("Hurdle", {0, 5, 200});
    world.step();
    flyTo({0, 5, 200});
    ASSERT_TRUE(GameManager::isDied);
    Transform& t = plane().transform();
    t.setPosition({6, 9, t.position().z});
    t.setRotation(Quat::fromEuler(25, 140, 15));
    body().setVelocity({2, 3, -4});
    body().setAngularVelocity({0.5f, 1.5f, 0.2f});

    world.stepSeconds(1.0);  // shown again, and dynamic
    ASSERT_TRUE(run.plane().body->activeSelf());
    expectLevelAlongTheTrack(t, height);
    EXPECT_FLOAT_EQ(t.position().x, 6);
    EXPECT_EQ(body().velocity(), Vec3::zero());
    EXPECT_EQ(body().angularVelocity(), Vec3::zero());

    world.stepSeconds(2.5);  // flying again
    ASSERT_FALSE(GameManager::isDied);
    for (int second = 1; second <= 5; ++second) {
        SCOPED_TRACE(second);
        float z = t.position().z;
        world.stepSeconds(1);
        expectLevelAlongTheTrack(t, height);
        EXPECT_FLOAT_EQ(t.position().x, 6);
        EXPECT_NEAR(t.position().z, z + speed, 0.01f);
    }
}

// A crash of the other kind while the plane respawns (a homing escort into it, say), early or
// late in the respawn: when the first respawn ends the plane is back, as after one crash. A
// second crash 2 to 2.5 s in has its own respawn blinking when the first one stops it.
TEST(Respawn, ASecondCrashAtAnyMomentOfARespawnEndsWithThePlaneShownFlyingAndDynamic) {
    struct Case {
        const char* first;
        const char* second;
        double at;  // seconds after the first crash
    };
    for (Case c : {Case{"Hurdle", "Astroid", 0.5}, Case{"Hurdle", "Astroid", 2.0},
                   Case{"Hurdle", "Astroid", 2.15}, Case{"Enemy", "Hurdle", 2.25},
                   Case{"Hurdle", "Astroid", 3.0}, Case{"Enemy", "Hurdle", 2.7}}) {
        SCOPED_TRACE(testing::Message() << c.first << ", then " << c.second << " at " << c.at);
        ContactWorld w;
        w.run.startRun();
        const float speed = w.pc().storeSpeed;
        w.solid(c.first, {0, 5, 200});
        w.solid(c.second, {0, 5, 400});
        w.world.step();
        w.flyTo({0, 5, 200});
        w.world.stepSeconds(c.at - 1.0 / 60);
        w.flyTo({0, 5, 400});
        EXPECT_EQ(w.pd().lifes, 1) << "the second crash counts";
        w.world.stepSeconds(3.5 - c.at);  // the first respawn's end

        ASSERT_FALSE(GameManager::isDied);
        EXPECT_FALSE(w.pd().isSequenceRunning("ResetPlayer"));
        EXPECT_TRUE(w.run.plane().body->activeSelf()) << "shown";
        EXPECT_EQ(w.run.plane().look->drawnColor(), w.run.plane().look->color)
            << "in its own colours, not left black by the second respawn's blink";
        EXPECT_FALSE(w.run.plane().fire->activeSelf());
        EXPECT_FALSE(w.body().isKinematic) << "dynamic";
        EXPECT_TRUE(w.pc().startMoving);
        EXPECT_EQ(w.pc().movingSpeed, speed);
        float z = w.plane().transform().position().z;
        w.world.stepSeconds(1);
        EXPECT_NEAR(w.plane().transform().position().z, z + speed, 0.01f) << "flying";
        EXPECT_EQ(w.world.errors(), 0);
    }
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
    pc().isRotate = true;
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
