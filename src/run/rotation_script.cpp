// Spinning, counted in frames as the game has always done.
#include "run/rotation_script.h"

#include "run/game_manager.h"

namespace contrail {

void RotationScript::update() {
    if (!GameManager::Instance->isGameStarted) return;
    transform().rotate({speed * x, speed * y, speed * z}, Space::Self);
}

}  // namespace contrail
