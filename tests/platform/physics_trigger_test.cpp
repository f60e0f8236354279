// Trigger reports: enter, stay and exit; which pairs report at all; switching colliders and
// objects off and on inside an overlap; hooks that change the scene; the ancestor-body rule.
#include <gmock/gmock.h>

#include <functional>

#include "physics_fixture.h"

namespace contrail::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST_F(PhysicsTest, KinematicBoxThroughTriggerGetsEnterStayEveryStepThenExit) {
    box("zone", {0, 0, 0}, Vec3::one(), true);
    auto& plane = box("plane", {0, 0, -2.25f});
    body(plane.object(), true);
    std::vector<Journal> perStep;
    for (int i = 0; i < 9; ++i) {
        plane.transform().translate({0, 0, 0.5f});  // z = -1.75, -1.25, ..., 2.25
        world.step();
        perStep.push_back(take());
    }
    Journal none;
    EXPECT_EQ(perStep[0], none);
    EXPECT_EQ(perStep[1], none);
    EXPECT_THAT(perStep[2], UnorderedElementsAre("zone:enter:plane", "plane:enter:zone"));
    for (int i = 3; i < 6; ++i)
        EXPECT_THAT(perStep[i], UnorderedElementsAre("zone:stay:plane", "plane:stay:zone"))
            << "step " << i;
    EXPECT_THAT(perStep[6], UnorderedElementsAre("zone:exit:plane", "plane:exit:zone"));
    EXPECT_EQ(perStep[7], none);
    EXPECT_EQ(world.errors(), 0);
}

struct PairCase {
    const char* what;
    bool aBody, aTrigger, bBody, bTrigger;
    const char* expected;  // hook each side gets, "" for no report
};

class PhysicsPairTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PhysicsPairTest, ReportsOnlyWhereASideHasABody) {
    const PairCase& c = GetParam();
    auto& a = box("a", {0, 0, 0}, Vec3::one(), c.aTrigger);
    auto& b = box("b", {0.5f, 0, 0}, Vec3::one(), c.bTrigger);
    if (c.aBody) body(a.object(), true);
    if (c.bBody) body(b.object(), true);
    world.step();
    if (std::string(c.expected).empty()) {
        EXPECT_THAT(take(), IsEmpty());
    } else {
        std::string hook = c.expected;
        EXPECT_THAT(take(), UnorderedElementsAre("a:" + hook + ":b", "b:" + hook + ":a"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PhysicsPairTest,
    ::testing::Values(PairCase{"two triggers without bodies", false, true, false, true, ""},
                      PairCase{"trigger and solid without bodies", false, true, false, false, ""},
                      PairCase{"two solids without bodies", false, false, false, false, ""},
                      PairCase{"kinematic into trigger", true, false, false, true, "enter"},
                      PairCase{"kinematic trigger over solid", true, true, false, false, "enter"},
                      PairCase{"two kinematic triggers", true, true, true, true, "enter"},
                      PairCase{"kinematic against solid", true, false, false, false, "collide"},
                      PairCase{"two kinematic solids", true, false, true, false, "collide"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Turned boxes overlap by their faces, not by their bounds: a box turned 45 degrees about y sits
// off the corner of a unit box, its bounds over that corner; closer in, the two truly overlap.
struct TurnedCase {
    const char* what;
    float offset;  // along x and z
    bool trigger;
    const char* expected;  // "" for no report
};

class PhysicsTurnedTest : public PhysicsTest, public ::testing::WithParamInterface<TurnedCase> {};

TEST_P(PhysicsTurnedTest, OverlapFollowsTheTurnedFaces) {
    const TurnedCase& c = GetParam();
    box("corner", {0, 0, 0}, Vec3::one(), c.trigger);
    auto& turned = box("turned", {c.offset, 0, c.offset});
    turned.transform().setRotation(Quat::fromEuler(0, 45, 0));
    body(turned.object(), true);
    world.step();
    Bounds a = turned.bounds(), b{Vec3::one() * -0.5f, Vec3::one() * 0.5f};
    ASSERT_TRUE(a.intersects(b)) << "the bounds always meet here";
    if (std::string(c.expected).empty()) {
        EXPECT_THAT(take(), IsEmpty());
    } else {
        std::string hook = c.expected;
        EXPECT_THAT(take(), UnorderedElementsAre("corner:" + hook + ":turned",
                                                 "turned:" + hook + ":corner"));
    }
}

INSTANTIATE_TEST_SUITE_P(Turned, PhysicsTurnedTest,
                         ::testing::Values(TurnedCase{"trigger_clear", 1.0f, true, ""},
                                           TurnedCase{"trigger_inside", 0.8f, true, "enter"},
                                           TurnedCase{"solid_clear", 1.0f, false, ""},
                                           TurnedCase{"solid_inside", 0.8f, false, "collide"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Switching a collider or its object off inside an overlap: no exit, and no part in anything;
// switching it back on while still overlapping is a new enter.
struct SwitchCase {
    const char* what;
    std::function<void(BoxCollider&, bool)> set;
};

class PhysicsSwitchTest : public PhysicsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PhysicsSwitchTest, OffInsideOverlapSendsNoExitAndOnSendsEnter) {
    auto& zone = box("zone", {0, 0, 0}, Vec3::one(), true);
    zone.object().setLayer(3);
    auto& plane = box("plane", {0, 0, 0.25f});
    body(plane.object(), true);
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:enter:plane", "plane:enter:zone"));

    GetParam().set(zone, false);
    world.step(3);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_FALSE(Physics::raycast({0, 0, -5}, Vec3::forward(), 10, Layers::mask(3)));

    GetParam().set(zone, true);
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:enter:plane", "plane:enter:zone"));
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:stay:plane", "plane:stay:zone"));

    // Off and on again between two steps is still a new enter, not a stay.
    GetParam().set(zone, false);
    GetParam().set(zone, true);
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:enter:plane", "plane:enter:zone"));
    EXPECT_EQ(world.errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, PhysicsSwitchTest,
    ::testing::Values(SwitchCase{"collider", [](BoxCollider& c, bool on) { c.setEnabled(on); }},
                      SwitchCase{"object",
                                 [](BoxCollider& c, bool on) { c.object().setActive(on); }},
                      SwitchCase{"parent",
                                 [](BoxCollider& c, bool on) {
                                     SceneObject& o = c.object();
                                     if (!o.parent()) o.setParent(&c.scene().create("holder"));
                                     o.parent()->setActive(on);
                                 }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PhysicsTest, ExitWhenMovingOutIsSentOnceAndOnlyWhileBothTakePart) {
    box("zone", {0, 0, 0}, Vec3::one(), true);
    auto& plane = box("plane", {0, 0, 0});
    body(plane.object(), true);
    world.step();
    take();
    plane.transform().setPosition({0, 0, 5});
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:exit:plane", "plane:exit:zone"));
    world.step();
    EXPECT_THAT(take(), IsEmpty());
}

// The plane collects a pickup: its hook switches the pickup off. Both pickups the plane touches
// in one step are collected once each; what is still buffered for a collected pickup is dropped.
TEST_F(PhysicsTest, HookThatDeactivatesTheOtherObjectIsSafe) {
    auto& plane = box("plane", {0, 0, 0});
    body(plane.object(), true);
    box("fuel", {0, 0, 0.3f}, Vec3::one(), true);
    box("shield", {0, 0, -0.3f}, Vec3::one(), true);
    int collected = 0;
    log(plane.object()).onEnter = [&](ContactLog&, Collider& other) {
        ++collected;
        other.object().setActive(false);
    };
    world.step();
    Journal j = take();
    EXPECT_EQ(collected, 2);
    // Each pickup either saw its own enter before the plane's hook took it, or nothing at all.
    int pickupSides = 0;
    for (auto& line : j)
        if (line.rfind("fuel:", 0) == 0 || line.rfind("shield:", 0) == 0) ++pickupSides;
    EXPECT_LE(pickupSides, 2);
    world.step(3);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(world.errors(), 0);
}

// Contacts are dispatched in creation order, so the mine and the ring, made first, act first:
// the plane's side of each of their contacts is dropped.
TEST_F(PhysicsTest, HookThatDeactivatesOrDestroysItselfIsSafe) {
    auto& mine = box("mine", {0, 0, 0.3f}, Vec3::one(), true);
    auto& ring = box("ring", {0, 0, -0.3f}, Vec3::one(), true);
    auto& plane = box("plane", {0, 0, 0});
    body(plane.object(), true);
    log(mine.object()).onEnter = [](ContactLog& self, Collider&) {
        self.object().setActive(false);
    };
    log(ring.object()).onEnter = [](ContactLog& self, Collider&) { destroy(self.object()); };
    world.step();
    Journal j = take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "mine:enter:plane"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "ring:enter:plane"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "plane:enter:mine"), 0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "plane:enter:ring"), 0);
    world.step(3);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(PhysicsTest, HookThatDisablesColliderDropsItsBufferedContacts) {
    auto& gate = box("gate", {0, 0, 0}, Vec3::one(), true);
    auto& a = box("a", {0, 0, 0.2f});
    auto& b = box("b", {0, 0, -0.2f});
    body(a.object(), true);
    body(b.object(), true);
    // Whoever reaches the gate first closes it; the second contact is still buffered and dropped.
    log(gate.object()).onEnter = [&](ContactLog&, Collider&) { gate.setEnabled(false); };
    world.step();
    Journal j = take();
    int gateEnters = 0;
    for (auto& line : j)
        if (line.rfind("gate:enter:", 0) == 0) ++gateEnters;
    EXPECT_EQ(gateEnters, 1);
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(PhysicsTest, HookThatMovesObjectsIsSeenByTheNextStep) {
    auto& tile = box("tile", {0, 0, 0}, Vec3::one(), true);
    auto& plane = box("plane", {0, 0, 0});
    body(plane.object(), true);
    log(tile.object()).onEnter = [](ContactLog& self, Collider&) {
        self.transform().translate({0, 0, 10}, Space::World);  // the tile jumps ahead
    };
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("tile:enter:plane", "plane:enter:tile"));
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("tile:exit:plane", "plane:exit:tile"));
    plane.transform().setPosition({0, 0, 10});
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("tile:enter:plane", "plane:enter:tile"));
}

// The shield bubble is a trigger child of the plane, which carries the body: its contacts go to
// the bubble's object and to the plane's; the bubble never touches the plane itself.
TEST_F(PhysicsTest, ChildColliderOfABodyReportsToItsObjectAndToTheBodysObject) {
    auto& plane = box("plane", {0, 0, 0});
    body(plane.object(), true);
    auto& bubble = box("bubble", {0, 0, 0}, {3, 3, 3}, true, &plane.object());
    EXPECT_EQ(bubble.attachedRigidbody().get(), plane.object().getComponent<RigidBody>().get());
    auto& asteroid = box("asteroid", {0, 0, 1.8f});
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("bubble:enter:asteroid", "plane:enter:asteroid",
                                             "asteroid:enter:bubble"));
    // Moving the plane carries the bubble along (children are refreshed with their parent).
    plane.transform().setPosition({0, 0, 10});
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("bubble:exit:asteroid", "plane:exit:asteroid",
                                             "asteroid:exit:bubble"));
    (void)asteroid;
}

// A physics put in place of another takes the colliders and bodies it finds (the first left
// nothing of itself on their objects): the child of the body reports as before, and a move of
// the body still carries the child.
TEST_F(PhysicsTest, AFreshPhysicsTakesOverTheCollidersAndBodiesOfTheLastOne) {
    auto& plane = box("plane", {0, 0, 0});
    body(plane.object(), true);
    box("bubble", {0, 0, 0}, {3, 3, 3}, true, &plane.object());
    box("asteroid", {0, 0, 1.8f});
    world.step();
    take();
    world.engine().removeSystem<Physics>().reset();
    world.engine().addSystem(std::make_unique<Physics>());
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("bubble:enter:asteroid", "plane:enter:asteroid",
                                             "asteroid:enter:bubble"));
    plane.transform().setPosition({0, 0, 10});
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("bubble:exit:asteroid", "plane:exit:asteroid",
                                             "asteroid:exit:bubble"));
}

// A trigger child without a body of its own, under an object without a body: nothing reports.
TEST_F(PhysicsTest, ColliderWithoutBodyAnywhereAboveReportsNothing) {
    auto& holder = world.create("holder");
    box("child", {0, 0, 0}, Vec3::one(), true, &holder);
    box("wall", {0, 0, 0.5f});
    world.step(2);
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(PhysicsTest, PooledObjectsStayInTheWorldWhileSwitchedOffAndOn) {
    auto& zone = box("zone", {0, 0, 0}, {1, 1, 1}, true);
    std::vector<BoxCollider*> shots;
    for (int i = 0; i < 5; ++i) {
        auto& s = box("shot" + std::to_string(i), {0, 0, -5.0f - i}, {0.2f, 0.2f, 0.2f});
        body(s.object(), true);
        shots.push_back(&s);
    }
    world.step();
    for (auto* s : shots) s->object().setActive(false);
    world.step();
    std::size_t inWorld = physics.stats().colliders;
    EXPECT_EQ(inWorld, 6u);
    for (int round = 0; round < 3; ++round) {
        for (auto* s : shots) {
            s->object().setActive(true);
            s->transform().setPosition({0, 0, 0});
        }
        world.step();
        EXPECT_EQ(physics.stats().colliders, inWorld);
        for (auto* s : shots) s->object().setActive(false);
        world.step();
        EXPECT_EQ(physics.stats().colliders, inWorld);
    }
    Journal j = take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "zone:enter:shot0"), 3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "zone:exit:shot0"), 0);
    (void)zone;
}

TEST_F(PhysicsTest, OnlyWhatMovedIsRefreshed) {
    for (int i = 0; i < 300; ++i) box("tile" + std::to_string(i), {0, 0, 2.0f * i});
    auto& plane = box("plane", {3, 0, 0});
    body(plane.object(), true);
    auto& child = world.create("gun", &plane.object());
    child.addComponent<BoxCollider>().isTrigger = true;
    world.step(3);
    for (int i = 0; i < 5; ++i) {
        plane.transform().translate({0, 0, 1});
        world.step();
        EXPECT_EQ(physics.stats().refreshed, 2u);  // the plane and its child, not the track
    }
    world.step();
    EXPECT_EQ(physics.stats().refreshed, 0u);
}

// Setting a pose to exactly what it is (a level-out every frame, a look at a plane that stood
// still), or moving away and back within a frame, is no move; a change of a single bit is one.
TEST_F(PhysicsTest, APoseSetToWhatItIsIsNoMove) {
    auto& plane = box("plane", {3, 1, 0});
    body(plane.object(), true);
    auto& gun = world.create("gun", &plane.object());
    gun.addComponent<BoxCollider>().isTrigger = true;
    gun.transform().setLocalPosition({0, 0.5f, 1});
    plane.transform().setRotation(Quat::fromEuler(0, 30, 10));
    world.step(2);
    Transform& t = plane.transform();
    Transform& g = gun.transform();
    const Vec3 ahead{10, 2, 20};
    t.lookAt(ahead);
    world.step();
    const struct {
        const char* what;
        std::function<void()> set;
        std::size_t refreshed;
    } cases[] = {
        {"same position", [&] { t.setPosition(t.position()); }, 0},
        {"same rotation", [&] { t.setRotation(t.rotation()); }, 0},
        {"same look", [&] { t.lookAt(ahead); }, 0},
        {"same local pose",
         [&] {
             g.setLocalPosition(g.localPosition());
             g.setLocalRotation(g.localRotation());
             g.setLocalScale(g.localScale());
         },
         0},
        {"there and back",
         [&] {
             Vec3 p = t.position();
             t.setPosition(p + Vec3{0, 0, 1});
             t.setPosition(p);
         },
         0},
        {"moved",
         [&] {
             t.translate({0, 0, 1});
         },
         2},
        {"turned",
         [&] {
             g.rotate(Vec3{0, 1, 0});
         },
         1},
    };
    for (const auto& c : cases) {
        c.set();
        world.step();
        EXPECT_EQ(physics.stats().refreshed, c.refreshed) << c.what;
    }
}

class TakesBegins : public ComponentOf<TakesBegins> {
  public:
    int begins = 0;
    void onOverlapBegin(Collider&) override { ++begins; }
};

// A stay, an exit or a hit that no component of either side takes is not even kept: the
// components' own hooks decide, as at dispatch, the body's object's included.
TEST_F(PhysicsTest, OnlyEventsSomeComponentTakesAreKept) {
    SceneObject& zone = world.create("zone");
    zone.addComponent<BoxCollider>().isTrigger = true;
    SceneObject& shot = world.create("shot");
    shot.transform().setPosition({0, 0, -3});
    shot.addComponent<BoxCollider>();
    shot.addComponent<RigidBody>().isKinematic = true;
    world.step();
    std::vector<std::size_t> events;
    auto through = [&] {
        events.clear();
        for (float z : {-3.0f, 0.0f, 0.2f, 0.4f, 3.0f}) {
            shot.transform().setPosition({0, 0, z});
            world.step();
            events.push_back(physics.stats().events);
        }
    };
    through();  // no hooks anywhere
    EXPECT_EQ(events, (std::vector<std::size_t>{0, 0, 0, 0, 0}));
    auto& begins = shot.addComponent<TakesBegins>();
    through();  // the begin only
    EXPECT_EQ(events, (std::vector<std::size_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(begins.begins, 1);
    log(zone);
    through();  // all four on the zone's side
    EXPECT_EQ(events, (std::vector<std::size_t>{0, 1, 1, 1, 1}));
    EXPECT_THAT(take(), ElementsAre("zone:enter:shot", "zone:stay:shot", "zone:stay:shot",
                                    "zone:exit:shot"));
    EXPECT_EQ(begins.begins, 2);
}

TEST_F(PhysicsTest, ShapeChangesApplyOnRefresh) {
    box("zone", {0, 0, 0}, Vec3::one(), true);
    auto& plane = box("plane", {0, 0, 2.5f});
    body(plane.object(), true);
    world.step();
    EXPECT_THAT(take(), IsEmpty());
    plane.size = {1, 1, 5};  // now reaches from z = 0 to 5
    plane.refresh();
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:enter:plane", "plane:enter:zone"));
}

TEST_F(PhysicsTest, CollidersMadeByInstantiateTakePart) {
    box("zone", {0, 0, 0}, Vec3::one(), true);
    auto& original = box("shot", {0, 0, -10});
    body(original.object(), true);
    world.step();
    SceneObject& copy = clone(original.object(), Vec3{0, 0, 0}, Quat::identity());
    (void)copy;
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("zone:enter:shot", "shot:enter:zone"));
    EXPECT_EQ(physics.stats().colliders, 3u);
}

}  // namespace
}  // namespace contrail::test
