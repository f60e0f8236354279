// Upgrades: stored per plane, bought with coins, applied to the run.
#include "progress/player_upgrade_manager.h"

#include <algorithm>

#include "contact/plane_detection.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/services/preferences.h"
#include "platform/ui/button.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"

namespace contrail {

// The order matters. The scene's track values are copied to `levelZero_` and stored as defaults
// before `UpragedeLevelValues` overwrites the selected plane's values with stored, possibly
// upgraded ones. Any wipe comes before the stored plane and levels are read, and `planeIndex` must
// be set before the levels are loaded for it.
void PlayerUpgradeManager::wake() {
    Instance = *this;
    levelZero_.clear();
    for (const PlaneSpecs& plane : planes) {
        levelZero_.emplace_back();
        for (const fullSpecs& track : plane.specs) levelZero_.back().push_back(track.Value);
    }
    if (deletAllPrefs) Preferences::deleteAll();
    GetCurrentPlane();
    SetValuesForPlanes();
    UpragedeLevelValues();
}

void PlayerUpgradeManager::GetCurrentPlane() {
    planeIndex = stored::selectedPlane(planes.size());
}

// The level is used as an index into `Amount`, so it is clamped before anyone sees it: 7 becomes 3
// and -2 becomes 0. Writing the result back keeps the warning from repeating at the next read.
int PlayerUpgradeManager::storedLevel(const PlaneSpecs& plane, const fullSpecs& track) {
    const std::string key = stored::upgradeLevelKey(plane.PlaneName, track.upgradeName);
    const int level = IntPref{key}.get();
    const int kept = std::clamp(level, 0, kTopLevel);
    if (kept != level) {
        Log::warning("Stored \"" + key + "\" is " + std::to_string(level) + ", not a level 0 to " +
                     std::to_string(kTopLevel) + "; read as " + std::to_string(kept));
        IntPref{key}.set(kept);
    }
    return kept;
}

// Limits only track 0, the speed; the other tracks come back as stored. Zero or less passes
// through for the callers, which take it as nothing stored and fall back to the track's own value.
float PlayerUpgradeManager::storedValue(std::size_t planeAt, std::size_t trackIndex) const {
    const PlaneSpecs& plane = planes.at(planeAt);
    const fullSpecs& track = plane.specs.at(trackIndex);
    const std::string key = stored::upgradeValueKey(plane.PlaneName, track.upgradeName);
    const float value = FloatPref{key}.get();
    if (trackIndex != 0 || !(value > kFastestSpeed)) return value;
    // The track's top: its level-0 value after the last level, whichever way the steps go.
    const float first = planeAt < levelZero_.size() && trackIndex < levelZero_[planeAt].size()
                            ? levelZero_[planeAt][trackIndex]
                            : track.Value;
    // Built from the level-0 value because `track.Value` may already include bought steps. A first
    // value of 30 with steps of 5 gives 30 + 3 * 5 = 45; with steps of -5 the larger end is the 30
    // itself. The clamp keeps the result from being repaired again.
    const float top =
        std::clamp(std::max(first, first + static_cast<float>(kTopLevel * track.increamentValue)),
                   0.0f, kFastestSpeed);
    Log::warning("Stored \"" + key + "\" is " + stored::shown(value) +
                 ", faster than the plane can fly; read as " + stored::shown(top));
    FloatPref{key}.set(top);
    return top;
}

// Written for every plane at each wake, under a key separate from the upgraded value, so it does
// not undo a purchase.
void PlayerUpgradeManager::SetValuesForPlanes() {
    for (const PlaneSpecs& plane : planes)
        for (const fullSpecs& track : plane.specs)
            Preferences::setFloat(stored::upgradeDefaultKey(plane.PlaneName, track.upgradeName),
                                  track.Value);
}

// Purchases pass the track's position here, while `UpragedeLevelValues` goes by the track's name,
// so a plane's tracks must be in this same order. Any other index gives an empty `Ref`.
Ref<Text> PlayerUpgradeManager::labelAt(int index) const {
    switch (index) {
        case 0:
            return speedBtnText;
        case 1:
            return fuelBtnText;
        case 2:
            return feverBtnText;
        case 3:
            return shieldBtnText;
    }
    return {};
}

// The match is exact, including case: "speed" gives -1.
int PlayerUpgradeManager::labelIndex(const std::string& upgradeName) {
    const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
    for (int i = 0; i < 4; ++i)
        if (upgradeName == names[i]) return i;
    return -1;
}

// The button is expected on the label's direct parent, so moving the label deeper in the hierarchy
// breaks this.
void PlayerUpgradeManager::setButtonInteractable(const Ref<Text>& label, bool on) {
    SceneObject* holder = label->object().parent();
    if (!holder) throw MissingSceneReference("upgrade label '" + label->name() + "' has no button");
    holder->getComponent<Button>()->interactable = on;
}

// Loads the selected plane only; the other planes keep the levels and values they have in memory.
void PlayerUpgradeManager::UpragedeLevelValues() {
    const auto planeAt = static_cast<std::size_t>(planeIndex);
    PlaneSpecs& plane = planes.at(planeAt);
    for (std::size_t t = 0; t < plane.specs.size(); ++t) {
        fullSpecs& track = plane.specs[t];
        track.upgradedLevel = storedLevel(plane, track);
        // Nothing usable is stored yet, so the current value is stored first and the read below
        // finds it.
        if (storedValue(planeAt, t) <= 0) {
            FloatPref{stored::upgradeValueKey(plane.PlaneName, track.upgradeName)}.set(track.Value);
        }
        track.Value = storedValue(planeAt, t);
        int labelAtIndex = labelIndex(track.upgradeName);
        if (labelAtIndex < 0) continue;  // a track of another name has no label
        Ref<Text> label = labelAt(labelAtIndex);
        // At the top level there is no next price, so the label shows a fixed entry of `Amount`.
        // "Shield" takes entry 3, so its list needs four entries where the others need three; `at`
        // throws on a shorter one.
        if (track.upgradedLevel >= 3) {
            label->text = std::to_string(track.Amount.at(track.upgradeName == "Shield" ? 3 : 2));
            setButtonInteractable(label, false);
        } else {
            label->text =
                std::to_string(track.Amount.at(static_cast<std::size_t>(track.upgradedLevel)));
            setButtonInteractable(label, true);
        }
    }
}

void PlayerUpgradeManager::SetPlane() {
    const auto planeAt = static_cast<std::size_t>(planeIndex);
    PlaneSpecs& plane = planes.at(planeAt);
    // A plane chosen for the first time has nothing stored yet (its values are stored after
    // this, as the levels are shown): its values are the scene's, not none, or it would show an
    // empty tank and stand still until the run's start applied it again.
    auto value = [&](std::size_t track) {
        const float stored = storedValue(planeAt, track);
        return stored > 0 ? stored : plane.specs.at(track).Value;
    };
    PlaneController& controller = *PlaneController::Instance;
    controller.movingSpeed = value(0);
    controller.storeSpeed = value(0);
    controller.transformSpeed = value(0) + 20;
    Slider& fuelBar = *GameLogic::Instance->fuelSider;
    fuelBar.setMaxValue(value(1));
    // The bar is filled to the maximum just set, so the maximum must come first. As a purchase
    // also calls `SetPlane`, buying any upgrade refills both bars.
    fuelBar.setValue(fuelBar.maxValue());
    Slider& boosterBar = *GameLogic::Instance->boosterSlider;
    boosterBar.setMaxValue(value(2));
    boosterBar.setValue(boosterBar.maxValue());
    plane.planeObj->getComponent<PlaneDetection>()->shieldTime = value(3);
}

// `index` is both the track's position and the label's number. Levels 0 to 2 can be bought from,
// each at `Amount[level]`; at level 3 nothing is charged.
void PlayerUpgradeManager::PurchaseUpgrade(int index) {
    upgradeIndex = index;
    PlaneSpecs& plane = planes.at(static_cast<std::size_t>(planeIndex));
    fullSpecs& track = plane.specs.at(static_cast<std::size_t>(index));
    if (track.upgradedLevel <= 2) {
        int price = track.Amount.at(static_cast<std::size_t>(track.upgradedLevel));
        int coins = stored::Coins.get();
        if (coins > price) {
            // Store first: a missing label must never take the coins and give nothing.
            stored::Coins.set(addCoins(coins, -static_cast<long long>(price)));
            track.Value += static_cast<float>(track.increamentValue);
            track.upgradedLevel += 1;
            // Level and value are separate entries and the next wake reads both, so they must
            // change together or the price shown would no longer fit the value flown.
            Preferences::setInt(stored::upgradeLevelKey(plane.PlaneName, track.upgradeName),
                                track.upgradedLevel);
            Preferences::setFloat(stored::upgradeValueKey(plane.PlaneName, track.upgradeName),
                                  track.Value);
            GameManager::Instance->TotalCoinsCollect->text = std::to_string(stored::Coins.get());
            if (track.upgradedLevel <= 2)
                labelAt(index)->text =
                    std::to_string(track.Amount.at(static_cast<std::size_t>(track.upgradedLevel)));
            // `SetPlane` reads the values back from the store, so it has to follow the writes
            // above.
            SetPlane();
        } else {
            notEnughCash->setActive(true);
        }
    }
    // Outside the purchase branch, so a press on a track already at the top also turns its button
    // off.
    if (track.upgradedLevel == 3) setButtonInteractable(labelAt(index), false);
}

}  // namespace contrail
