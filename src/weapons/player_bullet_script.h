// What a player projectile does to what it reaches: enemies and asteroids (coins, the kill
// effect, three hits each in the heavy-enemy phase), the giant ship (fifty hits), bridges and
// hurdles.
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"

namespace contrail {

class PlayerBulletScript : public ComponentOf<PlayerBulletScript> {
  public:
    int enemyHit = 0;  // hits landed in the heavy-enemy phase, over every flight of this copy

    void onEnable() override;
    void onOverlapBegin(Collider& other) override;
    Sequence BlinkOnHit(Ref<SceneObject> ship);

  private:
    void hitTarget(SceneObject& target, bool armed);
    void hitTail();
    void hitShip(SceneObject& ship);
};

}  // namespace contrail
