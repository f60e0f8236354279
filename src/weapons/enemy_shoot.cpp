// The self-driven enemy gun.
#include "weapons/enemy_shoot.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/physics/rigid_body.h"
#include "run/game_manager.h"

namespace contrail {

namespace {
constexpr float kShotLifetime = 2.5f;
}

void EnemyShoot::start() {
    player = findWithTag("Player");
}

void EnemyShoot::InstantiateBullets() {
    if (GameManager::isDied) return;
    for (Ref<Transform>& point : bulletPos) {
        SceneObject& copy = clone(*bullet, point->position(), Quat::identity());
        // The lifetime first: a copy whose aim or push fails still goes after 2.5 s.
        inFlight_.shots.emplace_back(copy);
        startSequence("BulletFalse", BulletFalse(copy));
        copy.transform().lookAt(player->transform());
        copy.getComponent<RigidBody>()->addForce(copy.transform().forward() * speed);
    }
    if (!exit) callLater("InstantiateBullets", time, [this] { InstantiateBullets(); });
}

Sequence EnemyShoot::BulletFalse(Ref<SceneObject> obj) {
    co_await wait(kShotLifetime);
    std::erase_if(inFlight_.shots, [&](const Ref<SceneObject>& s) { return !s || s == obj; });
    if (obj) destroy(*obj);
}

// The lifetimes end with this gun's object; its projectiles go with them instead of flying on
// for ever.
void EnemyShoot::onDisable() {
    if (!object().activeInHierarchy()) destroyShotsInFlight();
}

void EnemyShoot::onDestroy() {
    destroyShotsInFlight();
}

void EnemyShoot::destroyShotsInFlight() {
    for (Ref<SceneObject>& shot : inFlight_.shots)
        if (shot) scene().destroy(*shot);
    inFlight_.shots.clear();
}

}  // namespace contrail
