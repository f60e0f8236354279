// The game's scenes, by name and build index.
#pragma once

#include "platform/engine/engine.h"

namespace contrail {

void registerScenes(SceneRegistry& registry);
// The scene the program opens with.
const char* firstSceneName();

}  // namespace contrail
