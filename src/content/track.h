// The runway and the endless track of the game-play scene: blocks of ground that leapfrog ahead,
// their enemies, pickups, hurdles and asteroids recycled at anchors, widened stretches, and the
// giant ship's group.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

class GameLogic;

namespace track {
inline constexpr float kRunwayEnd = 160;
inline constexpr float kBlockLength = 300;
inline constexpr int kBlocks = 4;  // 1,200 units leapfrogging: always more ahead than is seen
inline constexpr float kLap = kBlockLength * kBlocks;
inline constexpr float kWidth = 80;
}  // namespace track

void buildTrack(Scene& s, GameLogic& logic, SceneObject& enemyShot);

}  // namespace contrail
