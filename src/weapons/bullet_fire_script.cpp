// The stand-alone gun.
#include "weapons/bullet_fire_script.h"

#include "weapons/bullet_pooling.h"
#include "weapons/pool_search.h"

namespace contrail {

void BulletFireScript::start() {
    callRepeating("Fire", fireTime, fireTime, [this] { Fire(); });
}

void BulletFireScript::Fire() {
    Ref<SceneObject> shot = BulletPooling::Instance->GetPooledObject();
    if (!shot) return;  // dry: this shot is skipped, the next comes on time
    launch(*shot, transform());
}

}  // namespace contrail
