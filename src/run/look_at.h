// Turns an enemy to face the plane (built with the cameras); the run switches it on.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class LookAt : public Behaviour<LookAt> {};

}  // namespace contrail
