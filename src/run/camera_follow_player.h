// The follow camera: keeps its height and its depth behind the plane, centred on it sideways.
// Switched on at game start; its set-up happens then.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class CameraFollowPlayer : public ComponentOf<CameraFollowPlayer> {
  public:
    Ref<SceneObject> player;

    void start() override;
    void afterUpdate() override;

  private:
    Ref<Transform> cam;
    Vec3 offset;
};

}  // namespace contrail
