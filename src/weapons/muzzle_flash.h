// `MuzzleFlash`: a gun point's flash, shown for a moment after each of its shots.
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/services/mesh_renderer.h"

namespace contrail {

class MuzzleFlash : public ComponentOf<MuzzleFlash> {
  public:
    Ref<MeshRenderer> flash;  // on the gun point; hidden between shots
    float shownFor = 0.06f;   // game seconds

    void start() override;
    void afterUpdate() override;
};

}  // namespace contrail
