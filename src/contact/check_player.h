// On an object that moves itself along the track: a solid touch by the plane's shield bubble or
// booster effect sends it ahead by its `EnviormentTransform`'s distance.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class CheckPlayer : public ComponentOf<CheckPlayer> {
  public:
    void onHit(const Collision& collision) override;
};

}  // namespace contrail
