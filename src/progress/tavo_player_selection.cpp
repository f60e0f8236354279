// The plane-selection screen.
#include "progress/tavo_player_selection.h"

#include "platform/services/audio_system.h"
#include "progress/save_data.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "progress/tavo_save_load.h"
#include "run/game_logic.h"
#include "run/game_manager.h"

namespace contrail {

std::string_view sceneName(Scenes scene) {
    switch (scene) {
        case Scenes::SplashScreen:
            return "SplashScreen";
        case Scenes::MainMenu:
            return "MainMenu";
        case Scenes::LevelSelection:
            return "LevelSelection";
        case Scenes::PlayerSelection:
            return "PlayerSelection";
        case Scenes::GamePlay:
            return "GamePlay";
    }
    return "";
}

namespace {
bool boughtEarlier(const PlayerAttributes& plane) {
    const std::string key = stored::planeNameKey(plane.Name);
    return TextPref{key}.get() == stored::kPlaneUnlocked;
}
}  // namespace

void Tavo_PlayerSelection::start() {
    Instance = *this;
    AudioListener::setPause(false);
    currerncy = stored::Coins.get();
    GetPlayerInfo();
}

void Tavo_PlayerSelection::update() {
    if (async && !async->isDone) {
        Selection_UI.FillBar->setValue(async->progress);
        // The last tenth is the switch itself: show the bar full before it.
        if (async->progress >= 0.9f) Selection_UI.FillBar->setValue(1);
    }
    // `Locked` comes from the scene at every start; the stored mark carries a purchase over.
    if (boughtEarlier(Players.at(static_cast<std::size_t>(current)))) showPlay(true);
}

void Tavo_PlayerSelection::showPlay(bool play) {
    Selection_UI.PlayBtn->object().setActive(play);
    Selection_UI.BuyButton->setActive(!play);
}

void Tavo_PlayerSelection::GetPlayerInfo() {
    const PlayerAttributes& plane = Players.at(static_cast<std::size_t>(current));
    for (std::size_t i = 0; i < Players.size(); ++i)
        Players[i].PlayerObject->setActive(static_cast<int>(i) == current);

    Selection_Elements& ui = Selection_UI;
    // Fill amounts clamp to 0..1, so a rating above 100 shows a full bar and a slider at 100.
    ui.Speed_Bar->setFillAmount(static_cast<float>(plane.Speed) / 100.0f);
    ui.Fuel_Bar->setFillAmount(static_cast<float>(plane.Fuel) / 100.0f);
    ui.Fever_Bar->setFillAmount(static_cast<float>(plane.Booster) / 100.0f);
    ui.Shield_Bar->setFillAmount(static_cast<float>(plane.Shield) / 100.0f);
    ui.Speed->setValue(ui.Speed_Bar->fillAmount() * 100.0f);
    ui.Fuel->setValue(ui.Fuel_Bar->fillAmount() * 100.0f);
    ui.Fever->setValue(ui.Fever_Bar->fillAmount() * 100.0f);
    ui.Shield->setValue(ui.Shield_Bar->fillAmount() * 100.0f);

    if (plane.Locked) {
        showPlay(false);
        ui.BuyButton->child(0).getComponent<Text>()->text = std::to_string(plane.currnecyRequired);
    } else {
        showPlay(true);
    }

    ui.PrevBtn->setActive(current != 0);
    ui.NextBtn->setActive(current != static_cast<int>(Players.size()) - 1);
}

// The arrows are hidden at the ends, so `current` stays within the list.
void Tavo_PlayerSelection::Previous() {
    --current;
    GetPlayerInfo();
}

void Tavo_PlayerSelection::Next() {
    ++current;
    GetPlayerInfo();
}

void Tavo_PlayerSelection::Buy() {
    PlayerAttributes& plane = Players.at(static_cast<std::size_t>(current));
    // Coins may have been spent elsewhere (upgrades) since the screen started.
    currerncy = stored::Coins.get();
    if (currerncy < plane.currnecyRequired) {
        notEnoughCash->setActive(true);
        return;
    }
    currerncy -= plane.currnecyRequired;
    // The purchase is stored whole before any label is touched, so a missing label never takes
    // the coins without handing over the plane.
    stored::Coins.set(currerncy);
    plane.Locked = false;
    const std::string key = stored::planeNameKey(plane.Name);
    TextPref{key}.set(stored::kPlaneUnlocked);
    GameManager::Instance->TotalCoinsCollect->text = std::to_string(currerncy);
    showPlay(true);
}

// The play button is offered only for unlocked planes, so `Locked` is not tested here.
void Tavo_PlayerSelection::PlayLevel() {
    stored::Player.set(current);
    GameManager::Instance->SelectedCar();
    if (SoundsSetting::musicOff) {
        GameManager::Instance->mainMenu->play();
        GameManager::Instance->playerSelectionSound->stop();
    }
    GameLogic::Instance->player =
        Players.at(static_cast<std::size_t>(stored::Player.get())).playerPlane;
}

void Tavo_PlayerSelection::BackBtn() {
    SceneLoader::load(sceneName(PreviousScene));
}

Sequence Tavo_PlayerSelection::LevelStart() {
    if (LoadingSequence) co_await wait(3.0f);
    async = SceneLoader::loadInBackground(kRunScene);
    // An unknown scene gives no load (the engine logs it): nothing to wait for.
    co_await waitUntil([this] { return !async || async->isDone; });
}

void Tavo_PlayerSelection::InitializeGame() {
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::LoadProgress();
}

}  // namespace contrail
