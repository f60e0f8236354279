// What the plane's contacts do: pickups, zones, crashes, lives, respawn and the buzzer.
#include "contact/plane_detection.h"

#include "contact/gaint_ship_controller.h"
#include "contact/plane_limits.h"
#include "platform/engine/random.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/audio_source.h"
#include "platform/services/device.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "platform/services/tween_animation.h"
#include "progress/goals.h"
#include "progress/sounds_setting.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/move_towards_player.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"
#include "weapons/bullet_pooling.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

namespace {

constexpr const char* kBlinkFuel = "BlinkFuelBar";
constexpr const char* kResetPlayer = "ResetPlayer";
constexpr const char* kBuzzerBlink = "BuzzerBlink";

void playIfSoundOn(Ref<AudioSource>& source) {
    if (SoundsSetting::soundOff) source->play();
}

void vibrateIfOn() {
    if (SoundsSetting::vibrationOff) Device::vibrate();
}

// The fuel bar back at rest: grey and no longer blinking.
void settleFuelBar() {
    GameLogic& logic = *GameLogic::Instance;
    logic.fuelFill->color = Color::grey();
    logic.Stop(kBlinkFuel);
}

void playKillEffectAt(const SceneObject& target) {
    ParticleEffect& effect = *GameManager::Instance->enemyDestroy;
    effect.transform().setPosition(target.transform().position());
    effect.play();
}

}  // namespace

// --- Pickups and zones -----------------------------------------------------------------------

void PlaneDetection::onOverlapBegin(Collider& other) {
    SceneObject& o = other.object();
    if (o.hasTag("Shield")) {
        if (!GameLogic::booster && !shield) shieldPickup(o);
    } else if (o.hasTag("GaintShipArea")) {
        enterShipZone(o);
    } else if (o.hasTag("EnableControls")) {
        endOfTakeOff();
    }
}

void PlaneDetection::onOverlap(Collider& other) {
    SceneObject& o = other.object();
    PlaneController& pc = *getComponent<PlaneController>();
    if (o.hasTag("ExtendBoundary")) {
        if (hasTag("Player")) limits::apply(pc, limits::widened);
    } else if (o.hasTag("Runway")) {
        limits::apply(pc, limits::runway);
    } else if (o.hasTag("Fuel")) {
        if (hasTag("Player")) refuel(o);
    }
}

void PlaneDetection::onOverlapEnd(Collider& other) {
    SceneObject& o = other.object();
    if (o.hasTag("ExtendBoundary")) {
        if (hasTag("Player")) limits::apply(*getComponent<PlaneController>(), limits::normal);
    } else if (o.hasTag("Runway")) {
        limits::apply(*getComponent<PlaneController>(), limits::normal);
    } else if (o.hasTag("GaintShipArea")) {
        if (gaintShip)
            leaveShipZone(o);
        else
            // Sunk in the meantime, and the run is back to normal; but the ship and its escorts
            // stop too, or the group, recycled ahead, would move on its own and end a later run.
            switchOffShipGroup(*o.parent());
    }
}

void PlaneDetection::shieldPickup(SceneObject& pickup) {
    GameManager& gm = *GameManager::Instance;
    playIfSoundOn(gm.shieldSound);
    SceneObject& burst = pickup.child(0);
    burst.setActive(true);
    burst.getComponent<ParticleEffect>()->play();
    startSequence("ShieldObjectFalse", ShieldObjectFalse(pickup));
    shield = true;
    ShieldParticle->setActive(true);
    gm.PayCoins(5, GameManager::CoinsFor::Pickups);
    ++RunGoals::tally.shieldsPicked;
    callLater("ShieldFalse", shieldTime, [this] { ShieldFalse(); });
}

Sequence PlaneDetection::ShieldObjectFalse(Ref<SceneObject> other) {
    co_await wait(0.1f);
    // The pickup may have gone with its stretch of track in the meantime.
    if (other) other->setActive(false);
}

void PlaneDetection::ShieldFalse() {
    shield = false;
    ShieldParticle->setActive(false);
    getComponent<BoxCollider>()->setEnabled(true);
}

void PlaneDetection::refuel(SceneObject& pickup) {
    Slider& tank = *GameLogic::Instance->fuelSider;
    // A full tank leaves the pickup where it is; it is tried again at the next step.
    if (tank.value() == tank.maxValue()) return;
    pickup.setActive(false);
    tank.setValue(tank.value() + tank.maxValue() / 2);
    ++RunGoals::tally.fuelPicked;
    settleFuelBar();
    playIfSoundOn(GameManager::Instance->fuelPickSound);
}

void PlaneDetection::endOfTakeOff() {
    PlaneController::Instance->runwayCollider = true;
    GameManager::Instance->touchPad->setActive(true);
    PlaneController::Instance->touchControl = true;
}

