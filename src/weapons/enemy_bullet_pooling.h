// An enemy gun point: aimed shots from its own pool, one every `fireTime` seconds once fired,
// until it is cancelled, deactivated or runs dry.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class EnemyBulletPooling : public ComponentOf<EnemyBulletPooling> {
  public:
    static inline Ref<EnemyBulletPooling> Instance;

    Ref<SceneObject> pooledObject;
    int pooledAmount = 20;
    bool willGrow = true;
    float fireTime = 0;
    double lastShotAt = -1;  // game seconds of the last shot, for the muzzle flash
    std::vector<Ref<SceneObject>> pooledObjects;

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
