// The chase and follow cameras and the follow behaviours.
#include <gtest/gtest.h>

#include "contact/plane_detection.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/preferences.h"
#include "run/move_towards_player.h"
#include "run/rotation_script.h"
#include "run/vehicle_camera.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// Shared set-up for the chase camera tests. The world is declared first because the car and the
// camera are created in it, and members are initialised in declaration order. SetUp gives the car
// its body and the camera its target before the first frame runs, so each test starts one frame
// in.
struct ChaseCamera : ::testing::Test {
    TestWorld world;
    SceneObject& car = world.create("car");
    VehicleCamera& cam = world.add<VehicleCamera>("camera");
    void SetUp() override {
        car.addComponent<RigidBody>();
        cam.target = car.transform();
        world.step();
    }
    // A whole key press takes two frames, one with the key down and one after its release. Two
    // calls in a row therefore count as two separate presses, and tests that measure time have to
    // add those frames.
    void press(KeyCode k) {
        world.input().press(k);
        world.step();
        world.input().release(k);
        world.step();
    }
};

TEST_F(ChaseCamera, KeyCCyclesTheViewpointsThenChase) {
    press(KeyCode::C);
    EXPECT_EQ(cam.Switch, 0) << "no viewpoints: stays in chase";
    for (int i = 0; i < 2; ++i) {
        auto& v = world.create("view");
        v.transform().setPosition({float(i) * 10, 3, 0});
        cam.cameraSwitchView.push_back(v.transform());
    }
    std::vector<int> seen;
    // Switch counts from 1 for the viewpoints and keeps 0 for the chase, so with two viewpoints
    // three presses give 1, 2 and 0. The fourth press below is at 1 again, which is index 0 in
    // cameraSwitchView.
    for (int i = 0; i < 3; ++i) {
        press(KeyCode::C);
        seen.push_back(cam.Switch);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    press(KeyCode::C);
    EXPECT_EQ(cam.transform().position(), (Vec3{0, 3, 0})) << "placed at viewpoint 0";
}

TEST_F(ChaseCamera, AMaskedWallPullsTheCameraIn) {
    // The car faces +z; the camera sits behind it, so a wall 2 units behind the look point.
    auto& wall = world.create("wall");
    // The wall is 1 thick, so its near face lies at -2.5 + 0.5 = -2. That is the 2.0 expected
    // below when the mask includes layer 8.
    wall.transform().setPosition({0, 1, -2.5f});
    wall.addComponent<BoxCollider>().size = {20, 20, 1};
    wall.setLayer(8);
    // Level with the car, the camera's distance to the look point runs straight along z and can be
    // compared with the wall's face.
    cam.Angle = 0;
    struct Case {
        int mask;
        float expected;
    };
    // Both cases use the same camera. With mask 0 the wall is ignored, so the second case also
    // shows the camera moving back out from 2 to its full distance of 5.
    for (Case c : {Case{Layers::mask(8), 2.0f}, Case{0, 5.0f}}) {
        SCOPED_TRACE(c.mask);
        cam.lineOfSightMask = c.mask;
        world.step(120);
        Vec3 look = car.transform().position() + Vec3{0, cam.height, 0};
        EXPECT_NEAR(distance(cam.transform().position(), look), c.expected, 0.05f);
        EXPECT_TRUE(cam.transform().position().isFinite());
    }
}

TEST_F(ChaseCamera, KeyGTwiceWithinTwoSecondsResetsOnce) {
    auto body = car.getComponent<RigidBody>();
    press(KeyCode::G);
    EXPECT_GT(body->velocity().y, 0) << "pushed up";
    body->setVelocity({});
    press(KeyCode::G);
    EXPECT_EQ(body->velocity().y, 0) << "cooling down";
    // At 60 frames a second, the first push is in frame 1, and the third press comes after 4 + 90
    // frames, about 1.57 s later.
    world.stepSeconds(1.5);
    press(KeyCode::G);
    EXPECT_EQ(body->velocity().y, 0) << "still cooling down 1.5 s on";
    // The fourth press comes 126 frames, or 2.1 s, after the first push but only about half a
    // second after the refused third one. A refused press must therefore not restart the cooldown.
    world.stepSeconds(0.5);
    press(KeyCode::G);
    EXPECT_GT(body->velocity().y, 0);
}

// The reset stands the car upright, facing where the camera looks.
TEST_F(ChaseCamera, TheResetStandsTheCarUprightAlongTheCamerasHeading) {
    car.getComponent<RigidBody>()->isKinematic = true;  // it stays as it is put
    car.transform().setEulerAngles({0, 40, 0});
    world.step(240);  // the camera settles behind it
    // Read before the car is tipped. No frame runs between here and RestCar, so the camera still
    // has this heading when the reset uses it.
    const float yaw = cam.transform().eulerAngles().y;
    car.transform().setEulerAngles({30, 40, 20});
    cam.RestCar();
    Transform& t = car.transform();
    EXPECT_NEAR(distance(t.up(), Vec3::up()), 0, 1e-4) << "upright";
    EXPECT_NEAR(t.eulerAngles().y, yaw, 0.01f);
}

// The camera looks down on the car by Angle, on top of the car's own pitch.
TEST_F(ChaseCamera, ThePitchIsTheCarsPlusAngle) {
    car.getComponent<RigidBody>()->isKinematic = true;
    cam.Angle = 20;
    // Two pitches separate a sum from a fixed angle: 0 must give 20, and 10 must give 30. Positive
    // pitch is nose down.
    for (float pitch : {0.0f, 10.0f}) {
        SCOPED_TRACE(pitch);
        car.transform().setEulerAngles({pitch, 0, 0});
        world.step(240);
        EXPECT_NEAR(cam.transform().eulerAngles().x, pitch + 20, 0.1f);
        EXPECT_GT(dot(cam.transform().forward(), Vec3::down()), 0) << "looking down";
    }
}

// A viewpoint turns the camera towards its own rotation a part at a time, not at once.
TEST_F(ChaseCamera, AViewpointTurnsTheCameraTowardsItsRotation) {
    auto& v = world.create("view");
    v.transform().setPosition({5, 3, 0});
    v.transform().setEulerAngles({0, 90, 0});
    cam.cameraSwitchView.push_back(v.transform());
    // Starting from yaw 0, the yaw read after one frame is exactly the amount turned.
    cam.transform().setRotation(Quat::identity());
    // Called directly because press would run two frames, and the limits below are for a single
    // one.
    cam.CameraSwitch();
    world.step();
    const float yaw = cam.transform().eulerAngles().y;
    EXPECT_GT(yaw, 2) << "turning";
    EXPECT_LT(yaw, 20) << "a part of the way in one frame";
    world.stepSeconds(3);
    EXPECT_NEAR(cam.transform().eulerAngles().y, 90, 0.5f);
}

// Smoothing over no time must amount to arriving at once. A NaN would carry over from frame to
// frame, so ten frames are run before the result is checked.
TEST_F(ChaseCamera, AZeroSmoothingTimeGivesNoNaN) {
    cam.smooth = 0;
    car.transform().setEulerAngles({0, 170, 0});
    world.step(10);
    EXPECT_TRUE(cam.transform().position().isFinite());
    EXPECT_NEAR(cam.transform().eulerAngles().y, 170, 0.5f);
}

TEST(FollowBehaviours, TheFollowCameraKeepsItsDepthAndFollowsSidewaysAtOnce) {
    TestWorld world;
    RunFixture run(world);
    world.step();
    // Placed before the game starts, 8 up and 12 behind, which is the height and depth the camera
    // must then keep. The plane at height 5 and z 30 must leave it at y 8 and z 18.
    run.camera->transform().setPosition({0, 8, -12});
    run.gm->GameStart();
    world.step();
    Transform& plane = run.plane().root->transform();
    plane.setPosition({5, 5, 30});
    world.step();
    Vec3 c = run.camera->transform().position();
    EXPECT_FLOAT_EQ(c.x, 5);
    EXPECT_FLOAT_EQ(c.y, 8);
    EXPECT_FLOAT_EQ(c.z, 30 - 12);
}

TEST(FollowBehaviours, ACrashShakesTheFollowCameraBrieflyUnlessMotionIsReduced) {
    for (int reduced : {-1, 0, 1}) {  // -1: never stored
        SCOPED_TRACE(reduced);
        TestWorld world;
        // Stored before the fixture is built, so the setting is already there for whatever reads
        // it at the start.
        if (reduced >= 0) Preferences::setInt("ReducedMotion", reduced);
        RunFixture run(world);
        world.step();
        run.camera->transform().setPosition({0, 8, -12});
        run.gm->GameStart();
        world.step();
        Transform& plane = run.plane().root->transform();
        // Distance of the camera from its unshaken place: the plane's x, height 8 and 12 behind.
        // It reads the plane's position on each call, so it holds wherever the plane is.
        auto followed = [&] {
            Vec3 c = run.camera->transform().position(), p = plane.position();
            return (c - Vec3{p.x, 8, p.z - 12}).length();
        };
        world.step(10);
        EXPECT_FLOAT_EQ(followed(), 0);
        PlaneDetection::Instance->fire->setActive(true);  // what every crash lights
        float most = 0;
        // The largest offset over 20 frames is kept, since a shake can pass close to its centre in
        // a single frame.
        for (int i = 0; i < 20; ++i) {
            world.step();
            most = std::max(most, followed());
        }
        // A setting that was never stored counts as motion not reduced, so -1 shakes just as 0
        // does.
        if (reduced == 1)
            EXPECT_FLOAT_EQ(most, 0);
        else
            EXPECT_GT(most, 0.1f);
        // The test leaves the fire lit, so the shake has to end by itself, within 40 frames of the
        // lighting.
        world.step(20);  // the shake is over: back on the plane, at its own height
        EXPECT_NEAR(followed(), 0, 1e-4f);
    }
}

TEST(FollowBehaviours, EnemiesFaceThePlaneOnceSwitchedOn) {
    TestWorld world;
    RunFixture run(world);
    run.enemy->transform().setPosition({0, 5, 50});
    world.step();
    run.gm->GameStart();
    world.step(2);
    Vec3 f = run.enemy->transform().forward();
    EXPECT_NEAR(f.z, -1, 1e-3);
    // The plane at the enemy's own position: the rotation stays, no NaN.
    run.plane().root->transform().setPosition({0, 5, 50});
    // With both at the same point there is no direction to face, and normalising a zero vector
    // could give NaN.
    world.step();
    EXPECT_TRUE(run.enemy->transform().forward().isFinite());
}

TEST(FollowBehaviours, RotationScriptTurnsPerFrameOnlyOnceTheGameHasStarted) {
    TestWorld world;
    RunFixture run(world);
    auto& spinner = world.add<RotationScript>("asteroid");
    spinner.speed = 2;
    spinner.y = 1;
    world.step(5);
    EXPECT_EQ(spinner.transform().rotation(), Quat::identity());
    // Set directly rather than through GameStart, so the turning can be counted from the next
    // frame: 10 frames of speed 2 times y 1 make 20 degrees.
    run.gm->GameStartedBool(true);
    world.step(10);
    EXPECT_NEAR(spinner.transform().eulerAngles().y, 20, 1e-3);
}

TEST(FollowBehaviours, MoveTowardsPlayerReachesThePlaneAndStays) {
    TestWorld world;
    RunFixture run(world);
    world.step();
    auto& ship = world.add<MoveTowardsPlayer>("ship");
    // The distance is covered per frame: from 3 away, five frames of 0.5 leave 0.5, and the sixth
    // arrives.
    ship.distance = 0.5f;
    Vec3 plane = run.plane().root->transform().position();
    ship.transform().setPosition(plane + Vec3{0, 0, 3});
    world.step(5);
    EXPECT_NEAR(distance(ship.transform().position(), plane), 0.5f, 1e-4);
    world.step();
    // Compared exactly, because the last step must land on the plane itself. The three further
    // frames would show any overshoot or swinging back and forth.
    EXPECT_EQ(ship.transform().position(), plane);
    world.step(3);
    EXPECT_EQ(ship.transform().position(), plane);
}

}  // namespace
}  // namespace contrail
