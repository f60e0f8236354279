// The endless track: tiles jumping ahead, spawns put back at their anchors, the enemy sets and
// the giant ship every fifth pass, and the scenery variant.
#include <gtest/gtest.h>

#include "contact/check_player.h"
#include "contact/enviorment_transform.h"
#include "contact/objects_reset.h"
#include "contact/random_environment.h"
#include "contact/set_enemies_with_kilometers.h"
#include "support/run_fixture.h"
#include "weapons/enemy_shoot.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// Sends a plane through trigger boxes laid along z and checks what each crossing does to the
// tiles, spawns and enemy groups. pass() sets the plane straight onto a z and steps one frame;
// leave() parks it at z -500, so calling them in turn makes a repeated crossing start from
// outside. TileTest adds a tile with a jump trigger, and RecycleTest adds three groups and a reset
// trigger at z 50. Both call the base SetUp() first, so the run has been stepped once before they
// add to its world.
struct TrackTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    void SetUp() override { world.step(); }

    SceneObject& plane() { return *run.plane().root; }
    SceneObject& trigger(const char* name, Vec3 at, Vec3 size, SceneObject* parent = nullptr) {
        SceneObject& t = world.create(name, parent);
        t.transform().setPosition(at);
        auto& c = t.addComponent<BoxCollider>();
        c.isTrigger = true;
        c.size = size;
        return t;
    }
    // Puts the plane's own collider (or only its shield bubble) over `z` and steps a frame.
    void pass(float z, bool bubbleOnly = false) {
        // Set on every call, so a bubble left on by an earlier pass cannot take part in a plain
        // one.
        run.plane().shieldBubble->setActive(bubbleOnly);
        // For the bubble alone, back by half way between how far ahead the bubble and the
        // plane's own collider reach.
        float bubbleReach = run.plane().shieldBubble->getComponent<BoxCollider>()->size.z / 2;
        float ownReach = plane().getComponent<BoxCollider>()->size.z / 2;
        // With an own reach of 2 and a bubble reach of 6, back is 4: the plane's own collider ends
        // at z - 2, short of the trigger, while the bubble's ends at z + 2 and overlaps it. This
        // needs the bubble to reach further than the plane by more than the trigger's depth of 1.
        float back = bubbleOnly ? (bubbleReach + ownReach) / 2 : 0;
        plane().transform().setPosition({0, 5, z - back});
        world.step();
    }
    void leave() {
        run.plane().shieldBubble->setActive(false);
        // Far behind the triggers these tests place, the nearest of which is at z 50. The step
        // lets the world register that the plane has gone before the next pass.
        plane().transform().setPosition({0, 5, -500});
        world.step();
    }
};

// --- Tiles -----------------------------------------------------------------------------------

struct TileTest : TrackTest {
    SceneObject* tile = nullptr;
    EnviormentTransform* jump = nullptr;
    void SetUp() override {
        TrackTest::SetUp();
        leave();  // so that the sensors ahead of the plane are not on the tile's trigger
        tile = &world.create("tile");
        tile->transform().setPosition({3, -1, 100});
        // A child of the tile, so it travels along: after one jump of 300 the tile is at z 400 and
        // its trigger at 430, which is where the next pass must aim.
        SceneObject& t = trigger("jump", {3, 5, 130}, {80, 20, 1}, tile);
        jump = &t.addComponent<EnviormentTransform>();
        jump->distance = 300;
        world.step();
    }
    Vec3 tileAt() const { return tile->transform().position(); }
};

