// Waking and silencing enemies in the sensor's range.
#include "contact/detect_moving_enemies.h"

#include "platform/physics/collider.h"
#include "platform/services/tween_animation.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

namespace {

constexpr int kGunHolder = 1;

// The sensor also hears the contacts of colliders below it; only the one tagged "EnemyDetect"
// acts on them.
SceneObject* enemyFor(const Component& sensor, Collider& other) {
    SceneObject& o = other.object();
    return sensor.hasTag("EnemyDetect") && o.hasTag("Enemy") ? &o : nullptr;
}

// Each gun point of the enemy's gun holder; a child without a pool (a barrel, a light) is no gun.
template <class F>
void eachGun(SceneObject& enemy, F&& f) {
    if (enemy.childCount() <= kGunHolder) return;
    for (SceneObject* point : enemy.child(kGunHolder).children())
        if (auto pool = point->getComponent<EnemyBulletPooling>()) f(*pool);
}

}  // namespace

void DetectMovingEnemies::onOverlapBegin(Collider& other) {
    SceneObject* enemy = enemyFor(*this, other);
    if (!enemy) return;
    if (auto swing = enemy->getComponent<TweenAnimation>()) {
        swing->play();
        swing->restart();
    }
    eachGun(*enemy, [](EnemyBulletPooling& gun) { gun.Fire(); });
}

void DetectMovingEnemies::onOverlapEnd(Collider& other) {
    SceneObject* enemy = enemyFor(*this, other);
    if (!enemy) return;
    eachGun(*enemy, [](EnemyBulletPooling& gun) { gun.CancleFire(); });
}

}  // namespace contrail
