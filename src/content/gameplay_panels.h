// The run's screens: the start screen with the controls explained, and the pause, run-over and
// revive panels. Each panel but the start screen is built hidden, into the field of the game
// manager that shows it.
#pragma once

#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "platform/ui/button.h"

namespace contrail {

class GameManager;

struct StartPanel {
    SceneObject* panel = nullptr;
    Button* start = nullptr;
    Button* planes = nullptr;  // opens the plane selection
    Button* menu = nullptr;    // back to the main menu
    Rect shop;                 // the strip along the backdrop's foot kept for the upgrade shop
};

// The start screen shows until the run starts; its buttons are wired by whoever starts the run
// and by the plane selection.
StartPanel buildStartPanel(Scene& s);
// RESUME, RESTART and MAIN MENU.
void buildPausePanel(Scene& s, GameManager& gm);
// The run's coins, the best and this run's distance; RESTART and MAIN MENU.
void buildRunOverPanel(Scene& s, GameManager& gm);
// The revive countdown and the rewarded video that revives: a card of the run-over panel, beside
// its figures (build the run-over panel first).
void buildRevivePanel(Scene& s, GameManager& gm);

}  // namespace contrail