TEST_F(TileTest, PassingMovesTheTileByItsDistanceOnceASecond) {
    pass(130);
    EXPECT_EQ(tileAt(), (Vec3{3, -1, 400}));
    EXPECT_FALSE(jump->getComponent<BoxCollider>()->enabled());
    // leave() and pass() take one frame each, so the second crossing falls well inside the second
    // for which the trigger is off.
    leave();
    pass(430);
    EXPECT_EQ(tileAt(), (Vec3{3, -1, 400})) << "the trigger is off for a second";
    leave();
    world.stepSeconds(1);
    EXPECT_TRUE(jump->getComponent<BoxCollider>()->enabled());
    // The trigger is still at 430, because the crossing made while it was off moved nothing. This
    // one takes the tile from 400 to 700.
    pass(430);
    EXPECT_EQ(tileAt(), (Vec3{3, -1, 700}));
}

TEST_F(TileTest, TheShieldBubbleAloneMovesTheTile) {
    pass(130, true);
    EXPECT_EQ(tileAt().z, 400);
}

TEST_F(TileTest, AForeignObjectDoesNotMoveTheTileButStillSchedulesTheReEnable) {
    // A kinematic body with a trigger collider, placed right on the jump trigger. It is neither
    // the plane nor its bubble.
    SceneObject& shot = world.create("shot");
    shot.addComponent<RigidBody>().isKinematic = true;
    shot.addComponent<BoxCollider>().isTrigger = true;
    shot.transform().setPosition({3, 5, 130});
    world.step();
    EXPECT_EQ(tileAt().z, 100);
    EXPECT_TRUE(jump->getComponent<BoxCollider>()->enabled());
    // The delayed call is pending although the collider was not turned off, so a pending call is
    // no sign that the tile has moved.
    EXPECT_TRUE(jump->isCallPending("EnableCOllider"));
}

