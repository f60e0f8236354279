// Spins an object about its own axes by a fixed step per frame once the game has started.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class RotationScript : public ComponentOf<RotationScript> {
  public:
    float x = 0, y = 0, z = 0;  // degrees per frame about each axis, before `speed`
    float speed = 0;

    void update() override;
};

}  // namespace contrail
