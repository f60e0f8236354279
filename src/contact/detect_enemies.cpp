// Booster kills.
#include "contact/detect_enemies.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/particle_effect.h"
#include "run/game_logic.h"
#include "run/game_manager.h"

namespace contrail {

// Destroys an enemy only while GameLogic::booster is set, playing the single shared enemyDestroy
// effect where the enemy stood before switching it off.
void DetectEnemies::onOverlapBegin(Collider& other) {
    SceneObject& enemy = other.object();
    if (!enemy.hasTag("Enemy") || !GameLogic::booster) return;
    ParticleEffect& effect = *GameManager::Instance->enemyDestroy;
    effect.transform().setPosition(enemy.transform().position());
    effect.play();
    RigidBody& body = *getComponent<RigidBody>();
    body.setKinematic(true);
    enemy.setActive(false);
    // Switched off apart from the object itself, so reactivating the enemy is not enough:
    // ObjectsReset enables the box as well.
    if (auto box = enemy.getComponent<BoxCollider>()) box->setEnabled(false);
    body.setKinematic(false);
}

}  // namespace contrail
