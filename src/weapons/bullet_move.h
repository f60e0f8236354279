// Player projectile motion: along its own forward axis, twice as fast while the booster runs.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class BulletMove : public ComponentOf<BulletMove> {
  public:
    float speed = 5;  // units a second
    void update() override;
};

}  // namespace contrail
