// On a trigger child of a track tile: once the plane (or its shield bubble or booster effect) has
// passed it, the tile jumps ahead along z by `distance`, so the track never runs out.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class EnviormentTransform : public ComponentOf<EnviormentTransform> {
  public:
    float distance = 0;

    void onOverlapBegin(Collider& other) override;
    void onHit(const Collision& collision) override;
    void EnableCOllider();

  private:
    bool once = false;
};

}  // namespace contrail
