// The chase camera: follows its target from behind and above with smoothed angles, pulls in
// when something on `lineOfSightMask` blocks the view, and cycles fixed viewpoints on key C.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/physics/rigid_body.h"

namespace contrail {

class VehicleCamera : public ComponentOf<VehicleCamera> {
  public:
    Ref<Transform> target;
    float smooth = 0.3f;
    float distance = 5;
    float height = 1;
    float Angle = 20;
    std::vector<Ref<Transform>> cameraSwitchView;
    int lineOfSightMask = 0;

    int Switch = 0;  // 0: chase; n: viewpoint n - 1

    void start() override;
    void afterUpdate() override;
    void CameraSwitch();
    void RestCar();

  private:
    float AdjustLineOfSight(Vec3 origin, Vec3 direction);

    float yVelocity = 0;
    float xVelocity = 0;
    [[maybe_unused]] int gearst = 0;
    [[maybe_unused]] float thisAngle = -150;
    float restTime = 0;  // seconds until the next reset is allowed
    Ref<RigidBody> myRigidbody;
    [[maybe_unused]] int PLValue = 0;
};

}  // namespace contrail
