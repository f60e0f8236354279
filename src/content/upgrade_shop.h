// The upgrade shop of the start screen: a button per upgrade track of the selected plane, and
// the note shown when the coins fall short.
#pragma once

#include <vector>

#include "content/plane_rig.h"
#include "platform/engine/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/player_upgrade_manager.h"

namespace contrail {

// What each upgrade button shows beside its price: the level its track has reached, as three
// pips, and MAX in place of the price once the last level is bought.
class UpgradeLevelsShown : public ComponentOf<UpgradeLevelsShown> {
  public:
    struct Track {
        std::vector<Ref<Image>> pips;
        Ref<Text> price, max;
        Ref<SceneObject> coin;
    };
    std::vector<Track> tracks;  // in the manager's order: speed, fuel, booster, shield
    Color lit{1.0f, 0.8f, 0.2f}, unlit{0.1f, 0.12f, 0.18f, 0.85f};
    void update() override;
    // The level the selected plane's track `i` has reached, 0 when there is no such track.
    static int levelOf(int i);
};

// Builds the upgrade manager over the plane catalogue, each entry holding the plane of `planes`
// at its index, and puts the shop's captioned buttons on `startPanel`, in a row centred in
// `strip` (1280x720 canvas). The upgrades of the selected plane are applied at every start.
PlayerUpgradeManager& buildUpgradeShop(Scene& s, const std::vector<PlaneRig>& planes,
                                       SceneObject& startPanel, Rect strip);

}  // namespace contrail
