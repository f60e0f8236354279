// The moving-enemy sensor: an enemy coming into range starts its swing and its guns, and an
// enemy going out of range has its guns silenced.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class DetectMovingEnemies : public ComponentOf<DetectMovingEnemies> {
  public:
    void onOverlapBegin(Collider& other) override;
    void onOverlapEnd(Collider& other) override;
};

}  // namespace contrail
