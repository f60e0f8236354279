// Player projectile motion.
#include "weapons/bullet_move.h"

#include "platform/engine/time.h"
#include "run/game_logic.h"

namespace contrail {

// Steps by frame time: at speed 5, a 0.02 s frame covers 0.1 units, boosted 0.2.
void BulletMove::update() {
    float step = (GameLogic::booster ? 2 * speed : speed) * Time::frameTime();
    transform().translate(Vec3::forward() * step, Space::Self);
}

}  // namespace contrail
