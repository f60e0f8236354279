// Enemy gun points.
#include "weapons/enemy_bullet_pooling.h"

#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "weapons/pool_search.h"

namespace contrail {

// Builds the pool of hidden projectiles at the start, then fires in a chain: a shot is taken from
// the pool, launched, turned towards the plane, and the next one is booked as a delayed call. The
// chain exists only as that pending call, so cancelling "Fire" or a dry pool ends it until Fire is
// called again.
void EnemyBulletPooling::start() {
    buildPool(pooledObject, pooledAmount, pooledObjects);
}

Ref<SceneObject> EnemyBulletPooling::GetPooledObject() {
    temppooledobj = searchPool(pooledObjects, pooledObject, willGrow);
    return temppooledobj;
}

void EnemyBulletPooling::Fire() {
    Ref<SceneObject> shot = GetPooledObject();
    if (!shot) return;  // dry: the chain ends here
    launch(*shot, transform());
    lastShotAt = Time::time();
    if (SoundsSetting::soundOff) {
        auto& sounds = GameManager::Instance->shootSounds;
        sounds.at(static_cast<std::size_t>(Random::between(0, static_cast<int>(sounds.size()))))
            ->play();
    }
    Ref<SceneObject> target = PlaneController::Instance->planeBody;
    if (!target)
        target = GameManager::Instance->players.at(static_cast<std::size_t>(stored::Player.get()));
    // Must follow launch, which would overwrite the aim with the gun point's rotation.
    shot->transform().lookAt(target->transform().position());
    callLater("Fire", fireTime, [this] { Fire(); });
}

}  // namespace contrail
