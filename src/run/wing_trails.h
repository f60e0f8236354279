// `WingTrails`: the plane's contrails, faint in cruise and bright while the booster runs.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/services/trail.h"

namespace contrail {

class WingTrails : public ComponentOf<WingTrails> {
  public:
    std::vector<Ref<Trail>> trails;
    Color cruise{1, 1, 1, 0.3f};
    Color boosting{1, 0.95f, 0.8f, 0.8f};
    float cruiseWidth = 0.18f;
    float boostingWidth = 0.4f;
    // Short enough that a contrail ends in the air behind the plane, well before the follow
    // camera, rather than stretching back past it and reading as a ribbon on the ground.
    float cruiseLifetime = 0.3f;
    float boostingLifetime = 0.45f;

    void update() override;
};

}  // namespace contrail
