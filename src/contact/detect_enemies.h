// The booster's sensor: while the booster runs, an enemy it touches is destroyed outright.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class DetectEnemies : public ComponentOf<DetectEnemies> {
  public:
    void onOverlapBegin(Collider& other) override;
};

}  // namespace contrail
