// Reads the run's state for the program.
#include "content/run_report.h"

#include <algorithm>

#include "content/settings_panel.h"

#include "contact/plane_detection.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"

namespace contrail {

RunSnapshot snapshotRun() {
    RunSnapshot r;
    GameManager* gm = GameManager::Instance.get();
    GameLogic* logic = GameLogic::Instance.get();
    if (!gm || !logic) return r;
    r.present = true;
    r.started = gm->isGameStarted;
    r.down = GameManager::isDied;
    PlaneController* pc = PlaneController::Instance.get();
    r.flying = pc && pc->startMoving && !r.down;
    r.over = gm->restartPanel && gm->restartPanel->activeInHierarchy();
    r.reviveOffer = gm->revivePanel && gm->revivePanel->activeInHierarchy();
    // The settings opened from the pause panel take its place; the run stays paused.
    r.paused = (gm->pausePanel && gm->pausePanel->activeInHierarchy()) ||
               (SettingsPanel::openNow && SettingsPanel::openNow->isOpen());
    r.distance = logic->kilometerSlider ? logic->kilometerSlider->value() : 0;
    if (logic->fuelSider) {
        r.fuel = logic->fuelSider->value();
        r.fuelMax = logic->fuelSider->maxValue();
    }
    r.runCoins = gm->gamePlayCoins;
    r.totalCoins = stored::Coins.get();
    // A crash while the plane is down takes a life even with none left; none left is 0.
    if (PlaneDetection* pd = PlaneDetection::Instance.get()) r.lives = std::max(0, pd->lifes);
    r.boosterReady = logic->boosterBtn && logic->boosterBtn->interactable && !GameLogic::booster;
    if (gm->currentPlayer) {
        Vec3 p = gm->currentPlayer->transform().position();
        r.planeX = p.x;
        r.planeY = p.y;
        r.planeZ = p.z;
    }
    return r;
}

// Does nothing before isGameStarted is set, or while the pause or run-over panel shows. A missing
// restartPanel counts as not showing; a missing pausePanel ends the call.
void pauseForBackground() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->pausePanel || gm->pausePanel->activeInHierarchy()) return;
    if (gm->isGameStarted && !(gm->restartPanel && gm->restartPanel->activeInHierarchy()))
        gm->Pause();
}

}  // namespace contrail
