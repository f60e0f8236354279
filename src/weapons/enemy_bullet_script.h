// What an enemy projectile does to the plane: every hit is counted, the 200th wrecks the plane,
// and a raised shield or a running booster only shows the projectile's impact.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class EnemyBulletScript : public ComponentOf<EnemyBulletScript> {
  public:
    static constexpr int kWreckingHits = 200;

    void onOverlapBegin(Collider& other) override;

  private:
    void hitThePlane(SceneObject& plane);
    void showImpact();
};

}  // namespace contrail
