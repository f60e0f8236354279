// Why the run ended, said on the revive offer and the run-over panel: the giant ship reaching
// the end of its zone ends a run whatever lives are left, which a player reading the lives on
// the HUD would not guess.
#pragma once

#include <string>

#include "platform/engine/scene_object.h"
#include "platform/ui/text.h"

namespace contrail {

class RunEndReason : public ComponentOf<RunEndReason> {
  public:
    Ref<Text> label;

    // The words for the run's end as the run stands now.
    static std::string reason();

    void onEnable() override;
};

}  // namespace contrail
