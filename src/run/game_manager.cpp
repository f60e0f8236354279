// The run controller.
#include "run/game_manager.h"

#include <algorithm>
#include <string>

#include "contact/plane_detection.h"
#include "contact/plane_limits.h"
#include "contact/set_enemies_with_kilometers.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "progress/player_upgrade_manager.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/camera_follow_player.h"
#include "run/game_logic.h"
#include "run/look_at.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"
#include "weapons/bullet_pooling.h"

namespace contrail {

void GameManager::wake() {
    Instance = *this;
    Time::setTimeScale(1);
    // An index that names no plane reads as plane 0 (and is stored so), never an error.
    const auto player = static_cast<std::size_t>(stored::selectedPlane(players.size()));
    SceneObject& chosen = *players.at(player);
    chosen.setActive(true);
    currentPlayer = chosen;
    // Shown from the first frame on, also while an ad holds the scene back from its start.
    TotalCoinsCollect->text = std::to_string(stored::Coins.get());
}

void GameManager::start() {
    SetEnemiesWithKilometers::count = 0;
    isDied = false;
    TotalCoinsCollect->text = std::to_string(stored::Coins.get());
    Time::setTimeScale(1);
    showAdUnlessRemoved(AdsManager::Placements::banner);
}

void GameManager::withAdManager(const std::string& what,
                                const std::function<void(AdsManager&)>& act) {
    // An ad that cannot be shown must not cut short the step that asked for it (a start, a
    // restart, a resume): the failure is logged and the step goes on.
    try {
        if (!AdsManager::instance) {
            Log::warning("No ad manager: " + what);
            return;
        }
        act(*AdsManager::instance);
    } catch (const std::exception& e) {
        Log::error(std::string("Ad placement failed: ") + e.what());
    }
}

void GameManager::showAd(AdsManager::Placements placement) {
    withAdManager("placement " + std::to_string(static_cast<int>(placement)) + " not shown",
                  [placement](AdsManager& ads) { ads.ShowThisPlacementAds(placement); });
}

void GameManager::askForRewardedVideo() {
    withAdManager("no rewarded video asked for", [](AdsManager& ads) { ads.CacheRewardedVideo(); });
}

void GameManager::showAdUnlessRemoved(AdsManager::Placements placement) {
    if (stored::RemoveAds.get() == 0) showAd(placement);
}

void GameManager::GameStart() {
    showAdUnlessRemoved(AdsManager::Placements::mainmenu);
    Time::setTimeScale(1);
    PlayerUpgradeManager::Instance->SetPlane();
    startSequence("StartCountDown", StartCountDown());
    if (SoundsSetting::musicOff) {
        gamePlay->play();
        mainMenu->stop();
    }
    isGameStarted = true;
    EnableScript();
    isDied = false;
}

Sequence GameManager::StartCountDown() {
    for (const char* step : {"3", "2", "1", "GO"}) {
        countDownText->text = step;
        if (SoundsSetting::soundOff) countDown->play();
        co_await wait(1.0f);
    }
    countDownText->object().setActive(false);
    GO();
    stopSequence("StartCountDown");
}

void GameManager::GO() {
    PlaneController::Instance->startMoving = true;
}

void GameManager::EnableScript() {
    for (SceneObject* enemy : findAllWithTag("Enemy"))
        if (auto look = enemy->getComponent<LookAt>()) look->setEnabled(true);
    findWithTag("MainCamera")->getComponent<CameraFollowPlayer>()->setEnabled(true);
}

void GameManager::Pause() {
    pausePanel->setActive(true);
    Time::setTimeScale(0);
}

void GameManager::Resume() {
    Time::setTimeScale(1);
    pausePanel->setActive(false);
    showAdUnlessRemoved(AdsManager::Placements::onpause);
}

void GameManager::RevivePanel(float delay) {
    runOver_ = true;
    if (gamePlayCoins >= 1) {
        coinCollectionParticles->object().setActive(true);
        coinCollectionParticles->play();
        if (SoundsSetting::soundOff) endCoinsSound->play();
    }
    gameOverCoinText->text = std::to_string(gamePlayCoins);
    // The best score only ever rises: a poor run must not lower it.
    float run = GameLogic::Instance->passedKM;
    if (run > stored::BestScore.get()) stored::BestScore.set(run);
    BestScore->text = formatDistancePanel(stored::BestScore.get()) + kDistanceSuffix;
    totalScore->text = formatDistancePanel(stored::KilometersRecord.get()) + kDistanceSuffix;
    callLater("RevivePanel", delay, [this] { RevivePanel(); });
}

void GameManager::playGameOver() {
    if (!SoundsSetting::soundOff) return;
    for (auto& source : SoundsSetting::Instance->btnAudios) source->stop();
    gameOverSound->play();
}

void GameManager::RevivePanel() {
    gamePlay->stop();
    restartPanel->setActive(true);
    Time::setTimeScale(1);
    playGameOver();
    // Once a run, the revive offer opens with the run-over panel, as a part of it (one panel
    // up at a time). The video loads while its countdown runs, so one press plays it.
    if (!reviveOffered_) {
        reviveOffered_ = true;
        revivePanel->setActive(true);
        reviveFillImage->setFillAmount(1);
        revive = true;
        askForRewardedVideo();
    }
}

void GameManager::update() {
    if (!revive) return;
    reviveFillImage->setFillAmount(reviveFillImage->fillAmount() - 0.25f * Time::frameTime());
    if (!barEmpty(reviveFillImage->fillAmount())) return;
    reviveFillImage->setFillAmount(0);
    revivePanel->setActive(false);
    // The run-over panel is up already when the offer opened with it, and its sound played
    // then: a run ends with one run-over sound.
    const bool overUp = restartPanel->activeSelf();
    restartPanel->setActive(true);
    gameOverCoinText->text = std::to_string(gamePlayCoins);
    revive = false;
    Time::setTimeScale(1);
    if (!overUp) playGameOver();
}

void GameManager::ReviveButton() {
    // The run-over panel and a run-over call still pending give way to the revived run.
    cancelCalls("RevivePanel");
    restartPanel->setActive(false);

    revivePanel->setActive(false);
    revive = false;
    isDied = false;
    runOver_ = false;
    SceneObject& plane = *players.at(static_cast<std::size_t>(stored::Player.get()));
    Vec3 p = plane.transform().position();
    auto controller = plane.getComponent<PlaneController>();
    // Where the crash pushed it, but within the lateral limits: it flies from its first frame.
    // Ten back may be off a widened stretch whose limits hold until the next physics step: no
    // wider than the normal width.
    float x = mathf::clamp(p.x, std::max(controller->minPositionLimit, limits::normal.min),
                           std::min(controller->maxpositionLimit, limits::normal.max));
    plane.transform().setPosition({x, p.y, p.z - 10});
    plane.setActive(true);
    controller->movingSpeed = controller->storeSpeed;
    plane.child(0).setActive(true);
    plane.child(1).setActive(false);
    // The crash fire goes out with the wreck: a run that the giant ship ended lit it, and with
    // no respawn to come nothing else would put it out.
    if (Ref<SceneObject> fire = PlaneDetection::Instance->fire) fire->setActive(false);
    plane.getComponent<BoxCollider>()->setEnabled(true);
    for (auto& gun : PlaneDetection::Instance->bulletPoolingObjects)
        gun->getComponent<BulletPooling>()->Fire();
    reviveFillImage->setFillAmount(1);
    GameLogic::Instance->fuelSider->setValue(GameLogic::Instance->fuelSider->maxValue());
    GameLogic::Instance->fuelFill->color = Color::grey();
    PlaneDetection::Instance->hurdleCollider = false;
    EnableScript();
    if (SoundsSetting::musicOff) {
        gamePlay->play();
        mainMenu->stop();
    }

    // Leave the plane as a finished respawn does, and let it fly: otherwise a watched video
    // gives a plane that cannot move, is wrecked by the next hit or flies through enemies.
    hits = 0;
    PlaneDetection::Instance->enemyCollider = false;
    if (auto body = plane.getComponent<RigidBody>()) body->setKinematic(false);
    // Dynamic under the panels, it may have drifted, turned or climbed since the run ended.
    controller->levelOut();
    controller->stop = false;
    GO();
}

void GameManager::Restart() {
    showAdUnlessRemoved(AdsManager::Placements::gameplay);
    pausePanel->setActive(false);
    SceneLoader::load("GamePlay");
    PlayerUpgradeManager::Instance->SetPlane();
}

void GameManager::SelectedCar() {
    const auto player = static_cast<std::size_t>(stored::selectedPlane(players.size()));
    for (std::size_t i = 0; i < players.size(); ++i) players[i]->setActive(i == player);
    PlayerUpgradeManager::Instance->GetCurrentPlane();
    PlayerUpgradeManager::Instance->SetPlane();
    PlayerUpgradeManager::Instance->UpragedeLevelValues();
}

void GameManager::ShowMainMenuAd() {
    if (SoundsSetting::musicOff) {
        mainMenu->play();
        playerSelectionSound->stop();
    }
    showAdUnlessRemoved(AdsManager::Placements::mainmenu);
}

void GameManager::CallPlaneSelectionAd() {
    showAdUnlessRemoved(AdsManager::Placements::onpause);
}

void GameManager::PayCoins(int coins, CoinsFor why) {
    int& balance = coinsFor_[static_cast<std::size_t>(why)];
    balance = addCoins(balance, coins);
    gamePlayCoins = addCoins(gamePlayCoins, coins);
    stored::Coins.set(addCoins(stored::Coins.get(), coins));
    CoinsCollectInGame->text = std::to_string(gamePlayCoins);
    // The HUD's total shows the stored coins; it must not lag behind what a run pays.
    TotalCoinsCollect->text = std::to_string(stored::Coins.get());
}

void GameManager::ShowRewardedVideo() {
    showAd(AdsManager::Placements::rewarded);
}

}  // namespace contrail
