// Spins an object about its own axes by a fixed step per frame once the game has started.
#pragma once

#include <limits>

#include "platform/engine/scene_object.h"

namespace contrail {

class RotationScript : public ComponentOf<RotationScript> {
  public:
    float x = 0, y = 0, z = 0;  // degrees per frame about each axis, before `speed`
    float speed = 0;

    void update() override;

  private:
    // The step as a turn, worked out again only when the angles change: hundreds spin at once.
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    Vec3 angles_{kNone, kNone, kNone};  // never equal: the first frame works the turn out
    Quat turn_ = Quat::identity();
};

}  // namespace contrail
