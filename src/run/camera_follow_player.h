// The follow camera (built with the cameras); the run switches it on.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class CameraFollowPlayer : public Behaviour<CameraFollowPlayer> {};

}  // namespace contrail
