// The keyboard, mouse and gamepad bindings of the game-play scene: Space or the start button
// starts, Esc or the pause button pauses and resumes, B or the booster button boosts, holding
// P, the fire button or the right mouse button fires. Steering is the drag axis, read by the plane
// itself. Esc (and Backspace, but for pausing) goes back from every screen: the settings to the
// pause panel, the plane selection to the start screen, the start screen, the revive offer and the
// run-over panel to the main menu.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/services/input.h"
#include "platform/ui/button.h"

namespace contrail {

class GameManager;
class GameLogic;

class PlayerControls : public ComponentOf<PlayerControls> {
  public:
    Ref<GameManager> manager;
    Ref<GameLogic> logic;
    Ref<SceneObject> startPanel;
    Ref<Button> fireButton;     // held, not clicked
    Ref<Button> selectionBack;  // the plane selection's BACK

    void update() override;

    // The start button and Space.
    void StartRun();
    // The pause button and Esc.
    void TogglePause();
    // Esc and Backspace; only Esc pauses a run in flight.
    void Back(bool mayPause);
    // B: the booster button, pressed.
    void PressBooster();

    // Where a finger on a touch screen holds a key instead of pointing: the fire button (P)
    // and the booster button (B), each where it is the button on top at its middle (not under
    // a panel or an ad). So one finger fires while another steers.
    std::vector<std::pair<Rect, KeyCode>> heldButtonKeys() const;

  private:
    bool fireButtonReachable() const;
    bool firing_ = false;       // the pointer holds the fire button
    bool rightFiring_ = false;  // the right mouse button is held to fire
};

}  // namespace contrail
