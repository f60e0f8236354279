// A message panel that hides itself a moment after it is shown (the "Not enough coins" notes).
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class AutoClosePanel : public ComponentOf<AutoClosePanel> {
  public:
    float delay = 1.5f;  // seconds of game time

    // Every showing starts its own wait; hiding the panel drops a wait still pending.
    void onEnable() override;
};

}  // namespace contrail
