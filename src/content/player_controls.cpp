// Bindings from input to the run's operations.
#include "content/player_controls.h"

#include "content/menu_scenes.h"
#include "content/settings_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/services/input.h"
#include "run/game_logic.h"
#include "run/game_manager.h"

namespace contrail {

void PlayerControls::StartRun() {
    if (!startPanel || !startPanel->activeSelf()) return;
    startPanel->setActive(false);
    manager->GameStart();
}

void PlayerControls::TogglePause() {
    // Nothing to pause before the run: on the start screen or while choosing a plane.
    if (startPanel && startPanel->activeSelf()) return;
    if (manager->playerSelectionPanel && manager->playerSelectionPanel->activeSelf()) return;
    // Nor after it: the revive offer and the run-over panel already wait for the player, and a
    // pause would stop the offer's countdown under its own panel.
    if (manager->isRunOver()) return;
    if (manager->pausePanel->activeSelf()) {
        manager->Resume();
    } else {
        manager->Pause();
    }
}

void PlayerControls::Back(bool mayPause) {
    if (SettingsPanel::openNow && SettingsPanel::openNow->isOpen()) {
        SettingsPanel::openNow->close();
        return;
    }
    if (manager->playerSelectionPanel && manager->playerSelectionPanel->activeSelf()) {
        if (selectionBack) selectionBack->click();
        return;
    }
    bool leaves = (startPanel && startPanel->activeSelf()) || manager->isRunOver();
    if (leaves) {
        Time::setTimeScale(1);
        SceneLoader::load(kMainMenuScene);
        return;
    }
    if (mayPause || manager->pausePanel->activeSelf()) TogglePause();
}

void PlayerControls::PressBooster() {
    // As a click on the button where it is drawn: nothing while it waits for its refill or a
    // panel or an ad lies over it (a wrecked plane under the revive offer would boost).
    Button* button = logic->boosterBtn.get();
    if (!button) return;
    const Rect& r = button->rect;
    if (Button::at(scene(), r.x + r.width / 2, r.y + r.height / 2) == button) button->click();
}

std::vector<std::pair<Rect, KeyCode>> PlayerControls::heldButtonKeys() const {
    std::vector<std::pair<Rect, KeyCode>> out;
    auto add = [&](const Button* button, KeyCode key) {
        if (!button) return;
        const Rect& r = button->rect;
        if (Button::at(scene(), r.x + r.width / 2, r.y + r.height / 2) == button)
            out.emplace_back(r, key);
    };
    add(fireButton.get(), KeyCode::P);
    add(logic ? logic->boosterBtn.get() : nullptr, KeyCode::B);
    return out;
}

void PlayerControls::update() {
    // The fire button fires while the pointer is held on it; a press that a panel or an ad over
    // it takes is not on it. Found before the keys act: a press made on the pause panel stays
    // one even when Esc resumes in the same frame. Looked for only on a press: finding the
    // button under a point walks the whole scene.
    bool press = !firing_ && Input::pointerPressed(0);
    Vec3 p = Input::pointerPosition();
    bool onButton = press && fireButton && Button::at(scene(), p.x, p.y) == fireButton.get();
    if (Input::keyPressed(KeyCode::Space)) StartRun();
    if (Input::keyPressed(KeyCode::Escape))
        Back(true);
    else if (Input::keyPressed(KeyCode::Backspace))
        Back(false);
    if (Input::keyPressed(KeyCode::B)) PressBooster();
    if (onButton) {
        firing_ = true;
        logic->EnableShooting();
    } else if (firing_ && !Input::pointerHeld(0)) {
        firing_ = false;
        if (!rightFiring_) logic->DisableShooting();
    }
    // With one mouse the left button steers: the right one fires as well, as a second finger
    // on the FIRE button does, and only where a press on that button would reach it.
    if (!rightFiring_ && Input::pointerPressed(1) && fireButtonReachable()) {
        rightFiring_ = true;
        logic->EnableShooting();
    } else if (rightFiring_ && !Input::pointerHeld(1)) {
        rightFiring_ = false;
        if (!firing_) logic->DisableShooting();
    }
}

bool PlayerControls::fireButtonReachable() const {
    if (!fireButton || !fireButton->object().activeInHierarchy()) return false;
    const Rect& r = fireButton->rect;
    return Button::at(scene(), r.x + r.width / 2, r.y + r.height / 2) == fireButton.get();
}

}  // namespace contrail
