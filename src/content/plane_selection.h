// The plane-selection panel of the game-play scene, as content: the planes with their prices and
// ratings, the widgets on the 1280x720 reference canvas, and the wiring of its buttons.
#pragma once

#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "progress/player_upgrade_manager.h"
#include "progress/tavo_player_selection.h"
#include "run/game_manager.h"

namespace contrail {

// Price of the plane at index i of the list (i >= 1); the first plane is free and unlocked.
inline constexpr int kPlanePriceStep = 1500;

struct PlaneSelectionPanel {
    Tavo_PlayerSelection* selection = nullptr;  // on `panel`, so it runs while the panel shows
    SceneObject* panel = nullptr;               // hidden until `openButton` is clicked
    Button* play = nullptr;
    Button* buy = nullptr;
    Button* next = nullptr;
    Button* prev = nullptr;
    Button* back = nullptr;
    SceneObject* notEnoughCash = nullptr;
};

// Builds the panel, hidden, with one plane per entry of `gm.players`, named and rated from
// `upgrades.planes` at the same index. `openButton` (a button of `startPanel`) opens it in place
// of `startPanel`, on the plane it showed last (the first one at first), the selected plane
// marked SELECTED; PLAY picks the plane on show and BACK returns, both showing `startPanel`
// again. Call it once the planes, the sounds and the upgrade manager's plane list are built.
PlaneSelectionPanel buildPlaneSelectionPanel(Scene& s, GameManager& gm,
                                             const PlayerUpgradeManager& upgrades,
                                             SceneObject& startPanel, Button& openButton);

}  // namespace contrail
