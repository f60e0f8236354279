// The run controller of the game-play scene: which plane is shown, start and countdown, pause,
// the end of a run, the revive after a rewarded video, and restart.
#pragma once

#include <array>

#include <functional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"
#include "platform/engine/shared_state.h"
#include "platform/services/audio_source.h"
#include "platform/services/particle_effect.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace contrail {

class GameManager : public ComponentOf<GameManager> {
  public:
    static inline Ref<GameManager> Instance;

    std::vector<Ref<SceneObject>> players;  // plane models, by the stored plane index
    Ref<SceneObject> menuPanel;
    Ref<SceneObject> playerSelectionPanel;
    Ref<SceneObject> gameOverPanel;
    Ref<SceneObject> revivePanel;
    Ref<SceneObject> restartPanel;
    Ref<SceneObject> pausePanel;
    Ref<SceneObject> touchPad;
    Ref<Text> CoinsCollectInGame;
    Ref<Text> TotalCoinsCollect;
    Ref<Text> countDownText;
    Ref<Text> gameOverCoinText;
    Ref<Text> BestScore;
    Ref<Text> totalScore;
    Color BlinkMaterial;  // a material is its colour here
    Ref<Image> reviveFillImage;
    Ref<Image> buzzerImage;
    Ref<Image> buzzerLightImages;
    Ref<Slider> boosterSlider;
    Ref<ParticleEffect> enemyDestroy;
    Ref<ParticleEffect> coinCollectionParticles;
    Ref<AudioSource> countDown;
    Ref<AudioSource> gamePlay;
    Ref<AudioSource> mainMenu;
    Ref<AudioSource> button;
    Ref<AudioSource> shieldSound;
    Ref<AudioSource> enemyShootSound;
    Ref<AudioSource> playerDestroySound;
    Ref<AudioSource> enemyDestroySound;
    Ref<AudioSource> boosterSOund;
    Ref<AudioSource> endCoinsSound;
    Ref<AudioSource> ReviveSound;
    Ref<AudioSource> fuelPickSound;
    Ref<AudioSource> bestScoreSound;
    Ref<AudioSource> shipSound;
    Ref<AudioSource> gameOverSound;
    Ref<AudioSource> playerSelectionSound;
    Ref<AudioSource> buzzerSound;
    std::vector<Ref<AudioSource>> explosionSounds;
    std::vector<Ref<AudioSource>> shootSounds;
    static inline bool isDied = false;
    static inline bool enemyDied = false;
    bool revive = false;
    int hits = 0;
    int gamePlayCoins = 0;
    Ref<SceneObject> currentPlayer;
    bool isGameStarted = false;

    void wake() override;
    void start() override;
    void update() override;

    void GameStart();
    Sequence StartCountDown();
    void GO();
    void EnableScript();
    void Pause();
    void Resume();
    void GameStartedBool(bool value) { isGameStarted = value; }
    void RevivePanel(float delay);
    void RevivePanel();
    void ReviveButton();
    void ReviveButtontesting() { ReviveButton(); }
    void Restart();
    void SelectedCar();
    void ShowMainMenuAd();
    void CallPlaneSelectionAd();
    void ShowRewardedVideo();
    // What a run's coins are paid for, so that its end can say where they came from.
    enum class CoinsFor { Distance, Hits, Ships, Pickups };
    // A payment during the run: the run's coins and the stored "Coins" both grow by `coins`
    // (saturating), and the run's coin label shows the new count.
    void PayCoins(int coins, CoinsFor why);
    // The run's coins so far by what they were paid for, in the order of `CoinsFor`.
    int coinsFor(CoinsFor why) const { return coinsFor_[static_cast<std::size_t>(why)]; }
    // From the end of the run (`RevivePanel(delay)`) until a revive: the plane stays down.
    bool isRunOver() const { return runOver_; }

  private:
    std::array<int, 4> coinsFor_{};
    // Asks the ad manager for a placement. An ad never stops the game: a missing manager or a
    // failure inside it is logged and the caller goes on.
    void showAd(AdsManager::Placements placement);
    void showAdUnlessRemoved(AdsManager::Placements placement);
    // The same, for a rewarded video to be ready when the revive offer's button is pressed.
    void askForRewardedVideo();
    void withAdManager(const std::string& what, const std::function<void(AdsManager&)>& act);
    void playGameOver();

    bool reviveOffered_ = false;  // the revive offer opens once per run
    bool runOver_ = false;

    static inline SharedState::Reset resetShared{[] {
        Instance = {};
        isDied = false;
        enemyDied = false;
    }};
};

}  // namespace contrail
