// The run's heads-up display: fuel, distance and best, coins, the booster, the countdown, the
// giant ship's warning, and the pause and fire buttons.
#pragma once

#include "platform/engine/scene.h"
#include "platform/ui/button.h"

namespace contrail {

class GameLogic;
class GameManager;

struct Hud {
    Button* pause = nullptr;
    Button* fire = nullptr;  // held, not clicked: the controls read it
};

// Builds the HUD into the fields of `gm` and `logic` it fills; the booster button boosts.
Hud buildHud(Scene& s, GameManager& gm, GameLogic& logic);

}  // namespace contrail
