// Upgrade tracks of every plane (speed, fuel, fever, shield): levels and values stored per
// plane, prices on the four upgrade buttons, purchases, and applying the selected plane's values.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace contrail {

class PlayerUpgradeManager : public ComponentOf<PlayerUpgradeManager> {
  public:
    struct fullSpecs {
        std::string upgradeName;
        int upgradedLevel = 0;
        std::vector<int> Amount;  // Amount[L]: price of the step from level L to L + 1
        float Value = 0;
        int increamentValue = 0;
        int maxValue = 0;
    };
    struct PlaneSpecs {
        std::string PlaneName;
        Ref<SceneObject> planeObj;
        std::vector<fullSpecs> specs;  // 0 speed, 1 fuel, 2 fever, 3 shield
    };

    static inline Ref<PlayerUpgradeManager> Instance;

    std::vector<PlaneSpecs> planes;
    Ref<Text> speedBtnText;
    Ref<Text> fuelBtnText;
    Ref<Text> feverBtnText;
    Ref<Text> shieldBtnText;
    Ref<Slider> speed;
    Ref<Slider> fuel;
    Ref<Slider> fever;
    Ref<SceneObject> notEnughCash;
    bool deletAllPrefs = false;
    int planeIndex = 0;

    void wake() override;
    void start() override { SetPlane(); }

    void GetCurrentPlane();
    void UpragedeLevelValues();
    void SetPlane();
    void PurchaseUpgrade(int index);
    void SetValuesForPlanes();

    // The fastest forward speed the track can hold. Boosted (twice as fast), the plane moves
    // speed / 30 units in a 1/60 s frame; past 165 that is more than 5.5 units, the depth of
    // the plane's own collider (3.5) and of a zone trigger (2) together, so the plane could step
    // clean over the triggers that move the track's blocks ahead and fly off the track's end.
    // The planes' top speeds are well below it (45 and 51).
    static constexpr float kFastestSpeed = 165;

  private:
    Ref<Text> labelAt(int index) const;  // 0 speed .. 3 shield
    // 0 "Speed" .. 3 "Shield", the order of labelAt; -1 for any other name.
    static int labelIndex(const std::string& upgradeName);
    static void setButtonInteractable(const Ref<Text>& label, bool on);

    // The highest level of a track: three steps can be bought.
    static constexpr int kTopLevel = 3;
    // The stored level of a track, brought within 0..kTopLevel (and stored so, with a warning).
    static int storedLevel(const PlaneSpecs& plane, const fullSpecs& track);
    // The stored value of a track, as stored; 0 or less when not stored yet (a value that is not
    // finite reads so). Only a speed the plane could not fly, above kFastestSpeed, is repaired:
    // read as the track's top value and stored so, with one warning.
    float storedValue(std::size_t planeAt, std::size_t trackIndex) const;

    int upgradeIndex = 0;  // the track of the last purchase attempt
    // Each plane's track values as the scene set them (level 0), taken when the manager wakes.
    std::vector<std::vector<float>> levelZero_;

    static inline SharedState::Reset resetShared{[] { Instance = {}; }};
};

}  // namespace contrail
