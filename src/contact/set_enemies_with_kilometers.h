// Enemy-set trigger along the track; the run resets its shared counter.
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class SetEnemiesWithKilometers : public Behaviour<SetEnemiesWithKilometers> {
  public:
    static inline int count = 0;  // enemy-set triggers passed since the last giant ship

  private:
    static inline SharedState::Reset resetShared{[] { count = 0; }};
};

}  // namespace contrail
