// The contrails' brightness follows the booster.
#include "run/wing_trails.h"

#include "run/game_logic.h"

namespace contrail {

// Copies one of two complete looks (colour, width, lifetime) onto each set trail every frame,
// chosen by the shared booster flag.
void WingTrails::update() {
    bool boost = GameLogic::booster;
    for (auto& trail : trails) {
        if (!trail) continue;
        trail->color = boost ? boosting : cruise;
        trail->width = boost ? boostingWidth : cruiseWidth;
        trail->lifetime = boost ? boostingLifetime : cruiseLifetime;
    }
}

}  // namespace contrail
