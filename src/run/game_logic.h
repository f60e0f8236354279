// Per-frame bookkeeping of a run: fuel, distance and its bonus, heavy enemies, the booster and
// its refill, and the automatic fire while the fire input is held.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"
#include "platform/engine/shared_state.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace contrail {

class GameLogic : public ComponentOf<GameLogic> {
  public:
    static inline Ref<GameLogic> Instance;

    Ref<Slider> fuelSider;
    Ref<Slider> boosterSlider;
    Ref<Slider> kilometerSlider;
    Ref<Slider> indicatorSlider;
    Ref<Button> boosterBtn;
    Ref<Text> kilometerText;
    Ref<Text> indicatorText;
    std::vector<Ref<SceneObject>> normalEnemies;
    std::vector<Ref<SceneObject>> HeavyEnemies;
    static inline bool isFuelEmpty = false;
    static inline bool booster = false;
    static inline bool fuel = false;
    static inline bool slowKilometer = false;
    bool enableButton = false;
    bool heavyEnemies = false;
    Ref<Image> fuelFill;
    float passedKM = 0;
    Ref<SceneObject> player;
    bool isShooting = false;
    // Set when a boost starts with gaintShip on, where the speed is not doubled; StopBooster then
    // sets 10 instead of restoring beforeBooster.
    bool shipArea = false;

    void wake() override { Instance = *this; }
    void start() override;
    void update() override;

    void EnableBooster(bool val);
    void EnableShooting() { isShooting = true; }
    void DisableShooting() { isShooting = false; }
    void StartBooster();
    void StopBooster();
    void EnableBoosterButton() { enableButton = true; }
    void PlayerReset();
    // The forward speed of a plane leaving a giant ship's zone: its own, doubled while boosting.
    float speedLeavingShipZone() const;
    void Stop(const std::string& stopFuelBlink) { stopSequence(stopFuelBlink); }
    void EnableHeavyEnemies();
    Sequence BlinkFuelBar();

  private:
    void flightBookkeeping();
    void boosterDrain();
    void boosterRefill();
    void automaticFire();
    void fireKey();

    // Drops by 0.15 a frame from 2, so held fire gives a volley every 14 frames; it also drops
    // while idle.
    float timeToShoot = 0;

    // Statics outlive the component, so a reset has to put them back.
    static inline SharedState::Reset resetShared{[] {
        Instance = {};
        isFuelEmpty = false;
        booster = false;
        fuel = false;
        slowKilometer = false;
    }};
};

}  // namespace contrail
