// The muzzle flash follows the gun point's last shot.
#include "weapons/muzzle_flash.h"

#include "platform/engine/time.h"
#include "weapons/bullet_pooling.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

void MuzzleFlash::start() {
    if (flash) flash->setEnabled(false);
}

void MuzzleFlash::afterUpdate() {
    if (!flash) return;
    // The plane's guns and the enemies' alike.
    double last = -1;
    if (auto gun = getComponent<BulletPooling>())
        last = gun->lastShotAt;
    else if (auto enemyGun = getComponent<EnemyBulletPooling>())
        last = enemyGun->lastShotAt;
    flash->setEnabled(last >= 0 && Time::time() - last < shownFor);
}

}  // namespace contrail
