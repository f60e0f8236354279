// The muzzle flash follows the gun point's last shot.
#include "weapons/muzzle_flash.h"

#include "platform/engine/time.h"
#include "weapons/bullet_pooling.h"

namespace contrail {

void MuzzleFlash::start() {
    if (flash) flash->setEnabled(false);
}

void MuzzleFlash::afterUpdate() {
    auto gun = getComponent<BulletPooling>();
    if (!flash || !gun) return;
    flash->setEnabled(gun->lastShotAt >= 0 && Time::time() - gun->lastShotAt < shownFor);
}

}  // namespace contrail
