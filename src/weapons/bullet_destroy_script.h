// A projectile's one-second lifetime: it returns to its pool a second after it was enabled,
// and a copy that returns early starts its next flight with a fresh full second.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class BulletDestroyScript : public ComponentOf<BulletDestroyScript> {
  public:
    void onEnable() override;
    void onDisable() override { cancelAllCalls(); }
    void Destroy() { object().setActive(false); }
};

}  // namespace contrail
