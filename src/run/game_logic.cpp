// The run's per-frame bookkeeping.
#include "run/game_logic.h"

#include "contact/plane_detection.h"
#include "contact/set_enemies_with_kilometers.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics/box_collider.h"
#include "platform/services/input.h"
#include "platform/services/particle_effect.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"
#include "weapons/bullet_pooling.h"

namespace contrail {

namespace {
constexpr const char* kBlink = "BlinkFuelBar";
// How far the distance bar's end moves at each bonus.
constexpr float kBarStep = 20;
}  // namespace

void GameLogic::start() {
    booster = false;
    // A run that ended in the giant-ship zone must not make the next one score at a quarter.
    slowKilometer = false;
    kilometerSlider->setValue(0);
    player = findWithTag("Player");
    float m = stored::MaxValue.get();
    if (!(m > 0) || !(m + kBarStep > m)) {
        // Not stored yet, or an end no bonus step could move past: the scene's end.
        if (stored::MaxValue.exists() && m != 0)
            Log::warning("Stored \"MaxValue\" is " + stored::shown(m) +
                         ", not an end the distance bar can use; the bar ends at " +
                         stored::shown(kilometerSlider->maxValue()));
        m = kilometerSlider->maxValue();
    }
    stored::MaxValue.set(m);
    kilometerSlider->setMaxValue(m);
    passedKM = stored::KilometersRecord.get();
    indicatorSlider->setMaxValue(stored::MaxValue.get());
    indicatorSlider->object().setActive(stored::BestScore.get() > 0);
    if (stored::BestScore.get() <= passedKM) stored::BestScore.set(passedKM);
    indicatorSlider->setValue(stored::BestScore.get());
    indicatorText->text = formatDistanceFlight(stored::BestScore.get()) + kDistanceSuffix;
}

void GameLogic::update() {
    flightBookkeeping();
    boosterDrain();
    boosterRefill();
    automaticFire();
    fireKey();
}

void GameLogic::flightBookkeeping() {
    if (GameManager::isDied || isFuelEmpty || !PlaneController::Instance->startMoving) return;
    float dt = Time::frameTime();
    fuelSider->setValue(fuelSider->value() - dt);
    // One blink at a time: it restarts itself until it is stopped by name.
    if (fuelSider->value() <= 0.25f * fuelSider->maxValue() && !isSequenceRunning(kBlink))
        startSequence(kBlink, BlinkFuelBar());
    if (barEmpty(fuelSider->value())) {
        fuelSider->setValue(fuelSider->minValue());
        GameManager::Instance->RevivePanel(1);
        player->getComponent<PlaneController>()->startMoving = false;
        GameManager::isDied = true;
        fuelFill->color = Color::grey();
        stopSequence(kBlink);
    }
    kilometerSlider->setValue(kilometerSlider->value() + (slowKilometer ? 0.25f * dt : dt));
    if (barAt(kilometerSlider->value(), kilometerSlider->maxValue()))
        kilometerSlider->setValue(kilometerSlider->maxValue());
    float km = kilometerSlider->value();
    if (!heavyEnemies && km >= 100) EnableHeavyEnemies();
    kilometerText->text = formatDistanceFlight(km) + kDistanceSuffix;
    stored::KilometersRecord.set(km);
    passedKM = stored::KilometersRecord.get();
    // The end moves one step past the distance, once: an end that a step cannot move (float
    // precision) would otherwise pay the bonus again every frame.
    if (km == kilometerSlider->maxValue() && kilometerSlider->maxValue() + kBarStep > km) {
        float newMax = kilometerSlider->maxValue() + kBarStep;
        stored::MaxValue.set(newMax);
        kilometerSlider->setMaxValue(newMax);
        indicatorSlider->setMaxValue(newMax);
        indicatorSlider->setValue(stored::BestScore.get());
        GameManager& gm = *GameManager::Instance;
        gm.PayCoins(500, GameManager::CoinsFor::Distance);
        gm.TotalCoinsCollect->text = std::to_string(stored::Coins.get());
        if (GameManager::isDied && stored::KilometersRecord.get() > stored::BestScore.get()) {
            if (SoundsSetting::soundOff) gm.bestScoreSound->play();
            indicatorText->text = formatDistanceFlight(stored::BestScore.get()) + kDistanceSuffix;
        }
    }
}

void GameLogic::boosterDrain() {
    if (!booster) return;
    boosterSlider->object().setActive(true);
    boosterSlider->setValue(boosterSlider->value() - Time::frameTime());
    boosterBtn->interactable = false;
    if (barEmpty(boosterSlider->value())) {
        boosterSlider->setValue(boosterSlider->minValue());
        booster = false;
        callLater("EnableBoosterButton", 1.0f, [this] { EnableBoosterButton(); });
        StopBooster();
    }
}

void GameLogic::boosterRefill() {
    if (!enableButton) return;
    boosterSlider->setValue(boosterSlider->value() + 0.5f * Time::frameTime());
    if (barAt(boosterSlider->value(), boosterSlider->maxValue())) {
        boosterSlider->setValue(boosterSlider->maxValue());
        enableButton = false;
        boosterBtn->interactable = true;
        boosterSlider->object().setActive(false);
    }
}

void GameLogic::automaticFire() {
    // Counted in frames; a paused game counts none, or held fire would pile up volleys that
    // never fly.
    if (booster || Time::timeScale() == 0) return;
    if (isShooting && timeToShoot <= 0) {
        timeToShoot = 2;
        for (auto& gun : PlaneDetection::Instance->bulletPoolingObjects)
            gun->getComponent<BulletPooling>()->Fire();
    }
    timeToShoot -= 0.15f;
}

void GameLogic::fireKey() {
    if (Input::keyPressed(KeyCode::P)) isShooting = true;
    if (Input::keyReleased(KeyCode::P)) isShooting = false;
}

void GameLogic::EnableHeavyEnemies() {
    heavyEnemies = true;
    for (auto& e : normalEnemies) e->setActive(false);
    for (auto& e : HeavyEnemies) e->setActive(true);
}

void GameLogic::EnableBooster(bool val) {
    // A second start before the first has run would double the speed twice, for good.
    if (booster) return;
    if (PlaneDetection::Instance->shield || !PlaneController::Instance->runwayCollider) return;
    // A plane that is down stands still: the speed to come back to would be none, and the plane
    // would stand in the air once the boost is over.
    if (GameManager::isDied) return;
    booster = val;
    StartBooster();
}

void GameLogic::StartBooster() {
    auto controller = player->getComponent<PlaneController>();
    auto detection = player->getComponent<PlaneDetection>();
    if (PlaneDetection::Instance->gaintShip) {
        controller->beforeBooster = controller->beforeGaintShip;
        shipArea = true;
    } else {
        controller->beforeBooster = controller->movingSpeed;
        controller->movingSpeed *= 2;
    }
    detection->boosterParticle->setActive(true);
    detection->boosterParticle->getComponent<ParticleEffect>()->play();
    if (Ref<SceneObject> guns = PlaneDetection::Instance->boosterBullet) {
        guns->setActive(true);
        for (SceneObject* gun : guns->children()) gun->getComponent<BulletPooling>()->Fire();
    }
    if (SoundsSetting::soundOff) GameManager::Instance->boosterSOund->play();
}

void GameLogic::StopBooster() {
    auto controller = player->getComponent<PlaneController>();
    auto detection = player->getComponent<PlaneDetection>();
    // Back to the speed of where the plane is now, not of where the boost began: a boost that
    // began in a giant ship's zone may end after the ship is sunk or the zone is left (then the
    // plane's own speed, kept in beforeBooster), and one that began outside may end inside it.
    controller->movingSpeed =
        PlaneDetection::Instance->gaintShip ? kShipZoneSpeed : controller->beforeBooster;
    shipArea = false;
    detection->boosterParticle->setActive(false);
    detection->boosterParticle->getComponent<ParticleEffect>()->stop();
    if (Ref<SceneObject> guns = PlaneDetection::Instance->boosterBullet) {
        guns->setActive(false);
        for (SceneObject* gun : guns->children()) gun->getComponent<BulletPooling>()->CancleFire();
    }
    player->getComponent<BoxCollider>()->setEnabled(true);
    GameManager::Instance->boosterSOund->stop();
}

Sequence GameLogic::BlinkFuelBar() {
    fuelFill->color = Color::green();
    co_await wait(0.1f);
    fuelFill->color = Color::red();
    co_await wait(0.1f);
    startSequence(kBlink, BlinkFuelBar());
}

void GameLogic::PlayerReset() {
    slowKilometer = false;
    PlaneDetection::Instance->gaintShip = false;
    SetEnemiesWithKilometers::count = 0;
    auto controller = player->getComponent<PlaneController>();
    controller->movingSpeed = speedLeavingShipZone();
    // The speed a respawn comes back to is the plane's own, never a boosted one.
    controller->storeSpeed = PlaneController::Instance->beforeGaintShip;
}

float GameLogic::speedLeavingShipZone() const {
    // A boost under way outside the zone doubles the plane's own speed, as it does anywhere.
    const float own = PlaneController::Instance->beforeGaintShip;
    return booster ? 2 * own : own;
}

}  // namespace contrail
