// Upgrades: stored per plane, bought with coins, applied to the run.
#include "progress/player_upgrade_manager.h"

#include "contact/plane_detection.h"
#include "platform/engine/scene_object.h"
#include "platform/services/preferences.h"
#include "platform/ui/button.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"

namespace contrail {

void PlayerUpgradeManager::wake() {
    Instance = *this;
    if (deletAllPrefs) Preferences::deleteAll();
    GetCurrentPlane();
    SetValuesForPlanes();
    UpragedeLevelValues();
}

void PlayerUpgradeManager::GetCurrentPlane() {
    planeIndex = stored::Player.get();
}

void PlayerUpgradeManager::SetValuesForPlanes() {
    for (const PlaneSpecs& plane : planes)
        for (const fullSpecs& track : plane.specs)
            Preferences::setFloat(stored::upgradeDefaultKey(plane.PlaneName, track.upgradeName),
                                  track.Value);
}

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

int PlayerUpgradeManager::labelIndex(const std::string& upgradeName) {
    const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
    for (int i = 0; i < 4; ++i)
        if (upgradeName == names[i]) return i;
    return -1;
}

void PlayerUpgradeManager::setButtonInteractable(const Ref<Text>& label, bool on) {
    SceneObject* holder = label->object().parent();
    if (!holder) throw MissingSceneReference("upgrade label '" + label->name() + "' has no button");
    holder->getComponent<Button>()->interactable = on;
}

void PlayerUpgradeManager::UpragedeLevelValues() {
    PlaneSpecs& plane = planes.at(static_cast<std::size_t>(planeIndex));
    for (fullSpecs& track : plane.specs) {
        track.upgradedLevel =
            Preferences::getInt(stored::upgradeLevelKey(plane.PlaneName, track.upgradeName));
        std::string valueKey = stored::upgradeValueKey(plane.PlaneName, track.upgradeName);
        if (Preferences::getFloat(valueKey) <= 0) Preferences::setFloat(valueKey, track.Value);
        track.Value = Preferences::getFloat(valueKey);
        int labelAtIndex = labelIndex(track.upgradeName);
        if (labelAtIndex < 0) continue;  // a track of another name has no label
        Ref<Text> label = labelAt(labelAtIndex);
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
    PlaneSpecs& plane = planes.at(static_cast<std::size_t>(planeIndex));
    auto value = [&](std::size_t track) {
        return Preferences::getFloat(
            stored::upgradeValueKey(plane.PlaneName, plane.specs.at(track).upgradeName));
    };
    PlaneController& controller = *PlaneController::Instance;
    controller.movingSpeed = value(0);
    controller.storeSpeed = value(0);
    controller.transformSpeed = value(0) + 20;
    Slider& fuelBar = *GameLogic::Instance->fuelSider;
    fuelBar.setMaxValue(value(1));
    fuelBar.setValue(fuelBar.maxValue());
    Slider& boosterBar = *GameLogic::Instance->boosterSlider;
    boosterBar.setMaxValue(value(2));
    boosterBar.setValue(boosterBar.maxValue());
    plane.planeObj->getComponent<PlaneDetection>()->shieldTime = value(3);
}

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
            Preferences::setInt(stored::upgradeLevelKey(plane.PlaneName, track.upgradeName),
                                track.upgradedLevel);
            Preferences::setFloat(stored::upgradeValueKey(plane.PlaneName, track.upgradeName),
                                  track.Value);
            GameManager::Instance->TotalCoinsCollect->text = std::to_string(stored::Coins.get());
            if (track.upgradedLevel <= 2)
                labelAt(index)->text =
                    std::to_string(track.Amount.at(static_cast<std::size_t>(track.upgradedLevel)));
            SetPlane();
        } else {
            notEnughCash->setActive(true);
        }
    }
    if (track.upgradedLevel == 3) setButtonInteractable(labelAt(index), false);
}

}  // namespace contrail
