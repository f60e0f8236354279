// Solid contacts and rigid bodies: collision enter once per new contact and what it carries,
// forces, gravity, contact response, kinematic bodies never pushed; ray casts.
#include <gmock/gmock.h>

#include "physics_fixture.h"

namespace contrail::test {
namespace {

using ::testing::UnorderedElementsAre;

constexpr float kDt = 1.0f / 60.0f;

TEST_F(PhysicsTest, HitOncePerNewContact) {
    auto& wall = box("wall", {0, 0, 0});
    auto& plane = box("plane", {0, 0, -3});
    RigidBody& rb = body(plane.object(), true);
    int enters = 0;
    for (int i = 0; i < 12; ++i) {  // through the wall: z = -2.5 ... 3
        plane.transform().translate({0, 0, 0.5f});
        world.step();
        Journal j = take();
        if (!j.empty()) {
            EXPECT_THAT(j, UnorderedElementsAre("wall:collide:plane", "plane:collide:wall"));
            ++enters;
        }
    }
    EXPECT_EQ(enters, 1);
    // Back through: a new contact, a new enter.
    plane.transform().setPosition({0, 0, 0.3f});
    world.step(3);
    EXPECT_THAT(take(), UnorderedElementsAre("wall:collide:plane", "plane:collide:wall"));

    // What each side learns about the other.
    auto& wallLog = *wall.object().getComponent<ContactLog>();
    auto& planeLog = *plane.object().getComponent<ContactLog>();
    ASSERT_FALSE(wallLog.collisions.empty());
    // The first contact: the plane came from -z.
    const Collision& seenByWall = wallLog.collisions.front();
    EXPECT_EQ(seenByWall.collider, &plane);
    EXPECT_EQ(seenByWall.object, &plane.object());
    EXPECT_EQ(seenByWall.body, &rb);
    const Collision& seenByPlane = planeLog.collisions.front();
    EXPECT_EQ(seenByPlane.collider, &wall);
    EXPECT_EQ(seenByPlane.body, nullptr);
    // Normals point from the other side towards this one.
    EXPECT_LT(seenByPlane.normal.z, 0);
    EXPECT_GT(seenByWall.normal.z, 0);
    EXPECT_NEAR(seenByPlane.normal.length(), 1, 1e-3);
}

TEST_F(PhysicsTest, SolidChildOfABodyCollidesForItsBody) {
    auto& plane = box("plane", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
    RigidBody& rb = body(plane.object(), true);
    auto& wing = box("wing", {2, 0, 0}, {1, 0.2f, 0.2f}, false, &plane.object());
    box("pylon", {2, 0, 0.3f});
    world.step();
    EXPECT_THAT(take(), UnorderedElementsAre("wing:collide:pylon", "plane:collide:pylon",
                                             "pylon:collide:wing"));
    EXPECT_EQ(wing.attachedRigidbody().get(), &rb);
}

struct ForceCase {
    float mass;
    Vec3 force;
    int steps;
};

class PhysicsForceTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// Continuous force: each step the velocity grows by force * dt / mass, then the body moves by
// the new velocity (semi-implicit Euler), so after n steps it has moved a dt^2 n(n+1)/2.
TEST_P(PhysicsForceTest, ForceMovesDynamicBodyByTheExpectedAmount) {
    const ForceCase& c = GetParam();
    auto& ship = box("ship", {1, 2, 3});
    RigidBody& rb = body(ship.object(), false);
    rb.mass = c.mass;
    world.step();  // wake and join the world, at rest
    ASSERT_EQ(ship.transform().position(), (Vec3{1, 2, 3}));
    for (int i = 0; i < c.steps; ++i) {
        rb.addForce(c.force);
        world.step();
    }
    Vec3 a = c.force / c.mass;
    float n = static_cast<float>(c.steps);
    Vec3 expected = Vec3{1, 2, 3} + a * (kDt * kDt * n * (n + 1) / 2);
    Vec3 got = ship.transform().position();
    EXPECT_NEAR(got.x, expected.x, 1e-3f);
    EXPECT_NEAR(got.y, expected.y, 1e-3f);
    EXPECT_NEAR(got.z, expected.z, 1e-3f);
    Vec3 v = rb.velocity();
    EXPECT_NEAR(v.x, a.x * kDt * n, 1e-3f);
    EXPECT_NEAR(v.z, a.z * kDt * n, 1e-3f);
    // Without force the body keeps its velocity; without useGravity it does not fall.
    world.step(10);
    EXPECT_NEAR(rb.velocity().x, a.x * kDt * n, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, a.y * kDt * n, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Forces, PhysicsForceTest,
                         ::testing::Values(ForceCase{1, {6, 0, 0}, 60},
                                           ForceCase{0.5f, {0, 0, -3}, 30},
                                           ForceCase{4, {2, 8, 1}, 1}));

TEST_F(PhysicsTest, GravityOnlyWhenAsked) {
    auto& still = box("still", {0, 10, 0});
    auto& falling = box("falling", {5, 10, 0});
    body(still.object(), false);
    body(falling.object(), false).useGravity = true;
    world.step(60);
    EXPECT_EQ(still.transform().position(), (Vec3{0, 10, 0}));
    EXPECT_NEAR(falling.transform().position().y, 10 - 9.81f * kDt * kDt * 60 * 61 / 2, 1e-3f);
}

TEST_F(PhysicsTest, DynamicBodyIsStoppedByAWallAndNeverPushesAKinematicBody) {
    box("wall", {0, 0, 5}, {10, 10, 1});
    auto& ball = box("ball", {0, 0, 0});
    RigidBody& rb = body(ball.object(), false);
    rb.setVelocity({0, 0, 6});
    auto& gate = box("gate", {3, 0, 5}, {1, 1, 1});
    RigidBody& gateBody = body(gate.object(), true);
    auto& rammer = box("rammer", {3, 0, 0});
    body(rammer.object(), false).setVelocity({0, 0, 6});
    world.step(120);
    EXPECT_LT(ball.transform().position().z, 4.5f + 0.05f);  // against the wall, not through
    EXPECT_LT(rb.velocity().z, 1.0f);
    EXPECT_EQ(gate.transform().position(), (Vec3{3, 0, 5}));  // never pushed
    EXPECT_LT(rammer.transform().position().z, 4.05f);
    EXPECT_TRUE(gateBody.isKinematic);
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(PhysicsTest, KinematicBodyPushesADynamicOne) {
    auto& pusher = box("pusher", {0, 0, -1.2f});
    body(pusher.object(), true);
    auto& crate = box("crate", {0, 0, 0});
    body(crate.object(), false);
    world.step();
    for (int i = 0; i < 60; ++i) {
        pusher.transform().translate({0, 0, 0.05f});
        world.step();
    }
    EXPECT_NEAR(pusher.transform().position().z, 1.8f, 1e-4f);  // its own path, unhindered
    EXPECT_GT(crate.transform().position().z, 0.5f);
}

// Of many kinematic movers, only the one touching the dynamic body has its velocity worked
// out, in the steps it touches; the push is the same as ever.
TEST_F(PhysicsTest, OnlyAMoverThatPushesHasItsVelocityWorkedOut) {
    std::vector<BoxCollider*> movers;
    for (int i = 0; i < 20; ++i) {
        movers.push_back(&box("far" + std::to_string(i), {10.0f + 2 * i, 0, 0}));
        body(movers.back()->object(), true);
    }
    auto& pusher = box("pusher", {0, 0, -1.2f});
    body(pusher.object(), true);
    auto& crate = box("crate", {0, 0, 0});
    body(crate.object(), false);
    world.step();
    std::size_t most = 0, touching = 0;
    for (int i = 0; i < 30; ++i) {
        for (BoxCollider* m : movers) m->transform().translate({0, 0.01f, 0});
        pusher.transform().translate({0, 0, 0.05f});
        world.step();
        most = std::max(most, physics.stats().velocities);
        if (physics.stats().velocities > 0) ++touching;
    }
    EXPECT_EQ(most, 1u);
    EXPECT_GT(touching, 3u);
    EXPECT_GT(crate.transform().position().z, 0.2f);
}

// What pushes is the move of this step alone, however far the pusher went while there was
// nothing it could push: a crate that comes as the pusher takes a small step, or stands, takes
// no more than the speed of that step.
TEST(PhysicsPushTest, KinematicBodyPushesWithItsLastMoveOnly) {
    for (float lastMove : {0.05f, 0.0f}) {
        SCOPED_TRACE(lastMove);
        test::TestWorld w;
        SceneObject& pusher = w.create("pusher");
        pusher.transform().setPosition({0, 0, -20});
        pusher.addComponent<BoxCollider>();
        pusher.addComponent<RigidBody>().isKinematic = true;
        w.step();
        for (int i = 0; i < 38; ++i) {  // to -1.0, just short of where the crate will be
            pusher.transform().translate({0, 0, 0.5f});
            w.step();
        }
        SceneObject& crate = w.create("crate");
        crate.transform().setPosition({0, 0, -0.01f});  // just within the pusher's reach
        crate.addComponent<BoxCollider>();
        RigidBody& rb = crate.addComponent<RigidBody>();
        if (lastMove > 0) pusher.transform().translate({0, 0, lastMove});
        w.step();
        EXPECT_GE(rb.velocity().z, 0.0f);
        // Twice the pusher's speed at most, and a little for the overlap it starts in.
        EXPECT_LE(rb.velocity().z, 2 * lastMove * 60 + 0.5f);
        if (lastMove > 0) {
            EXPECT_GT(rb.velocity().z, 0.0f);
        }
    }
}

TEST_F(PhysicsTest, SwitchingToKinematicStopsTheBodyFollowingItsVelocity) {
    auto& ship = box("ship", {0, 0, 0});
    RigidBody& rb = body(ship.object(), false);
    rb.setVelocity({0, 0, 6});
    world.step(10);
    float z = ship.transform().position().z;
    EXPECT_GT(z, 0.5f);
    rb.setKinematic(true);
    world.step(10);
    EXPECT_EQ(ship.transform().position().z, z);
    ship.transform().setPosition({0, 0, 0});
    rb.setKinematic(false);
    world.step();
    EXPECT_NEAR(ship.transform().position().z, 0.1f, 1e-4f);  // picks up where the game put it
}

TEST_F(PhysicsTest, BodyRotationIsTheObjectsRotation) {
    auto& ship = box("ship", {0, 0, 0});
    RigidBody& rb = body(ship.object(), false);
    world.step();
    Quat yaw = Quat::fromEuler(0, 90, 0);
    rb.setRotation(yaw);
    EXPECT_LT(angleBetween(rb.rotation(), yaw), 0.01f);
    world.step(3);
    EXPECT_LT(angleBetween(ship.transform().rotation(), yaw), 0.01f);
    rb.moveRotation(Quat::identity());
    world.step();
    EXPECT_LT(angleBetween(ship.transform().rotation(), Quat::identity()), 0.01f);
}

struct RayCase {
    const char* what;
    int mask;
    float maxDistance;
    bool hits;
    float distance;
};

class PhysicsRayTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

// A camera looks back from the origin: a wall 2 units behind on layer 8, a nearer pane of glass
// on layer 9, and a crate further behind on the default layer.
TEST_P(PhysicsRayTest, RespectsMaskAndDistance) {
    const RayCase& c = GetParam();
    auto& wall = box("wall", {0, 0, -2.5f}, {4, 4, 1});
    wall.object().setLayer(8);
    box("glass", {0, 0, -1}, {4, 4, 0.1f}).object().setLayer(9);
    box("crate", {0, 0, -6}, {1, 1, 1});
    world.step();  // the colliders wake and join
    RaycastHit hit;
    bool got = Physics::raycast({0, 0, 0}, Vec3::back(), c.maxDistance, c.mask, &hit);
    ASSERT_EQ(got, c.hits);
    if (c.hits) {
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rays, PhysicsRayTest,
    ::testing::Values(RayCase{"wall_layer", Layers::mask(8), 10, true, 2},
                      RayCase{"glass_or_wall", Layers::mask(8, 9), 10, true, 0.95f},
                      RayCase{"everything", Layers::All, 10, true, 0.95f},
                      RayCase{"default_only", Layers::mask(Layers::Default), 10, true, 5.5f},
                      RayCase{"wall_out_of_reach", Layers::mask(8), 1.9f, false, 0},
                      RayCase{"empty_mask", Layers::None, 10, false, 0},
                      RayCase{"unused_layer", Layers::mask(20), 10, false, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PhysicsTest, RayReportsColliderPointAndNormal) {
    auto& wall = box("wall", {0, 0, -2.5f}, {4, 4, 1});
    world.step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({1, 0, 0}, {0, 0, -2}, 10, Layers::All, &hit));
    EXPECT_EQ(hit.collider, &wall);
    EXPECT_NEAR(hit.point.z, -2, 1e-3f);
    EXPECT_NEAR(hit.point.x, 1, 1e-3f);
    EXPECT_NEAR(hit.normal.z, 1, 1e-3f);
    // Transforms are the truth for rays as well: a moved wall is found where it now is.
    wall.transform().setPosition({0, 0, -4.5f});
    ASSERT_TRUE(Physics::raycast({1, 0, 0}, Vec3::back(), 10, Layers::All, &hit));
    EXPECT_NEAR(hit.distance, 4, 1e-3f);
    physics.raysHitTriggers = false;
    wall.isTrigger = true;
    wall.refresh();
    EXPECT_FALSE(Physics::raycast({1, 0, 0}, Vec3::back(), 10, Layers::All, &hit));
    EXPECT_FALSE(Physics::raycast({1, 0, 0}, Vec3::zero(), 10, Layers::All, &hit));
}

// Bodies move every step: rays find them where they are now, in front of what lies behind.
TEST_F(PhysicsTest, RaysFindMovingBodiesWhereTheyAreNow) {
    box("wall", {0, 0, -6}, {4, 4, 1});
    auto& crate = box("crate", {0, 0, -3});
    body(crate.object(), true);
    auto& sensor = box("sensor", {0, 0, -1}, {1, 1, 0.2f}, true);
    body(sensor.object(), true);
    world.step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, Vec3::back(), 10, Layers::All, &hit));
    EXPECT_EQ(hit.collider, &sensor);
    EXPECT_NEAR(hit.distance, 0.9f, 1e-3f);
    physics.raysHitTriggers = false;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, Vec3::back(), 10, Layers::All, &hit));
    EXPECT_EQ(hit.collider, &crate);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    crate.transform().setPosition({0, 0, -2});  // no step between: the cast sees the move
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, Vec3::back(), 10, Layers::All, &hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    crate.object().setLayer(5);
    EXPECT_NEAR(
        Physics::raycast({0, 0, 0}, Vec3::back(), 10, Layers::mask(0), &hit) ? hit.distance : -1,
        5.5f, 1e-3f);
    crate.setEnabled(false);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, Vec3::back(), 10, Layers::All, &hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
}

}  // namespace
}  // namespace contrail::test
