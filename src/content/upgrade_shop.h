// The upgrade shop of the start screen: a button per upgrade track of the selected plane, and
// the note shown when the coins fall short.
#pragma once

#include <vector>

#include "content/plane_rig.h"
#include "platform/engine/scene.h"
#include "progress/player_upgrade_manager.h"

namespace contrail {

// Builds the upgrade manager over the plane catalogue, each entry holding the plane of `planes`
// at its index, and puts the shop's captioned buttons on `startPanel`, in a row centred in
// `strip` (1280x720 canvas). The upgrades of the selected plane are applied at every start.
PlayerUpgradeManager& buildUpgradeShop(Scene& s, const std::vector<PlaneRig>& planes,
                                       SceneObject& startPanel, Rect strip);

}  // namespace contrail
