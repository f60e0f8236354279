// Player projectile hits.
#include "weapons/player_bullet_script.h"

#include <string>

#include "contact/gaint_ship_controller.h"
#include "contact/plane_detection.h"
#include "contact/set_enemies_with_kilometers.h"
#include "platform/engine/random.h"
#include "platform/physics/box_collider.h"
#include "platform/services/audio_source.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "progress/goals.h"
#include "progress/sounds_setting.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

namespace {

// Sorts what a projectile overlaps by tag and applies the damage, coins, effects and sounds.
// Enemies and asteroids go through hitTarget, the giant ship through hitShip with its own hit
// count, and both end in kill once the target is beaten. Projectiles are pooled copies, so they
// are switched off rather than destroyed, and onEnable undoes the hidden look before the next
// flight.
constexpr int kHeavyHits = 3;
constexpr float kShipHits = 50;

// Sounds play while `soundOff` is true; an empty list returns early because there is no index to
// draw.
void playExplosion() {
    if (!SoundsSetting::soundOff) return;
    auto& sounds = GameManager::Instance->explosionSounds;
    if (sounds.empty()) return;
    sounds[static_cast<std::size_t>(Random::between(0, static_cast<int>(sounds.size())))]->play();
}

// Removes a target with the kill effect `lift` units above it; an armed target's guns under
// its child `gunHolder` fall silent.
void kill(SceneObject& target, float lift, int gunHolder = -1) {
    target.setActive(false);
    if (auto box = target.getComponent<BoxCollider>()) box->setEnabled(false);
    ParticleEffect& effect = *GameManager::Instance->enemyDestroy;
    effect.transform().setPosition(target.transform().position() + Vec3{0, lift, 0});
    effect.object().setActive(true);
    effect.play();
    // -1 marks a target without guns; a holder index of 1 needs at least two children.
    if (gunHolder < 0 || target.childCount() <= gunHolder) return;
    for (SceneObject* gun : target.child(gunHolder).children())
        if (auto pool = gun->getComponent<EnemyBulletPooling>()) pool->CancleFire();
}

}  // namespace

void PlayerBulletScript::onEnable() {
    // A hit hides the copy; it is seen again on its next flight.
    if (auto look = getComponent<MeshRenderer>()) look->setEnabled(true);
}

void PlayerBulletScript::onOverlapBegin(Collider& other) {
    SceneObject& o = other.object();
    if (o.hasTag("Enemy")) {
        hitTarget(o, true);
    } else if (o.hasTag("GaintShip")) {
        hitShip(o);
    } else if (o.hasTag("Bridge")) {
        // The bridge goes and the projectile flies on; for a hurdle it is the other way round.
        o.setActive(false);
    } else if (o.hasTag("Hurdle") || o.hasTag("BushHurdle")) {
        object().setActive(false);
    } else if (o.hasTag("Astroid")) {
        hitTarget(o, false);
    }
}

// Outside the heavy phase the short-circuit leaves enemyHit untouched. Inside it, hits 1 and 2
// only run hitTail, and hit 3 meets kHeavyHits and kills.
void PlayerBulletScript::hitTarget(SceneObject& target, bool armed) {
    // In the heavy-enemy phase a target takes three hits; the count is this projectile's.
    bool destroys = !GameLogic::Instance->heavyEnemies || ++enemyHit >= kHeavyHits;
    if (destroys) kill(target, 5, armed ? 1 : -1);
    if (destroys && armed) ++RunGoals::tally.enemiesShot;
    hitTail();
}

// Runs for a hit that kills and for one that does not, so each pays a coin.
void PlayerBulletScript::hitTail() {
    object().setActive(false);
    if (auto look = getComponent<MeshRenderer>()) look->setEnabled(false);
    GameManager::Instance->PayCoins(1, GameManager::CoinsFor::Hits);
    playExplosion();
}

void PlayerBulletScript::hitShip(SceneObject& ship) {
    auto controller = ship.getComponent<GaintShipController>();
    // The sum is kept on the ship, so hits from different projectiles add up to the fifty.
    controller->hits += 1.0f;
    // The projectile stays active for now: the blink runs on this component and switches it off at
    // its end.
    startSequence("BlinkOnHit", BlinkOnHit(ship));
    if (controller->hits < kShipHits) return;

    PlaneDetection& plane = *PlaneDetection::Instance;
    plane.gaintShip = false;
    kill(ship, 10, 0);
    GameManager::Instance->PayCoins(10, GameManager::CoinsFor::Ships);
    ++RunGoals::tally.shipsSunk;
    GameManager& gm = *GameManager::Instance;
    gm.buzzerImage->object().setActive(false);
    gm.buzzerSound->stop();
    plane.StopBuzzerBlink();
    plane.StopRoutine("BuzzerBlink");
    plane.StopRoutine("BuzzerTrue");  // sunk within 3 s of the entry: no warning after it
    playExplosion();
    GameLogic::Instance->PlayerReset();
    SetEnemiesWithKilometers::count = 0;
    // Back to zero, so that the same ship shown again takes the full fifty hits.
    controller->hits = 0;
    PlaneController::Instance->stop = false;
}

// Grey at 0.1 s, white at 0.2 s. Ship and hull are held as Refs because either may be destroyed
// during a wait, and each is tested again after it.
Sequence PlayerBulletScript::BlinkOnHit(Ref<SceneObject> ship) {
    co_await wait(0.1f);
    if (!ship) co_return;  // gone with its group in the meantime
    Ref<SceneObject> hull = ship->child(0);
    MeshRenderer::tintAll(*hull, Color::grey());
    co_await wait(0.1f);
    if (hull) MeshRenderer::tintAll(*hull, Color::white());
    object().setActive(false);
}

}  // namespace contrail
