// A player gun point's projectile pool. The pool itself comes with the weapons work; until
// then a gun point counts the shots it was asked for.
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class BulletPooling : public Behaviour<BulletPooling> {
  public:
    static inline Ref<BulletPooling> Instance;

    void Fire() { ++fireRequests; }
    void CancleFire() { ++cancelRequests; }

    int fireRequests = 0;
    int cancelRequests = 0;

  private:
    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
