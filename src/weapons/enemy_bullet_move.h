// Enemy projectile motion: along its forward axis; the booster changes nothing.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class EnemyBulletMove : public ComponentOf<EnemyBulletMove> {
  public:
    float speed = 5;  // units a second
    void update() override;
};

}  // namespace contrail
