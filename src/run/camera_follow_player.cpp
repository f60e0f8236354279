// The follow camera.
#include "run/camera_follow_player.h"

#include "platform/engine/engine.h"

namespace contrail {

void CameraFollowPlayer::start() {
    player = findWithTag("Player");
    cam = findWithTag("MainCamera")->transform();
    offset = cam->position() - player->transform().position();
}

void CameraFollowPlayer::afterUpdate() {
    Vec3 plane = player->transform().position();
    cam->setPosition({plane.x, cam->position().y, plane.z + offset.z});
}

}  // namespace contrail
