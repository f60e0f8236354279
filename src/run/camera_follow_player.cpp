// The follow camera.
#include "run/camera_follow_player.h"

#include <cmath>

#include "contact/plane_detection.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/services/preferences.h"

namespace contrail {

// Places the camera from the plane's position once the frame's updates are done, then adds any
// shake on top. The set-up here supplies the references and depth offset that afterUpdate needs.
void CameraFollowPlayer::start() {
    player = findWithTag("Player");
    cam = findWithTag("MainCamera")->transform();
    offset = cam->position() - player->transform().position();
}

void CameraFollowPlayer::afterUpdate() {
    Vec3 plane = player->transform().position();
    // Last frame's shake is taken off the height first; otherwise the shakes would add up and the
    // camera would drift.
    Vec3 at{plane.x, cam->position().y - shaken_.y, plane.z + offset.z};

    // A crash lights the plane's fire: that starts a shake, unless the player asked for less
    // motion on screen.
    auto detection = PlaneDetection::Instance;
    bool crashed = detection && detection->fire && detection->fire->activeInHierarchy();
    double now = Time::time();
    if (crashed && !crashed_ && Preferences::getInt("ReducedMotion", 0) != 1)
        shakeUntil_ = now + kShakeSeconds;
    crashed_ = crashed;
    shaken_ = {};
    if (now < shakeUntil_) {
        float left = static_cast<float>(shakeUntil_ - now) / kShakeSeconds;
        float t = static_cast<float>(now);
        // Squared, so the shake fades fast: halfway through, left is 0.5 and reach 0.6 * 0.25 =
        // 0.15.
        float reach = kShakeReach * left * left;
        shaken_ = {std::sin(t * 71.0f) * reach, std::sin(t * 53.0f + 1.3f) * reach * 0.7f, 0};
    }
    cam->setPosition(at + shaken_);
}

}  // namespace contrail
