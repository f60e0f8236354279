// The player's gun points.
#include "weapons/bullet_pooling.h"

#include "platform/engine/time.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "weapons/pool_search.h"

namespace contrail {

// Fills the pool once, then `Fire` launches an idle copy and stamps the time that the muzzle flash
// reads.
void BulletPooling::start() {
    buildPool(pooledObject, pooledAmount, pooledObjects);
}

Ref<SceneObject> BulletPooling::GetPooledObject() {
    temppooledobj = searchPool(pooledObjects, pooledObject, willGrow);
    return temppooledobj;
}

void BulletPooling::Fire() {
    if (GameManager::isDied) return;
    Ref<SceneObject> shot = GetPooledObject();
    if (!shot) return;
    launch(*shot, transform());
    lastShotAt = Time::time();
    // Each boosted shot books the next; a death or a dry pool returns earlier and so ends the
    // chain.
    if (GameLogic::booster) callLater("Fire", 0.25f, [this] { Fire(); });
}

}  // namespace contrail
