// The run's goals and its place in the history.
#include "run/goal_tracker.h"

#include <algorithm>

#include "contact/plane_detection.h"
#include "platform/engine/time.h"
#include "platform/services/preferences.h"
#include "progress/goals.h"
#include "progress/run_history.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"

namespace contrail {

// Samples the game once per frame into the shared RunGoals::tally, then has Goals settle that
// tally and announces what was met. Nothing counts until the plane has first moved, and counting
// ends once the run is kept: when the run-over panel is found open, or else when the component is
// destroyed. Crashes, revives and booster starts are found by comparing this frame's flags with
// the last frame's.
void GoalTracker::start() {
    Goals::beginRun();
    if (toastPanel) toastPanel->setActive(false);
}

void GoalTracker::update() {
    GameManager* gm = GameManager::Instance.get();
    GameLogic* logic = GameLogic::Instance.get();
    // Runs before the early returns, so a toast still closes after the run is kept.
    if (toastLeft_ > 0) {
        toastLeft_ -= Time::realFrameTime();
        if (toastLeft_ <= 0 && toastPanel) toastPanel->setActive(false);
    }
    if (!gm || !logic || kept_) return;
    RunTally& tally = RunGoals::tally;
    if (PlaneController::Instance && PlaneController::Instance->startMoving) flew_ = true;
    if (!flew_) return;

    tally.distance = std::max(tally.distance, logic->passedKM);
    tally.coins = gm->gamePlayCoins;
    const bool down = GameManager::isDied;
    if (down && !wasDown_) {
        // Down at 40, revived, then down at 65 gives stretches of 40 and 25, so 40 stays.
        tally.cleanDistance = std::max(tally.cleanDistance, tally.distance - tally.sinceCrash);
        // Tested first, so running dry inside a ship's zone ends as "fuel".
        if (logic->fuelSider && barEmpty(logic->fuelSider->value()))
            end_ = "fuel";
        else if (PlaneDetection::Instance && PlaneDetection::Instance->gaintShip)
            end_ = "ship";
        else
            end_ = "crash";
    }
    if (!down && wasDown_) tally.sinceCrash = tally.distance;
    wasDown_ = down;
    if (GameLogic::booster && !wasBoosting_) ++tally.boostersFired;
    wasBoosting_ = GameLogic::booster;

    for (const GoalSlot& met : Goals::settle(tally)) {
        // Held apart from tally.coins, which is overwritten from gamePlayCoins; keepRun adds them,
        // so 500 and 150 are kept as 650.
        goalCoins_ = addCoins(goalCoins_, met.reward);
        if (gm->TotalCoinsCollect)
            gm->TotalCoinsCollect->text = std::to_string(stored::Coins.get());
        if (!toast) continue;
        toast->text = std::string(met.daily ? "DAILY GOAL MET: " : "GOAL MET: ") + met.text() +
                      "   +" + std::to_string(met.reward);
        if (toastPanel) toastPanel->setActive(true);
        toastLeft_ = toastSeconds;
    }

    // Comes after settling, so goals met in this very frame still count towards the kept run.
    if (gm->restartPanel && gm->restartPanel->activeSelf()) keepRun(end_);
}

void GoalTracker::onDestroy() {
    // Left for another scene (a restart, the menu); not when the program is closing down.
    if (flew_ && !kept_ && PreferenceStore::current()) keepRun("left");
}

void GoalTracker::keepRun(const std::string& end) {
    kept_ = true;
    RunTally& tally = RunGoals::tally;
    Goals::endRun(tally);
    RunHistory::add({tally.distance, addCoins(tally.coins, goalCoins_), end, localDate()});
}

}  // namespace contrail