TEST_F(TileTest, ASolidTouchByTheBoosterEffectMovesTheTileAndLeavesItsTrigger) {
    // The contact is built by hand and given straight to onHit(), so no physics step decides
    // whether the two touch. It names the flame's collider and object, which is what the handler
    // has to recognise.
    Collision touch{
        run.plane().flame->getComponent<BoxCollider>().get(), run.plane().flame, nullptr, {}, {}};
    jump->onHit(touch);
    EXPECT_EQ(tileAt().z, 400);
    EXPECT_TRUE(jump->getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(jump->isCallPending("EnableCOllider"));

    // An object that moves itself jumps by its own distance.
    SceneObject& mover = world.create("mover");
    mover.transform().setPosition({1, 2, 50});
    // CheckPlayer takes the distance from the EnviormentTransform on its own object, so the mover
    // goes from z 50 to 50 + 120 = 170 with no parent tile involved.
    mover.addComponent<EnviormentTransform>().distance = 120;
    auto& self = mover.addComponent<CheckPlayer>();
    world.step();
    self.onHit(touch);
    EXPECT_EQ(mover.transform().position(), (Vec3{1, 2, 170}));
    // Same handler, but the contact names the plane's root collider in place of the flame's, so
    // the mover has to stay at 170.
    Collision plain{plane().getComponent<BoxCollider>().get(), &plane(), nullptr, {}, {}};
    self.onHit(plain);
    EXPECT_EQ(mover.transform().position().z, 170) << "the plane's own collider does not count";
}

// --- Spawn recycling -------------------------------------------------------------------------

struct RecycleTest : TrackTest {
    ObjectsReset* reset = nullptr;
    SceneObject* normalGroup = nullptr;
    SceneObject* heavyGroup = nullptr;
    SceneObject* shipGroup = nullptr;

    SceneObject& anchor(Vec3 at, Vec3 angles = {}) {
        SceneObject& a = world.create("anchor");
        a.transform().setPosition(at);
        a.transform().setEulerAngles(angles);
        return a;
    }
    // No position is given, so an object found at its anchor later can only have been put there by
    // the reset.
    SceneObject& spawn(const char* name, SceneObject* group = nullptr) {
        SceneObject& o = world.create(name, group);
        o.addComponent<BoxCollider>();
        return o;
    }
    void SetUp() override {
        TrackTest::SetUp();
        normalGroup = &world.create("normal");
        heavyGroup = &world.create("heavy");
        shipGroup = &world.create("ship");
        SceneObject& t = trigger("reset", {0, 5, 50}, {80, 20, 1});
        reset = &t.addComponent<ObjectsReset>();
        // The groups are parents that get switched as a whole. The object lists and their anchors
        // are left empty here, and each test fills in the ones it needs.
        reset->NormalEnemies = *normalGroup;
        reset->heavyEnemies = *heavyGroup;
        reset->gaintEnemy = *shipGroup;
        world.step();
    }
};

TEST_F(RecycleTest, EverythingRemovedComesBackAtItsAnchorAliveAndSolid) {
    SceneObject& gunner = spawn("gunner");
    auto& gun = gunner.addComponent<EnemyShoot>();
    // The state of a gunner that has been shot: both flags set and the component disabled. The
    // reset must undo all three, not just reactivate the object.
    gun.exit = gun.enemyDied = true;
    gun.setEnabled(false);
    SceneObject& enemy = spawn("enemy", normalGroup);
    SceneObject& rock = spawn("rock");
    auto& rockLook = rock.addComponent<MeshRenderer>();
    SceneObject& ship = spawn("ship", shipGroup);
    SceneObject& fuel = world.create("fuel");
    SceneObject& shield = world.create("shield");
    // Objects and anchors are matched by their index in the two lists. Fuels and shields have no
    // anchor list, so they are only switched on again where they stand.
    reset->enemies = {gunner};
    reset->enemyPositions = {anchor({1, 2, 300}, {0, 180, 0})};
    reset->normalEnemies = {enemy};
    reset->normalEnemyPositions = {anchor({-5, 3, 320})};
    reset->astroid = {rock};
    reset->astroidPositions = {anchor({6, 4, 340})};
    reset->gaintEnemies = {ship};
    reset->gaintEnemyPositions = {anchor({0, 8, 500})};
    reset->fuels = {fuel};
    reset->shield = {shield};
    world.step();
    // Killed, taken and passed earlier.
    for (SceneObject* o : {&gunner, &enemy, &rock, &ship}) {
        // The collider is disabled apart from the object, because activating an object does not by
        // itself enable a component that was turned off. The rock's renderer is turned off below
        // for the same reason.
        o->getComponent<BoxCollider>()->setEnabled(false);
        o->setActive(false);
    }
    rockLook.setEnabled(false);
    fuel.setActive(false);
    shield.setActive(false);

    pass(50);

    struct Expect {
        SceneObject* o;
        Vec3 at;
    };
    for (Expect e : {Expect{&gunner, {1, 2, 300}}, Expect{&enemy, {-5, 3, 320}},
                     Expect{&rock, {6, 4, 340}}, Expect{&ship, {0, 8, 500}}}) {
        EXPECT_EQ(e.o->transform().position(), e.at) << e.o->name();
        EXPECT_TRUE(e.o->activeSelf()) << e.o->name();
        EXPECT_TRUE(e.o->getComponent<BoxCollider>()->enabled()) << e.o->name();
    }
    // The facing comes from the anchor too. It is compared with a tolerance, as angles can pick up
    // rounding on their way through a rotation.
    EXPECT_NEAR(gunner.transform().eulerAngles().y, 180, 1e-3);
    EXPECT_TRUE(gun.enabled());
    EXPECT_FALSE(gun.exit);
    EXPECT_FALSE(gun.enemyDied);
    EXPECT_FALSE(gun.isCallPending("InstantiateBullets")) << "re-armed, not restarted";
    EXPECT_TRUE(rockLook.enabled());
    EXPECT_TRUE(fuel.activeSelf());
    EXPECT_TRUE(shield.activeSelf());
    EXPECT_FALSE(shipGroup->activeSelf()) << "the giant ship's group is hidden again";
}

TEST_F(RecycleTest, TheDistanceFlownChoosesNormalOrHeavyEnemies) {
    struct Case {
        float km;
        bool heavy;
    };
    // The switch is at 100 inclusive: 99.9 still gives the normal group, while 100 and 250 give
    // the heavy one.
    for (Case c : {Case{99.9f, false}, Case{100, true}, Case{250, true}}) {
        // The maximum goes up before the value is set, so that 250 lies within the slider's range.
        run.logic->kilometerSlider->setMaxValue(300);
        run.logic->kilometerSlider->setValue(c.km);
        pass(50);
        EXPECT_EQ(heavyGroup->activeSelf(), c.heavy) << c.km;
        EXPECT_EQ(normalGroup->activeSelf(), !c.heavy) << c.km;
        leave();
    }
}

TEST_F(RecycleTest, AnObjectWithoutAnAnchorIsReportedAndTheRestStillRecycled) {
    SceneObject& a = spawn("a");
    SceneObject& b = spawn("b");
    a.setActive(false);
    b.setActive(false);
    // Index 0 has an anchor and comes back; index 1 has none, so b stays inactive and the mismatch
    // is logged once for the list.
    reset->normalEnemies = {a, b};
    reset->normalEnemyPositions = {anchor({0, 0, 90})};
    world.step();
    pass(50);
    EXPECT_TRUE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    EXPECT_EQ(world.log().count(LogLevel::Error, "2 normal enemies but 1 anchors"), 1);
}

TEST_F(RecycleTest, EveryFifthEnemySetPassShowsTheGiantShipInsteadOfTheEnemies) {
    SceneObject& t = trigger("set", {0, 5, 200}, {80, 20, 1});
    auto& set = t.addComponent<SetEnemiesWithKilometers>();
    set.normalEnemies = *normalGroup;
    set.heavyEnemies = *heavyGroup;
    set.gaintEnemy = *shipGroup;
    world.step();
    std::string shown;
    for (int i = 1; i <= 6; ++i) {
        pass(200);
        // The ship is looked at first, then the normal group; a dash means neither is active. The
        // heavy group is not part of this string and is checked on its own below.
        shown += shipGroup->activeSelf() ? 'S' : normalGroup->activeSelf() ? 'n' : '-';
        leave();
    }
    EXPECT_EQ(shown, "nnnnS-") << "the next pass hides the ship; a recycling shows the enemies";
    // Six passes leave 1 because the fifth starts the cycle over: the count restarts there and the
    // sixth is the first of the next five.
    EXPECT_EQ(SetEnemiesWithKilometers::count, 1);
    EXPECT_FALSE(heavyGroup->activeSelf());
    pass(50);
    EXPECT_FALSE(shipGroup->activeSelf());
    EXPECT_TRUE(normalGroup->activeSelf());
    leave();

    // The shield bubble does not count as a pass here.
    pass(200, true);
    EXPECT_EQ(SetEnemiesWithKilometers::count, 1);
}

// Each round builds a new holder with three hidden variants, steps once and expects exactly one to
// be active. Holders from earlier rounds stay in the world, but only this round's variants are
// counted.
TEST_F(TrackTest, OneSceneryVariantIsShown) {
    int firstShown = 0;
    for (int round = 0; round < 40; ++round) {
        SceneObject& holder = world.create("scenery");
        std::vector<SceneObject*> variants;
        auto& random = holder.addComponent<RandomEnvironment>();
        for (int i = 0; i < 3; ++i) {
            variants.push_back(&world.create("variant", &holder));
            variants.back()->setActive(false);
            random.envos.push_back(*variants.back());
        }
        world.step();
        int shown = 0;
        for (SceneObject* v : variants) shown += v->activeSelf();
        EXPECT_EQ(shown, 1);
        firstShown += variants[0]->activeSelf();
    }
    // An even choice among three would show the first about 13 times in 40. The wide limits, 4 to
    // 24, leave room for chance yet fail if the first variant is picked every time or never.
    EXPECT_GT(firstShown, 3);
    EXPECT_LT(firstShown, 25);
}

}  // namespace
}  // namespace contrail
