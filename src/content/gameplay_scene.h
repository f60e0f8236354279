// The game-play scene: the runway, the track, the planes, enemies and pickups, the HUD and its
// panels, the cameras, and the bindings that let a player drive it.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

inline constexpr const char* kGamePlayScene = "GamePlay";
inline constexpr int kGamePlayBuildIndex = 4;

void buildGamePlayScene(Scene& scene);

}  // namespace contrail
