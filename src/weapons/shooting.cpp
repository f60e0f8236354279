// The self-driven player gun.
#include "weapons/shooting.h"

#include "platform/engine/engine.h"
#include "platform/physics/rigid_body.h"
#include "run/game_logic.h"
#include "run/game_manager.h"

namespace contrail {

// Fires by a self-renewing call: a second after the start, then every quarter second, each gun
// point of the current set gets a freshly cloned projectile, pushed once and destroyed by its own
// timed sequence.
void Shooting::start() {
    callLater("InstantiateBullets", 1.0f, [this] { InstantiateBullets(); });
}

void Shooting::InstantiateBullets() {
    if (GameManager::isDied) return;  // silent for the rest of the scene
    if (GameLogic::booster) {
        for (auto& point : boosterBulletPositions) shoot(point->transform(), true);
    } else {
        for (auto& point : bulletPositions) shoot(point->transform(), false);
    }
    callLater("InstantiateBullets", 0.25f, [this] { InstantiateBullets(); });
}

// Boosted shots take their point's rotation; the others keep the identity rotation and leave along
// the world's forward axis.
void Shooting::shoot(const Transform& from, bool alongPoint) {
    SceneObject& copy =
        clone(*bullet, from.position(), alongPoint ? from.rotation() : Quat::identity());
    if (auto body = copy.getComponent<RigidBody>())
        body->addForce(copy.transform().forward() * speed);
    startSequence("BulletFalse", BulletFalse(copy));
}

Sequence Shooting::BulletFalse(Ref<SceneObject> obj) {
    // At four volleys a second, about five shots per gun point exist at once.
    co_await wait(1.25f);
    if (obj) destroy(*obj);
}

}  // namespace contrail
