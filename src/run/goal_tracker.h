// Counts what a run does towards the goals (the distance, crashes, the booster, the coins; the
// pickups and hits are counted where they happen), pays each goal as it is met with a word on
// the HUD, and keeps the run in the history when it ends or its scene is left.
#pragma once

#include <string>

#include "platform/engine/scene_object.h"
#include "platform/ui/text.h"

namespace contrail {

class GoalTracker : public ComponentOf<GoalTracker> {
  public:
    Ref<Text> toast;              // "GOAL MET ... +150", for a few seconds
    Ref<SceneObject> toastPanel;  // holds it
    float toastSeconds = 3;

    void start() override;
    void update() override;
    void onDestroy() override;

  private:
    void keepRun(const std::string& end);

    bool wasDown_ = false;
    bool wasBoosting_ = false;
    bool flew_ = false;
    bool kept_ = false;
    std::string end_ = "crash";
    float toastLeft_ = 0;
    int goalCoins_ = 0;  // paid for goals met in this run
};

}  // namespace contrail
