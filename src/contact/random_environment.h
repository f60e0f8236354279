// On a scenery holder: one of its variants, chosen at random, is shown for the scene.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"

namespace contrail {

class RandomEnvironment : public ComponentOf<RandomEnvironment> {
  public:
    std::vector<Ref<SceneObject>> envos;

    void wake() override;
};

}  // namespace contrail
