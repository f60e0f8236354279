// The plane rig, as content. Child order matters: the game manager and the plane's detection
// reach the body and the wreck as children 0 and 1.
#include "content/plane_rig.h"

#include "contact/detect_enemies.h"
#include "contact/detect_moving_enemies.h"
#include "contact/plane_detection.h"
#include "content/models.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/shadow.h"
#include "platform/services/trail.h"
#include "run/plane_controller.h"
#include "run/wing_trails.h"
#include "weapons/bullet_pooling.h"
#include "weapons/muzzle_flash.h"

namespace contrail {

namespace {

using namespace kit;

// Runs before the other builders: it sets rig.controller and rig.detection, which they write
// through without a null check. The root gets the plane's own collider and a kinematic body, so
// code moves the plane and forces do not.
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

// Must run after the flight controls, since it hands the body to rig.controller, and before any
// other child is added to the root, or the body would lose index 0.
void buildModel(Scene& s, PlaneRig& rig, const PlanePaint& paint) {
    SceneObject& body = s.create("Body", rig.root);  // child 0
    models::plane(body, paint);
    // Looked up only after models::plane has added its renderers. The first one found is the
    // fuselage, so that is the renderer rig.look points to, not the wings or tail.
    rig.look = body.getComponent<MeshRenderer>().get();
    rig.body = &body;
    rig.controller->planeBody = body;
    models::canopy(s.create("Canopy", &body), paint);  // the body's child 0
    // The body's child 1: what a plane shot to pieces leaves (the body itself is hidden then).
    s.create("ShotDown", &body).setActive(false);
    // Hidden with the body: its shadow, and a contrail from each wingtip.
    auto& shadow = body.addComponent<Shadow>();
    shadow.width = 5.6f;
    shadow.length = 4.2f;
    // The trails start where each shape's wings end: a jet's swept tips lie 1.4 behind the body's
    // centre, a prop's straight ones level with it. For a jet the loop below places them at x =
    // -2.8 and 2.8.
    float tip = paint.shape == PlaneShape::Jet ? 2.8f : 2.9f;
    float back = paint.shape == PlaneShape::Jet ? -1.4f : 0.0f;
    auto& glow = body.addComponent<WingTrails>();
    for (float x : {-tip, tip}) {
        // Made after Canopy and ShotDown, so that those two keep indices 0 and 1 under the body.
        SceneObject& wingtip = s.create("Wingtip", &body);
        wingtip.transform().setLocalPosition({x, -0.1f, back});
        auto& trail = wingtip.addComponent<Trail>();
        glow.trails.push_back(trail);
    }
}

// Called straight after buildModel so that the wreck becomes the root's second child; a child
// created between the two would shift it.
void buildWreck(Scene& s, PlaneRig& rig) {
    SceneObject& wreck = s.create("Wreck", rig.root);  // child 1
    box(wreck, {2.5f, 0.6f, 3.0f}, Color{0.15f, 0.13f, 0.12f});
    wreck.setActive(false);
    rig.wreck = &wreck;
}

// The flash is a renderer on the gun object itself, and MuzzleFlash is given that one renderer to
// work on. The guns and the booster guns both use this.
void addMuzzleFlash(SceneObject& gun) {
    auto& look = box(gun, {0.7f, 0.7f, 1.1f}, Color{1.0f, 0.9f, 0.5f}, {0, 0, 0.5f});
    look.shape = MeshRenderer::Shape::Diamond;
    look.glows = true;
    gun.addComponent<MuzzleFlash>().flash = look;
}

// Two guns that always fire and two more the booster shows.
void buildGuns(Scene& s, PlaneRig& rig, SceneObject& shot) {
    for (float x : {-1.8f, 1.8f}) {
        SceneObject& gun = s.create("GunPoint", rig.root);
        gun.transform().setLocalPosition({x, 0, 1.2f});
        auto& pool = gun.addComponent<BulletPooling>();
        pool.pooledObject = shot;
        addMuzzleFlash(gun);
        rig.guns.push_back(&pool);
        // Detection gets the gun object while rig.guns gets its pool. Only these two guns go into
        // this list; the booster pair reaches detection as one group.
        rig.detection->bulletPoolingObjects.push_back(gun);
    }
    // Both booster guns hang under one parent, so a single setActive on it shows or hides the
    // pair. All four pools share the same shot object.
    SceneObject& boosterGuns = s.create("BoosterGuns", rig.root);
    for (float x : {-0.6f, 0.6f}) {
        SceneObject& gun = s.create("BoosterGunPoint", &boosterGuns);
        gun.transform().setLocalPosition({x, 0.3f, 2.0f});
        auto& pool = gun.addComponent<BulletPooling>();
        pool.pooledObject = shot;
        addMuzzleFlash(gun);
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
    // A cone of flame from the tail, white-hot inside.
    const Quat backwards = Quat::fromEuler(-90, 0, 0);
    // The size is given before the turn: the -90 degrees about x lay the pyramid's height (y)
    // along -z, so 3.2 becomes the flame's length behind the tail. The alpha of 0.75 lets the
    // smaller inner cone show through.
    auto& outer = box(flame, {1.0f, 3.2f, 0.9f}, Color{1.0f, 0.5f, 0.1f, 0.75f}, {0, 0, -1.3f});
    outer.shape = MeshRenderer::Shape::Pyramid;
    outer.turn = backwards;
    outer.glows = true;
    auto& inner = box(flame, {0.5f, 1.8f, 0.45f}, Color{1.0f, 0.95f, 0.7f}, {0, 0, -0.7f});
    inner.shape = MeshRenderer::Shape::Pyramid;
    inner.turn = backwards;
    inner.glows = true;
    // This trigger has no RigidBody of its own, unlike the sensors further down, so its contacts
    // go with the plane's body on the root.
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
    // A copy of the shield colour, so that only the bubble is made faint and the particles keep
    // the palette's alpha.
    Color glass = palette::shield;
    glass.a = 0.22f;
    box(bubble, {6.4f, 3.4f, 6.4f}, glass).shape = MeshRenderer::Shape::Diamond;
    auto& reach = bubble.addComponent<BoxCollider>();
    reach.isTrigger = true;
    reach.size = {6, 3, 6};
    bubble.setActive(false);
    rig.detection->ShieldParticle = bubble;
    rig.shieldBubble = &bubble;
}

// One parent holds four effects, so activating it sets off the whole crash. Only the flames loop;
// the flash, sparks and debris are single bursts lasting 0.16, 0.6 and 1.2.
void buildCrashFire(Scene& s, PlaneRig& rig) {
    SceneObject& fire = s.create("CrashFire", rig.root);
    // Flames that keep licking up from the wreck, orange to a smoky red.
    auto& flames = particles(
        fire, Color{1.0f, 0.6f, 0.15f},
        {.duration = 0.6f, .burstCount = 16, .speed = 2.5f, .loop = true, .playOnWake = true});
    flames.size = 0.9f;
    flames.growth = 0.8f;
    flames.soft = true;
    flames.shifts = true;
    flames.endColor = Color{0.45f, 0.1f, 0.05f};
    flames.gravity = -6;  // fire rises
    // The crash itself: a short flash, sparks and pieces that fall away.
    auto& flash = particles(s.create("Flash", &fire), Color{1.0f, 1.0f, 0.9f, 0.75f},
                            {.duration = 0.16f, .burstCount = 3, .speed = 1, .playOnWake = true});
    flash.size = 3.4f;
    flash.growth = 0.6f;
    flash.soft = true;
    auto& sparks = particles(s.create("Sparks", &fire), Color{1.0f, 0.85f, 0.4f},
                             {.duration = 0.6f, .burstCount = 24, .speed = 14, .playOnWake = true});
    sparks.size = 0.16f;
    // Positive gravity pulls down, the opposite of the flames' -6.
    sparks.gravity = 12;
    auto& debris = particles(s.create("Debris", &fire), Color{0.2f, 0.18f, 0.16f},
                             {.duration = 1.2f, .burstCount = 24, .speed = 9, .playOnWake = true});
    debris.size = 0.45f;
    debris.gravity = 14;
    fire.setActive(false);
    rig.detection->fire = fire;
    rig.fire = &fire;
}

void buildHitSparks(Scene& s, PlaneRig& rig) {
    SceneObject& sparks = s.create("HitSparks", rig.root);
    sparks.transform().setLocalPosition({0, 0, 1.5f});
    particles(sparks, Color{1.0f, 0.9f, 0.4f}, {.duration = 0.25f, .burstCount = 14, .speed = 9})
        .size = 0.22f;
    sparks.setActive(false);
    rig.detection->hitParticle = sparks;
    rig.sparks = &sparks;
}

// Sensors ahead of the plane, each with a body of its own so that what they touch is theirs
// alone: enemies wake and fire as they come near; the booster sweeps enemies away.
void buildSensors(Scene& s, PlaneRig& rig) {
    SceneObject& sensor = s.create("EnemySensor", rig.root);
    sensor.setTag("EnemyDetect");
    // With a depth of 150 centred at 85, the box runs from 10 to 160 ahead of the plane and 45 to
    // either side. Changing the depth alone also moves the near edge.
    sensor.transform().setLocalPosition({0, 0, 85});
    auto& range = sensor.addComponent<BoxCollider>();
    range.isTrigger = true;
    range.size = {90, 30, 150};
    sensor.addComponent<RigidBody>().isKinematic = true;
    sensor.addComponent<DetectMovingEnemies>();

    SceneObject& sweep = s.create("BoosterSweep", rig.root);
    // Centred at 4 with a depth of 14, this box reaches from 3 behind the plane's centre to 11
    // ahead, and 6 to either side, so it surrounds the plane, where the enemy sensor starts beyond
    // it.
    sweep.transform().setLocalPosition({0, 0, 4});
    auto& sweepBox = sweep.addComponent<BoxCollider>();
    sweepBox.isTrigger = true;
    sweepBox.size = {12, 6, 14};
    sweep.addComponent<RigidBody>().isKinematic = true;
    sweep.addComponent<DetectEnemies>();
}

}  // namespace

// Controls come first because later steps use their pointers, then model and wreck to fix the
// root's children 0 and 1; what follows them only has to come later. The returned rig merely
// points at objects created in the scene, so it must not be used after they are gone.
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
