// Turns an object (an enemy) to face the plane every frame. Switched on at game start.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class LookAt : public ComponentOf<LookAt> {
  public:
    Ref<SceneObject> player;

    void start() override;
    void update() override;
};

}  // namespace contrail