void PlaneDetection::enterShipZone(SceneObject& zone) {
    SceneObject& group = *zone.parent();
    // The ship of this zone is sunk (a stand-in switched on inside the zone enters it again):
    // there is nothing to slow down for, to warn of or to fire from.
    if (group.childCount() == 0 || !group.child(0).activeInHierarchy()) return;
    GameManager& gm = *GameManager::Instance;
    gm.shipSound->play();  // not subject to the sound switch
    // Already inside (the shield bubble or booster effect entering after the plane): the speed
    // now is the zone's, so the speed recorded at the first entry is the one to come back to.
    const bool inside = gaintShip;
    gaintShip = true;
    GameLogic::slowKilometer = true;
    SceneObject& ship = group.child(0);
    ship.getComponent<GaintShipController>()->setEnabled(true);
    // A child of the gun holder without a pool (a barrel, a light) is no gun.
    for (SceneObject* gun : ship.child(0).children())
        if (auto pool = gun->getComponent<EnemyBulletPooling>()) pool->Fire();
    PlaneController& plane = *getComponent<PlaneController>();
    // The booster doubles the speed; the speed to come back to is the one without it. A plane
    // that is down (a hurdle crash stops it dead) comes back at its flying speed, as a respawn
    // does.
    if (!inside)
        PlaneController::Instance->beforeGaintShip = GameManager::isDied  ? plane.storeSpeed
                                                     : GameLogic::booster ? plane.movingSpeed / 2
                                                                          : plane.movingSpeed;
    plane.movingSpeed = kShipZoneSpeed;
    for (SceneObject* child : group.children())
        if (auto homing = child->getComponent<MoveTowardsPlayer>()) homing->setEnabled(true);
    // One warning per ship: a second one would blink alongside the first, and could come up
    // after the ship is sunk, with nothing left to hide it.
    if (!inside) startSequence("BuzzerTrue", BuzzerTrue());
}

void PlaneDetection::leaveShipZone(SceneObject& zone) {
    gaintShip = false;
    GameLogic::Instance->PlayerReset();
    switchOffShipGroup(*zone.parent());
    getComponent<PlaneController>()->movingSpeed = GameLogic::Instance->speedLeavingShipZone();
    PlaneController::Instance->stop = false;
    hideBuzzer();
}

void PlaneDetection::switchOffShipGroup(SceneObject& group) {
    if (group.childCount() > 0)
        if (auto ship = group.child(0).getComponent<GaintShipController>()) ship->setEnabled(false);
    for (SceneObject* child : group.children())
        if (auto homing = child->getComponent<MoveTowardsPlayer>()) homing->setEnabled(false);
}

// --- Crashes ---------------------------------------------------------------------------------

bool PlaneDetection::protectedNow() const {
    return shield || GameLogic::booster;
}

void PlaneDetection::setKinematic(bool on) {
    getComponent<RigidBody>()->setKinematic(on);
}

void PlaneDetection::onHit(const Collision& collision) {
    Collider& hitCollider = *collision.collider;
    SceneObject& hit = collision.body ? collision.body->object() : *collision.object;
    const bool isPlayer = hasTag("Player");

    bool hurdle = (hitCollider.hasTag("Hurdle") && isPlayer) || hitCollider.hasTag("BushHurdle");
    if (hurdle && !hurdleCollider) {
        if (protectedNow())
            hurdlePass(hitCollider);
        else
            hurdleCrash(hitCollider);
    }
    if ((hit.hasTag("Enemy") || hit.hasTag("Astroid")) && isPlayer && !enemyCollider) {
        if (protectedNow())
            enemyPass(hit);
        else
            enemyCrash(hit);
    }
}

void PlaneDetection::hurdlePass(Collider& hurdle) {
    setKinematic(true);
    hurdle.setEnabled(false);
    setKinematic(false);
    if (x.empty()) return;  // nowhere to go: the plane passes where it is
    int side = x[static_cast<std::size_t>(Random::between(0, static_cast<int>(x.size())))];
    Vec3 p = transform().position();
    transform().setPosition({static_cast<float>(side), p.y, p.z});
}

void PlaneDetection::hurdleCrash(Collider& hurdle) {
    vibrateIfOn();
    setKinematic(true);
    hurdle.setEnabled(false);
    startSequence("EnableCollider", EnableCollider(hurdle));
    collidedObj = hurdle.object();
    object().child(0).setActive(false);
    fire->setActive(true);
    startSequence("False", False(fire));
    PlaneController& plane = *getComponent<PlaneController>();
    plane.movingSpeed = 0;
    plane.startMoving = false;
    hurdleCollider = true;
    RemainingLifes();
}

void PlaneDetection::enemyPass(SceneObject& hit) {
    playKillEffectAt(hit);
    setKinematic(true);
    hit.setActive(false);
    if (auto box = hit.getComponent<BoxCollider>()) box->setEnabled(false);
    setKinematic(false);
}

