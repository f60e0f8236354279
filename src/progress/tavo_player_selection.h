// The plane-selection screen: paging through the planes and their ratings, buying a locked plane
// with coins, and picking the plane for the run (stored as the index "Player").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"
#include "platform/engine/shared_state.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace contrail {

// The game's scenes; each is loaded by the name of its value.
enum class Scenes {
    SplashScreen = 0,
    MainMenu = 1,
    LevelSelection = 2,
    PlayerSelection = 3,
    GamePlay = 4
};

// "SplashScreen", "MainMenu", ...: the name a value loads.
std::string_view sceneName(Scenes scene);

// One plane of the screen; every value comes from the scene.
struct PlayerAttributes {
    std::string Name;  // also the key of its unlock mark
    std::string Info;
    Ref<SceneObject> PlayerObject;                     // the model in the selection view
    Ref<SceneObject> playerPlane;                      // the plane that flies the run
    int Speed = 0, Fuel = 0, Booster = 0, Shield = 0;  // ratings, 0 to 100
    bool Locked = false;
    int LevelRequired = 0;
    int currnecyRequired = 0;  // price in coins
};

// The widgets of the screen.
struct Selection_Elements {
    Ref<SceneObject> LoadingScreen;
    Ref<Slider> FillBar;  // progress of the background load of the run scene
    Ref<Image> Speed_Bar, Fuel_Bar, Fever_Bar, Shield_Bar;
    Ref<Text> InfoText;
    Ref<Slider> Speed, Fuel, Fever, Shield;  // the ratings again, 0 to 100
    Ref<Button> PlayBtn;
    Ref<SceneObject> NextBtn, PrevBtn;
    Ref<SceneObject> BuyButton;  // child 0 carries the price label
    Ref<Text> CashText;
};

class Tavo_PlayerSelection : public ComponentOf<Tavo_PlayerSelection> {
  public:
    static inline Ref<Tavo_PlayerSelection> Instance;  // the screen that started last

    static constexpr const char* kRunScene = "GamePlay";

    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::GamePlay;
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;  // in the order of the stored index "Player"
    int SequenceID = 0;
    bool LoadingSequence = false;  // the background load first waits 3 s
    int LoadingSequenceID = 0;
    Ref<SceneObject> notEnoughCash;

    void start() override;
    void update() override;

    // The screen's buttons.
    void Previous();
    void Next();
    void Buy();
    void PlayLevel();
    void BackBtn();

    void GetPlayerInfo();
    Sequence LevelStart();
    void InitializeGame();

  private:
    void showPlay(bool play);

    std::shared_ptr<BackgroundLoad> async;
    int current = 0;
    int currerncy = 0;
    static inline std::vector<std::string> purchasedCars;

    static inline SharedState::Reset resetShared{[] {
        Instance = {};
        purchasedCars.clear();
    }};
};

}  // namespace contrail
