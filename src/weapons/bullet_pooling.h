// A player gun point: its pool of projectile copies, one shot per Fire, and a shot every
// quarter second while the booster runs.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class BulletPooling : public ComponentOf<BulletPooling> {
  public:
    static inline Ref<BulletPooling> Instance;

    Ref<SceneObject> pooledObject;  // the projectile template
    int pooledAmount = 20;
    bool willGrow = true;
    std::vector<Ref<SceneObject>> pooledObjects;
    bool isThisPlaneSelected = false;
    double lastShotAt = -1;  // game seconds of the last shot, for the muzzle flash

    void wake() override { Instance = *this; }
    void start() override;

    Ref<SceneObject> GetPooledObject();
    void Fire();
    void CancleFire() { cancelCalls("Fire"); }

  private:
    Ref<SceneObject> temppooledobj;

    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
