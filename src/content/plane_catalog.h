// The planes and their upgrade tracks: names, level-0 values, steps and prices.
#pragma once

#include <vector>

#include "progress/player_upgrade_manager.h"

namespace contrail {

// Every plane with its four tracks in the order speed, fuel, fever, shield. `planeObj` is left
// for the scene to fill.
std::vector<PlayerUpgradeManager::PlaneSpecs> planeCatalog();

}  // namespace contrail
