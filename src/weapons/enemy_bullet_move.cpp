// Enemy projectile motion.
#include "weapons/enemy_bullet_move.h"

#include "platform/engine/time.h"

namespace contrail {

// Moves in world space along the current heading, scaled by frame time for a steady speed.
void EnemyBulletMove::update() {
    Transform& t = transform();
    t.setPosition(t.position() + t.forward() * (speed * Time::frameTime()));
}

}  // namespace contrail
