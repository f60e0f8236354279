// A self-driven player gun: every quarter second a volley of new projectiles, pushed off by the
// physics, from the normal gun points or, while the booster runs, from the booster's.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"

namespace contrail {

class Shooting : public ComponentOf<Shooting> {
  public:
    Ref<SceneObject> bullet;                        // template with a rigid body
    std::vector<Ref<SceneObject>> bulletPositions;  // gun points: their transforms
    std::vector<Ref<SceneObject>> boosterBulletPositions;
    float speed = 0;

    void start() override;
    void InstantiateBullets();
    Sequence BulletFalse(Ref<SceneObject> obj);

  private:
    void shoot(const Transform& from, bool alongPoint);
};

}  // namespace contrail
