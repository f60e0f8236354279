// The persistent ad manager. Placements are recorded until the ad work builds the rest.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class AdsManager : public Behaviour<AdsManager> {
  public:
    enum class Placements {
        _default = 0,
        mainmenu = 1,
        banner = 2,
        gameplay = 3,
        onpause = 4,
        rewarded = 5,
        mrec = 6
    };

    static inline Ref<AdsManager> instance;

    void ShowThisPlacementAds(Placements placement) { requested.push_back(placement); }

    std::vector<Placements> requested;

    void wake() override;

  private:
    static inline SharedState::Reset resetShared{[] { instance = {}; }};
};

}  // namespace contrail
