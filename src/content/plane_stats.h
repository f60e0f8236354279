// Beside each rating bar of the plane screen: the shown plane's value for that track as it
// leaves the hangar and as its upgrades have made it ("30 → 40"), and MAX once the track's last
// level is bought.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/text.h"
#include "progress/player_upgrade_manager.h"

namespace contrail {

class PlaneStatsShown : public ComponentOf<PlaneStatsShown> {
  public:
    static constexpr int kTopLevel = 3;                    // a track's levels above its first
    std::vector<PlayerUpgradeManager::PlaneSpecs> planes;  // the catalogue, as the hangar has it
    std::vector<Ref<Text>> values;                         // one per track
    std::vector<Ref<Text>> maxed;                          // MAX, one per track
    void update() override;
    // "30", "30 → 40": the base, and the upgraded value when it differs.
    static std::string valueText(float base, float now);

  private:
    int shownPlane_ = -1;
    int refresh_ = 0;
};

// On the plane screen's panel, to the right of its bars.
void buildPlaneStats(Scene& s, SceneObject& selectionPanel);

}  // namespace contrail
