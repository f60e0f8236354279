// The follow camera: keeps its height and its depth behind the plane, centred on it sideways,
// and shakes for a moment when the plane crashes (not with the stored "ReducedMotion" at 1).
// Switched on at game start; its set-up happens then.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class CameraFollowPlayer : public ComponentOf<CameraFollowPlayer> {
  public:
    Ref<SceneObject> player;

    void start() override;
    void afterUpdate() override;

    static constexpr float kShakeSeconds = 0.45f;
    static constexpr float kShakeReach = 0.6f;  // world units, at the start of a shake

    // How far the shake moves the camera this frame; nothing while none runs.
    Vec3 shakeNow() const { return shaken_; }

  private:
    Ref<Transform> cam;
    Vec3 offset;
    bool crashed_ = false;
    double shakeUntil_ = -1;
    Vec3 shaken_;
};

}  // namespace contrail
