// The chase camera.
#include "run/vehicle_camera.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/services/input.h"

namespace contrail {

// Drives one camera in two modes, picked by `Switch`: a damped chase behind the target, or an
// eased copy of a fixed viewpoint's pose. The body fetched here is what `RestCar` pushes and
// levels. Each `afterUpdate` handles the keys first, so a press of C takes effect in the same
// frame.
void VehicleCamera::start() {
    myRigidbody = target->object().getComponent<RigidBody>();
}

void VehicleCamera::CameraSwitch() {
    // With three viewpoints the count runs 0, 1, 2, 3, 0; with none it falls straight back to 0,
    // the chase.
    Switch += 1;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

void VehicleCamera::RestCar() {
    if (restTime != 0) return;
    myRigidbody->addForce(Vec3::up() * 500000.0f);
    myRigidbody->setRotation(Quat::fromEuler(0, transform().eulerAngles().y, 0));
    restTime = 2;
}

float VehicleCamera::AdjustLineOfSight(Vec3 origin, Vec3 direction) {
    RaycastHit hit;
    if (Physics::raycast(origin, direction, distance, lineOfSightMask, &hit)) return hit.distance;
    return distance;
}

void VehicleCamera::afterUpdate() {
    if (!target) return;
    float dt = Time::frameTime();
    if (Input::keyPressed(KeyCode::G)) RestCar();
    if (Input::keyPressed(KeyCode::R)) SceneLoader::load(SceneLoader::activeName());
    // Clamped to exactly 0, because `RestCar` and this line both test for 0 and a negative rest
    // would block resets.
    if (restTime != 0) restTime = std::max(0.0f, restTime - dt);
    if (Input::keyPressed(KeyCode::C)) CameraSwitch();

    Transform& cam = transform();
    if (Switch != 0) {
        Transform& view = *cameraSwitchView.at(static_cast<std::size_t>(Switch - 1));
        cam.setPosition(view.position());
        // Normalised linear interpolation towards the viewpoint's rotation.
        Quat from = cam.rotation(), to = view.rotation();
        float dotq = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
        // A quaternion and its negative are the same turn; flipping the sign takes the shorter way
        // round.
        if (dotq < 0) to = {-to.x, -to.y, -to.z, -to.w};
        // A 0.02 s frame covers a tenth of the gap; from 0.2 s up the cap prevents overshoot.
        float t = std::min(1.0f, 5 * dt);
        cam.setRotation(Quat{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                             from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t}
                            .normalized());
        return;
    }
    Vec3 camAngles = cam.eulerAngles();
    Vec3 targetAngles = target->eulerAngles();
    float pitch =
        mathf::dampAngleTowards(camAngles.x, targetAngles.x + Angle, xVelocity, smooth, dt);
    float yaw = mathf::dampAngleTowards(camAngles.y, targetAngles.y, yVelocity, smooth, dt);
    cam.setEulerAngles({pitch, yaw, 0});
    // Read after the new angles are set, so the position matches this frame's view.
    Vec3 dir = cam.rotation() * Vec3::back();
    Vec3 origin = target->position() + Vec3{0, height, 0};
    cam.setPosition(origin + dir * AdjustLineOfSight(origin, dir));
}

}  // namespace contrail
