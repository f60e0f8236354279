// Homing in on the plane.
#include "run/move_towards_player.h"

#include "progress/stored_keys.h"
#include "run/game_manager.h"

namespace contrail {

// Picks its target from the stored plane index each frame; at() throws on a bad index, and the
// step is per frame.
void MoveTowardsPlayer::update() {
    SceneObject& plane =
        *GameManager::Instance->players.at(static_cast<std::size_t>(stored::Player.get()));
    Transform& t = transform();
    t.setPosition(moveTowards(t.position(), plane.transform().position(), distance));
}

}  // namespace contrail
