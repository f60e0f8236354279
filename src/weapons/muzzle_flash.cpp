// The muzzle flash follows the gun point's last shot.
#include "weapons/muzzle_flash.h"

#include "platform/engine/time.h"
#include "weapons/bullet_pooling.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

// Lights the flash by comparing the clock with the gun's last shot time, so no timer has to be
// kept or cancelled.
void MuzzleFlash::start() {
    if (flash) flash->setEnabled(false);
    gun_ = getComponent<BulletPooling>();
    if (!gun_) enemyGun_ = getComponent<EnemyBulletPooling>();
}

void MuzzleFlash::afterUpdate() {
    if (!flash) return;
    // -1 stands for no shot yet; a shot at 10.00 s is lit until just before 10.06 s.
    const double last = gun_ ? gun_->lastShotAt : enemyGun_ ? enemyGun_->lastShotAt : -1.0;
    const bool lit = last >= 0 && Time::time() - last < shownFor;
    if (flash->enabled() != lit) flash->setEnabled(lit);
}

}  // namespace contrail
