// The plane's motion, after every update of the frame.
#include "run/plane_controller.h"

#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "platform/services/input.h"
#include "run/game_manager.h"

namespace contrail {

void PlaneController::start() {
    storeSpeed = movingSpeed;
    Time::setTimeScale(1);
}

void PlaneController::afterUpdate() {
    if (!startMoving || GameManager::isDied) return;
    Transform& t = transform();
    float dt = Time::frameTime();
    if (!stop) t.translate(Vec3::forward() * (movingSpeed * dt));
    if (!touchControl) return;
    float a = Input::axis("Mouse X");
    // Sideways only: height and forward position stay as they are.
    Vec3 before = t.position();
    Vec3 side = t.right() * (a * dt * transformSpeed);
    t.setPosition({before.x + side.x, before.y, before.z});
    Vec3 p = t.position();
    t.setPosition({mathf::clamp(p.x, minPositionLimit, maxpositionLimit), p.y, p.z});
    if (Input::pointerPressed(0)) isRotate = true;
    if (Input::pointerReleased(0)) isRotate = false;
    RotateWithSwap();
}

void PlaneController::RotateWithSwap() {
    if (isRotate) {
        float a = Input::axis("Mouse X");
        rotatingObj = mathf::clamp(rotatingObj + a * rotationSpeed, minRotation, maxRotation);
        if (planeBody) {
            // The root's quaternion components read as angles, as the plane has always done;
            // with a level root both are 0 and the body just rolls.
            Quat root = transform().rotation();
            planeBody->transform().setLocalEulerAngles({root.x, root.y, rotatingObj});
        }
    } else if (planeBody) {
        planeBody->transform().setLocalRotation(Quat::identity());
    }
}

}  // namespace contrail
