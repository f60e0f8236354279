// The plane-selection screen (built with plane selection).
#pragma once

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class Tavo_PlayerSelection : public Behaviour<Tavo_PlayerSelection> {
  public:
    static inline Ref<Tavo_PlayerSelection> Instance;

  private:
    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