void PlaneDetection::enemyCrash(SceneObject& hit) {
    vibrateIfOn();
    setKinematic(true);
    object().child(0).setActive(false);
    hit.setActive(false);
    playKillEffectAt(hit);
    // A moving enemy flies on a rig of its own: that goes too.
    if (hit.getComponent<TweenAnimation>() && hit.parent()) hit.parent()->setActive(false);
    fire->setActive(true);
    startSequence("False", False(fire));
    getComponent<PlaneController>()->startMoving = false;
    RemainingLifes();
    enemyCollider = true;
}

Sequence PlaneDetection::False(Ref<SceneObject> obj) {
    co_await wait(2.0f);
    if (obj) obj->setActive(false);
}

Sequence PlaneDetection::EnableCollider(Ref<Collider> col) {
    co_await wait(10.0f);
    if (col) col->setEnabled(true);
}

// --- Lives and respawn -----------------------------------------------------------------------

void PlaneDetection::RemainingLifes() {
    GameManager& gm = *GameManager::Instance;
    if (lifes > 0 || GameManager::isDied) {
        --lifes;
        GameManager::isDied = true;
        playIfSoundOn(gm.playerDestroySound);
        // Once the run is over the plane stays down until a revive: a respawn beneath the
        // run-over panel would fly on, score, pay and end the run again.
        if (!gm.isRunOver()) startSequence(kResetPlayer, ResetPlayer());
        return;
    }
    gm.RevivePanel(1.0f);
    PlaneController::Instance->isRotate = false;
    GameManager::isDied = true;
    playIfSoundOn(gm.playerDestroySound);
    settleFuelBar();
    hideBuzzer();
}

Sequence PlaneDetection::ResetPlayer() {
    SceneObject& model = object().child(0);
    co_await wait(1.0f);
    reappear();
    // The model blinks black and white for half a second, every part of it.
    Ref<SceneObject> look = model;
    for (int i = 0; i < 6; ++i) {
        if (look) MeshRenderer::tintAll(*look, i % 2 ? Color::white() : Color::black());
        co_await wait(i < 5 ? 0.1f : 1.0f);
    }
    resumeFlight();
    Slider& tank = *GameLogic::Instance->fuelSider;
    tank.setValue(tank.maxValue());
    co_await wait(1.0f);

    // A crash of the other kind since 2.5 s has undone the above, and its own respawn is
    // stopped below before it could bring the plane back: this one does, whatever came since.
    reappear();
    // A second respawn may be blinking: stopped below, it would leave the model black.
    if (look) MeshRenderer::tintAll(*look, Color::white());
    if (!getComponent<PlaneController>()->startMoving) resumeFlight();
    getComponent<BoxCollider>()->setEnabled(true);
    PlaneController::Instance->isRotate = false;
    GameManager::isDied = false;
    GameManager::Instance->hits = 0;
    hurdleCollider = false;
    enemyCollider = false;
    for (auto& gun : bulletPoolingObjects) gun->getComponent<BulletPooling>()->Fire();
    settleFuelBar();
    // Ends this respawn and any other one started while it ran.
    stopSequence(kResetPlayer);
}

void PlaneDetection::reappear() {
    object().child(0).setActive(true);
    for (SceneObject* o = &object(); o; o = o->parent()) {
        if (auto body = o->getComponent<RigidBody>()) {
            body->setKinematic(false);
            break;
        }
    }
    // Whatever the crash, or something running into the plane since, pushed or turned.
    getComponent<PlaneController>()->levelOut();
}

void PlaneDetection::resumeFlight() {
    PlaneController& plane = *getComponent<PlaneController>();
    plane.movingSpeed = gaintShip ? kShipZoneSpeed : plane.storeSpeed;
    plane.startMoving = true;
    fire->setActive(false);
}

// --- The buzzer warning ----------------------------------------------------------------------

Sequence PlaneDetection::BuzzerTrue() {
    co_await wait(3.0f);
    GameManager& gm = *GameManager::Instance;
    gm.buzzerImage->object().setActive(true);
    playIfSoundOn(gm.buzzerSound);
    startSequence(kBuzzerBlink, BuzzerBlink());
}

Sequence PlaneDetection::BuzzerBlink() {
    SceneObject& lights = GameManager::Instance->buzzerLightImages->object();
    for (;;) {
        co_await wait(0.25f);
        lights.setActive(true);
        co_await wait(0.25f);
        lights.setActive(false);
    }
}

void PlaneDetection::hideBuzzer() {
    GameManager& gm = *GameManager::Instance;
    gm.buzzerImage->object().setActive(false);
    gm.buzzerSound->stop();
    StopBuzzerBlink();
    // A warning still pending would come up after what it warns of is gone.
    StopRoutine("BuzzerTrue");
}

}  // namespace contrail
