// The goals as panels show them: a row for each, with its progress and reward, kept up to date
// while shown; and on the HUD, the word that a goal is met.
#pragma once

#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/text.h"

namespace contrail {

class GoalRows : public ComponentOf<GoalRows> {
  public:
    std::vector<Ref<Text>> rows;  // one a goal

    void onEnable() override { refresh(); }
    void update() override;
    void refresh();

  private:
    float sinceRefresh_ = 0;
};

// Three goal rows in `r` under `parent` (an object "Goals").
GoalRows& buildGoalRows(Scene& s, SceneObject& parent, Rect r, int size);
// The run's goal tracker and its word on the HUD.
void buildGoalHud(Scene& s);

}  // namespace contrail
