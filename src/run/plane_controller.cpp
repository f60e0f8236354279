// The plane's motion, after every update of the frame.
#include "run/plane_controller.h"

#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/input.h"
#include "run/game_manager.h"

namespace contrail {

namespace {
constexpr float kKeyRampSeconds = 0.2f;  // from a key's press to the full steering rate
}

void PlaneController::start() {
    storeSpeed = movingSpeed;
    Time::setTimeScale(1);
    flyingHeight_ = transform().position().y;
    heading_ = transform().rotation();
}

void PlaneController::levelOut() {
    Transform& t = transform();
    Vec3 p = t.position();
    t.setPosition({p.x, flyingHeight_, p.z});
    t.setRotation(heading_);
    if (auto body = object().getComponentInParent<RigidBody>()) {
        body->setVelocity(Vec3::zero());
        body->setAngularVelocity(Vec3::zero());
    }
}

void PlaneController::afterUpdate() {
    if (!startMoving || GameManager::isDied) return;
    // Dynamic after a respawn, the plane is pushed and turned by what it touches; it flies on
    // level at its height along the track, with the ground beneath it.
    levelOut();
    Transform& t = transform();
    float dt = Time::frameTime();
    if (!stop) t.translate(Vec3::forward() * (movingSpeed * dt));
    // Whatever pushed it sideways (a contact, limits that just narrowed), a flying plane stays
    // within its limits, steered or not.
    {
        Vec3 p = t.position();
        t.setPosition({mathf::clamp(p.x, minPositionLimit, maxpositionLimit), p.y, p.z});
    }
    if (!touchControl) return;
    steerByKeys(dt);
    const float drag = Input::axis("Mouse X");
    // The keys and the stick steer at the rate a brisk drag reaches; without a touch they roll
    // the body as the drag of a finger does.
    steer_ = drag + keySteer_ * Input::steerAxis();
    steerWithoutTouch_ = keySteer_ != 0 || (drag != 0 && !Input::pointerHeld(0));
    float a = steer_;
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

void PlaneController::steerByKeys(float dt) {
    float want = Input::axis("Horizontal");
    // Let go, or turned about: the rate builds up again from nothing.
    if (want == 0 || want * keySteer_ < 0) keySteer_ = 0;
    if (want != 0) keySteer_ = mathf::clamp(keySteer_ + want * dt / kKeyRampSeconds, -1.0f, 1.0f);
}

void PlaneController::RotateWithSwap() {
    if (isRotate || steerWithoutTouch_) {
        float a = isRotate && !steerWithoutTouch_ ? Input::axis("Mouse X") : steer_;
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
