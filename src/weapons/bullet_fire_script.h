// A stand-alone gun: fires from the shared player pool at its own place every `fireTime`.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class BulletFireScript : public ComponentOf<BulletFireScript> {
  public:
    float fireTime = 0.05f;  // first delay and period, seconds
    void start() override;
    void Fire();
};

}  // namespace contrail
