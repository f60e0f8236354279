// Small scene utilities: the start-up loader, the background loader, a one-step fill bar, two
// components without behaviour, and plain records no component uses.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace contrail {

// Picks the first scene: the consent scene until consent has been dealt with.
class loading : public ComponentOf<loading> {
  public:
    static constexpr const char* kConsentScene = "GDPR";
    static constexpr const char* kOtherStartScene = "MainMenu";
    void start() override;
};

// Starts loading the scene with build index 2 in the background whenever it is enabled.
class loadScene : public ComponentOf<loadScene> {
  public:
    void onEnable() override;
};

// Raises its image's fill by one step, one second after start.
class FillImage : public ComponentOf<FillImage> {
  public:
    void start() override;
    Sequence FillBar();
};

class LoadFind : public ComponentOf<LoadFind> {};
class PEDestoryTimed : public ComponentOf<PEDestoryTimed> {};

// Records declared with the utilities; nothing holds or reads them.
struct GameOver {
    std::string Icon;
    std::string Reason;
};
struct Game_Dialogues {
    Ref<SceneObject> LevelComplete, FinalComplete, LevelFailed, ReasonObject;
    Ref<Image> GameOverLogo;
    Ref<Text> GameOverText;
    Ref<SceneObject> GameExit, PauseMenu, HelpScreen, LoadingScreen, Timer;
    Ref<Text> Timer_txt, InstructionText;
};
struct ItemSpawner {
    Ref<SceneObject> Item;
    Ref<Transform> SpawnPoint;
};
struct Objectives_Info {
    Ref<SceneObject> FinishPoint;
    std::string Instruction;
};
enum class RewardTypes { Coins = 0, Other = 1 };
struct Reward_Info {
    RewardTypes RewardType = RewardTypes::Coins;
    int RewardAmount = 0;
};
struct Reward_Data {
    int MinTime = 0, MaxTime = 0;
    std::vector<Reward_Info> RewardInfo;
};
struct Level_Data {
    Ref<SceneObject> LevelObject;
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;
    bool isTimeBased = false;
    int Minutes = 0, Seconds = 0;
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;
};
struct SFX_Objects {
    std::vector<Ref<SceneObject>> BGMusicLoops;
    std::string LevelCompleteSFX, LevelFailedSFX;  // sound clips
    Ref<SceneObject> CountDown;
};
struct Player_Attributes {
    Ref<SceneObject> PlayerObject;
    Ref<SceneObject> PlayerControls;  // group of interface widgets
};
enum class SessionLocation { DEFAULT = 0, MENUS = 1, PLAYERSELECTION = 2, GAMEPLAY = 3 };

}  // namespace contrail
