// Moves the player's plane: forward at its speed, sideways under the drag between two limits,
// with the body rolling into the turn. Other behaviours write its speeds and flags.
#pragma once

#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class PlaneController : public ComponentOf<PlaneController> {
  public:
    static inline Ref<PlaneController> Instance;

    float rotationSpeed = 0;
    float rotatingObj = 0;
    float movingSpeed = 0;
    float storeSpeed = 0;
    float afterBooster = 0;
    float beforeBooster = 0;
    float beforeGaintShip = 0;
    float afterGaintShip = 0;
    float transformSpeed = 0;
    float minRotation = 0;
    float maxRotation = 0;
    float minPositionLimit = 0;
    float maxpositionLimit = 0;
    bool isRotate = false;
    Ref<SceneObject> planeBody;
    bool startMoving = false;
    bool runwayCollider = false;
    bool stop = false;
    bool touchControl = false;

    void wake() override { Instance = *this; }
    // A plane shown again (chosen once more for the run) is the plane again.
    void onEnable() override { Instance = *this; }
    void start() override;
    void afterUpdate() override;
    void RotateWithSwap();
    // Puts right what the physics did to the plane in a contact (a push, a turn, a climb): level
    // again, heading along the track at its flying height, at rest in the physics world. Where
    // it is sideways and along the track stays.
    void levelOut();

  private:
    [[maybe_unused]] Vec3 screenPoint;
    [[maybe_unused]] Vec3 offset;
    // How the plane stood before its first frame, on the runway.
    float flyingHeight_ = 0;
    Quat heading_;
    // The steering keys' share of the full steering rate, -1..1: it builds up while a key is
    // held, so that a tap nudges.
    float keySteer_ = 0;
    float steer_ = 0;                 // this frame's steering, in "Mouse X" units: drag and keys
    bool steerWithoutTouch_ = false;  // keys or a gamepad's stick steer: the body rolls too
    void steerByKeys(float dt);

    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
