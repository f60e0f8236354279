// The run's music and sound effects, and the switch that silences them.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

class GameManager;

// Builds every sound into the field of `gm` that plays it, and the SoundsSetting that turns the
// music and the effects on and off.
void buildSounds(Scene& s, GameManager& gm);

}  // namespace contrail
