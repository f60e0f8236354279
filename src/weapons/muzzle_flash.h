// `MuzzleFlash`: a gun point's flash, shown for a moment after each of its shots.
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/services/mesh_renderer.h"
#include "weapons/bullet_pooling.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

class MuzzleFlash : public ComponentOf<MuzzleFlash> {
  public:
    Ref<MeshRenderer> flash;  // on the gun point; hidden between shots
    float shownFor = 0.06f;   // game seconds

    void start() override;
    void afterUpdate() override;

  private:
    Ref<BulletPooling> gun_;  // the gun point's pool: the plane's or an enemy's
    Ref<EnemyBulletPooling> enemyGun_;
};

}  // namespace contrail
