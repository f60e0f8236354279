// A self-driven enemy gun: each volley makes fresh projectiles at its gun points, aims them at
// the plane and pushes them off with the physics engine; each one lives 2.5 seconds.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"

namespace contrail {

class EnemyShoot : public ComponentOf<EnemyShoot> {
  public:
    Ref<SceneObject> bullet;  // template with a rigid body and EnemyBulletScript
    std::vector<Ref<Transform>> bulletPos;
    float speed = 0;  // the push on each projectile
    float time = 0;   // seconds to the next volley
    Ref<SceneObject> player;
    bool exit = false;  // one volley per outside call while set
    bool enemyDied = false;

    void start() override;
    void onDisable() override;
    void onDestroy() override;

    // One volley; the next after `time` unless `exit` is set or the plane is down.
    void InstantiateBullets();
    Sequence BulletFalse(Ref<SceneObject> obj);

  private:
    // Projectiles whose lifetime runs on this gun. A copy of the gun starts with none.
    struct InFlight {
        std::vector<Ref<SceneObject>> shots;
        InFlight() = default;
        InFlight(const InFlight&) {}
        InFlight& operator=(const InFlight&) = delete;
    };
    void destroyShotsInFlight();

    InFlight inFlight_;
};

}  // namespace contrail
