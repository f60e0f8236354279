// The plane's contact component: its contact state and gun points. The contact rules (pickups,
// zones, crashes, lives and respawn) join this class with the contact work; until then it holds
// the state the run reads and writes.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class PlaneDetection : public Behaviour<PlaneDetection> {
  public:
    static inline Ref<PlaneDetection> Instance;

    Ref<SceneObject> boosterParticle;  // booster effect, carries a particle effect
    bool shield = false;
    bool hurdleCollider = false;
    bool enemyCollider = false;
    bool gaintShip = false;
    int lifes = 3;  // lives left before a fatal contact ends the run
    float shieldTime = 5;
    std::vector<Ref<SceneObject>> bulletPoolingObjects;  // the plane's gun points
    Ref<SceneObject> boosterBullet;                      // holder of the booster gun points

    void wake() override { Instance = *this; }

  private:
    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
