// Spinning, counted in frames as the game has always done.
#include "run/rotation_script.h"

#include "run/game_manager.h"

namespace contrail {

void RotationScript::update() {
    if (!GameManager::Instance->isGameStarted) return;
    Vec3 angles{speed * x, speed * y, speed * z};
    if (!(angles.x == angles_.x && angles.y == angles_.y && angles.z == angles_.z)) {
        angles_ = angles;
        turn_ = Quat::fromEuler(angles);
    }
    transform().rotate(turn_, Space::Self);
}

}  // namespace contrail
