// The plane rig, as content. Child order matters: the game manager and the plane's detection
// reach the body and the wreck as children 0 and 1.
#include "content/plane_rig.h"

#include "contact/detect_enemies.h"
#include "contact/detect_moving_enemies.h"
#include "contact/plane_detection.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/mesh_renderer.h"
#include "run/plane_controller.h"
#include "weapons/bullet_pooling.h"

namespace contrail {

namespace {

using namespace kit;

void buildFlightControls(PlaneRig& rig) {
    auto& pc = rig.root->addComponent<PlaneController>();
    pc.rotationSpeed = 3;
    pc.minRotation = -35;
    pc.maxRotation = 35;
    pc.minPositionLimit = -7;
    pc.maxpositionLimit = 7;
    rig.controller = &pc;
    rig.detection = &rig.root->addComponent<PlaneDetection>();
    rig.root->addComponent<BoxCollider>().size = {4, 1.2f, 3.5f};
    rig.root->addComponent<RigidBody>().isKinematic = true;
}

void buildModel(Scene& s, PlaneRig& rig, const PlanePaint& paint) {
    SceneObject& body = s.create("Body", rig.root);  // child 0
    rig.look = &box(body, {0.9f, 0.8f, 3.6f}, paint.body);
    box(body, {5.2f, 0.15f, 1.2f}, paint.wings, {0, 0, 0.2f});
    box(body, {1.8f, 0.12f, 0.6f}, paint.wings, {0, 0.1f, -1.5f});
    box(body, {0.12f, 0.9f, 0.7f}, paint.tail, {0, 0.55f, -1.5f});
    rig.body = &body;
    rig.controller->planeBody = body;
    SceneObject& canopy = s.create("Canopy", &body);  // the body's child 0
    box(canopy, {0.5f, 0.35f, 0.7f}, kCanopyGlass, {0, 0.5f, 0.6f});
    // The body's child 1: what a plane shot to pieces leaves (the body itself is hidden then).
    s.create("ShotDown", &body).setActive(false);
}

void buildWreck(Scene& s, PlaneRig& rig) {
    SceneObject& wreck = s.create("Wreck", rig.root);  // child 1
    box(wreck, {2.5f, 0.6f, 3.0f}, Color{0.15f, 0.13f, 0.12f});
    wreck.setActive(false);
    rig.wreck = &wreck;
}

// Two guns that always fire and two more the booster shows.
void buildGuns(Scene& s, PlaneRig& rig, SceneObject& shot) {
    for (float x : {-1.8f, 1.8f}) {
        SceneObject& gun = s.create("GunPoint", rig.root);
        gun.transform().setLocalPosition({x, 0, 1.2f});
        auto& pool = gun.addComponent<BulletPooling>();
        pool.pooledObject = shot;
        rig.guns.push_back(&pool);
        rig.detection->bulletPoolingObjects.push_back(gun);
    }
    SceneObject& boosterGuns = s.create("BoosterGuns", rig.root);
    for (float x : {-0.6f, 0.6f}) {
        SceneObject& gun = s.create("BoosterGunPoint", &boosterGuns);
        gun.transform().setLocalPosition({x, 0.3f, 2.0f});
        auto& pool = gun.addComponent<BulletPooling>();
        pool.pooledObject = shot;
        rig.boosterGuns.push_back(&pool);
    }
    boosterGuns.setActive(false);
    rig.detection->boosterBullet = boosterGuns;
}

void buildBoosterFlame(Scene& s, PlaneRig& rig) {
    SceneObject& flame = s.create("BoosterFlame", rig.root);
    flame.setTag("booster");
    flame.transform().setLocalPosition({0, 0, -2.2f});
    particles(flame, Color{1.0f, 0.55f, 0.1f}, {.duration = 0.3f, .speed = 4, .loop = true});
    auto& reach = flame.addComponent<BoxCollider>();
    reach.isTrigger = true;
    reach.size = {6, 3, 8};
    flame.setActive(false);
    rig.detection->boosterParticle = flame;
    rig.flame = &flame;
}

void buildShieldBubble(Scene& s, PlaneRig& rig) {
    SceneObject& bubble = s.create("ShieldBubble", rig.root);
    bubble.setTag("ShieldParticle");
    particles(bubble, palette::shield, {.speed = 2.5f, .loop = true});
    auto& reach = bubble.addComponent<BoxCollider>();
    reach.isTrigger = true;
    reach.size = {6, 3, 6};
    bubble.setActive(false);
    rig.detection->ShieldParticle = bubble;
    rig.shieldBubble = &bubble;
}

void buildCrashFire(Scene& s, PlaneRig& rig) {
    SceneObject& fire = s.create("CrashFire", rig.root);
    particles(fire, Color{1.0f, 0.35f, 0.05f},
              {.duration = 0.5f, .burstCount = 30, .speed = 3, .loop = true, .playOnWake = true});
    fire.setActive(false);
    rig.detection->fire = fire;
    rig.fire = &fire;
}

void buildHitSparks(Scene& s, PlaneRig& rig) {
    SceneObject& sparks = s.create("HitSparks", rig.root);
    sparks.transform().setLocalPosition({0, 0, 1.5f});
    particles(sparks, Color{1.0f, 0.9f, 0.4f}, {.duration = 0.2f, .burstCount = 8, .speed = 6});
    sparks.setActive(false);
    rig.detection->hitParticle = sparks;
    rig.sparks = &sparks;
}

// Sensors ahead of the plane, each with a body of its own so that what they touch is theirs
// alone: enemies wake and fire as they come near; the booster sweeps enemies away.
void buildSensors(Scene& s, PlaneRig& rig) {
    SceneObject& sensor = s.create("EnemySensor", rig.root);
    sensor.setTag("EnemyDetect");
    sensor.transform().setLocalPosition({0, 0, 85});
    auto& range = sensor.addComponent<BoxCollider>();
    range.isTrigger = true;
    range.size = {90, 30, 150};
    sensor.addComponent<RigidBody>().isKinematic = true;
    sensor.addComponent<DetectMovingEnemies>();

    SceneObject& sweep = s.create("BoosterSweep", rig.root);
    sweep.transform().setLocalPosition({0, 0, 4});
    auto& sweepBox = sweep.addComponent<BoxCollider>();
    sweepBox.isTrigger = true;
    sweepBox.size = {12, 6, 14};
    sweep.addComponent<RigidBody>().isKinematic = true;
    sweep.addComponent<DetectEnemies>();
}

}  // namespace

PlaneRig buildPlaneRig(Scene& s, const std::string& name, const PlanePaint& paint,
                       SceneObject& shot) {
    PlaneRig rig;
    rig.root = &s.create(name);
    rig.root->setTag("Player");
    rig.root->transform().setPosition({0, 3, 0});
    buildFlightControls(rig);
    buildModel(s, rig, paint);
    buildWreck(s, rig);
    buildGuns(s, rig, shot);
    buildBoosterFlame(s, rig);
    buildShieldBubble(s, rig);
    buildCrashFire(s, rig);
    buildHitSparks(s, rig);
    buildSensors(s, rig);
    rig.root->setActive(false);  // the game manager shows the stored plane
    return rig;
}

}  // namespace contrail
