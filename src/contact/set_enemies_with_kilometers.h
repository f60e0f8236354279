// Enemy-set trigger along the track: every fifth pass of the plane swaps the normal and heavy
// enemies for the giant ship's group. The count is shared by every such trigger.
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class SetEnemiesWithKilometers : public ComponentOf<SetEnemiesWithKilometers> {
  public:
    static inline int count = 0;  // enemy-set triggers passed since the last giant ship

    Ref<SceneObject> heavyEnemies;
    Ref<SceneObject> normalEnemies;
    Ref<SceneObject> gaintEnemy;

    void onOverlapBegin(Collider& other) override;

  private:
    static inline SharedState::Reset resetShared{[] { count = 0; }};
};

}  // namespace contrail
