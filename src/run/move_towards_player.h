// Moves an object straight towards the plane by at most `distance` units a frame (inside the
// giant-ship zone, which switches it on and off).
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class MoveTowardsPlayer : public ComponentOf<MoveTowardsPlayer> {
  public:
    float distance = 0;

    void update() override;
};

}  // namespace contrail
