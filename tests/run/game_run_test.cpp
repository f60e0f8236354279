// A run from the game manager's, the run logic's and the plane's side.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "contact/set_enemies_with_kilometers.h"
#include "progress/stored_keys.h"
#include "run/run_numbers.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;
using P = AdsManager::Placements;

TEST(GameManagerPlanes, TheStoredIndexChoosesThePlaneShown) {
    struct Case {
        int stored;
        int shown;
    };
    for (Case c : {Case{-3, 0}, Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.stored);
        TestWorld world;
        stored::Player.set(c.stored);
        RunFixture run(world);
        EXPECT_EQ(run.planes[c.shown].root->activeSelf(), true);
        EXPECT_EQ(run.planes[1 - c.shown].root->activeSelf(), false);
        EXPECT_EQ(run.gm->currentPlayer.get(), run.planes[c.shown].root);
    }
}

// A damaged or hand-edited index must not make every launch unplayable: it reads as plane 0,
// once, and the repaired index is stored for every later reader.
TEST(GameManagerPlanes, AStoredIndexThatNamesNoPlaneIsPlaneZeroWithOneWarning) {
    for (int bad : {-1, 2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        TestWorld world;
        stored::Player.set(bad);
        RunFixture run(world);
        world.step();
        EXPECT_TRUE(run.planes[0].root->activeSelf());
        EXPECT_FALSE(run.planes[1].root->activeSelf());
        EXPECT_EQ(stored::Player.get(), 0);
        EXPECT_EQ(run.upgrades->planeIndex, 0);
        run.startRun();
        world.stepSeconds(2);
        EXPECT_NEAR(stored::KilometersRecord.get(), 2.0f, 1e-3) << "the run flies";
        run.gm->SelectedCar();
        run.gm->ReviveButtontesting();
        EXPECT_EQ(world.errors(), 0);
        EXPECT_EQ(world.log().count(LogLevel::Warning, "\"Player\""), 1);
    }
}

// A plane chosen for the first time has nothing stored for its upgrades yet: the start screen
// shows its tank full all the same, not empty until the run starts.
TEST(GameManagerPlanes, APlaneChosenForTheFirstTimeShowsItsTankFull) {
    TestWorld world;
    RunFixture run(world);
    world.step();
    stored::Player.set(1);
    run.gm->SelectedCar();
    world.step();
    const auto& plane = run.upgrades->planes.at(1);
    EXPECT_GT(plane.specs.at(1).Value, 0);
    EXPECT_FLOAT_EQ(run.logic->fuelSider->maxValue(), plane.specs.at(1).Value);
    EXPECT_FLOAT_EQ(run.logic->fuelSider->value(), run.logic->fuelSider->maxValue());
    EXPECT_FLOAT_EQ(run.logic->boosterSlider->maxValue(), plane.specs.at(2).Value);
    EXPECT_FLOAT_EQ(PlaneController::Instance->movingSpeed, plane.specs.at(0).Value);
}

struct RunTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    void SetUp() override { world.step(); }
};

TEST_F(RunTest, CountdownThenFlightFourSecondsAfterGameStart) {
    run.gm->GameStart();
    std::vector<std::string> shown;
    for (int f = 0; f < 4 * 60 + 1; ++f) {
        if (shown.empty() || shown.back() != run.gm->countDownText->text)
            shown.push_back(run.gm->countDownText->text);
        EXPECT_EQ(run.plane().controller->startMoving, false) << "frame " << f;
        if (f == 4 * 60 - 1) break;
        world.step();
        if (f % 60 == 58) {
            EXPECT_EQ(run.gm->countDown->playCount(), f / 60 + 1);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO"}));
    world.step();
    EXPECT_TRUE(run.plane().controller->startMoving);
    EXPECT_FALSE(run.gm->countDownText->object().activeSelf());
    EXPECT_TRUE(run.gm->isGameStarted);
    EXPECT_TRUE(run.enemy->getComponent<LookAt>()->enabled());
    EXPECT_TRUE(run.camera->getComponent<CameraFollowPlayer>()->enabled());
    EXPECT_TRUE(run.gm->gamePlay->isPlaying());
}

TEST_F(RunTest, APauseDuringTheCountdownDelaysTheFlightByThePausedTime) {
    run.gm->GameStart();
    world.stepSeconds(2.0);
    run.gm->Pause();
    EXPECT_TRUE(run.gm->pausePanel->activeSelf());
    world.stepSeconds(3.0);
    run.gm->Resume();
    EXPECT_FALSE(run.gm->pausePanel->activeSelf());
    world.step(2 * 60 - 1);
    EXPECT_FALSE(run.plane().controller->startMoving);
    world.step();
    EXPECT_TRUE(run.plane().controller->startMoving);
}

TEST(GameManagerAds, RemoveAdsSuppressesEveryPlacementButTheRewardedVideo) {
    for (int removeAds : {0, 1}) {
        SCOPED_TRACE(removeAds);
        TestWorld world;
        stored::RemoveAds.set(removeAds);
        RunFixture run(world);
        world.step();
        run.gm->GameStart();
        run.gm->Pause();
        run.gm->Resume();
        run.gm->CallPlaneSelectionAd();
        run.gm->ShowRewardedVideo();
        run.gm->Restart();
        auto expected = removeAds ? std::vector<P>{P::rewarded}
                                  : std::vector<P>{P::banner,  P::mainmenu, P::onpause,
                                                   P::onpause, P::rewarded, P::gameplay};
        EXPECT_EQ(run.ads(), expected);
    }
}

TEST(GameManagerAds, AnAdFailureNeverStopsARun) {
    TestWorld world;
    RunFixture run(world);
    world.step();
    destroy(AdsManager::instance->object());
    world.step();
    run.gm->GameStart();  // no ad manager at all: logged, and the run starts
    world.stepSeconds(4.0);
    EXPECT_TRUE(run.plane().controller->startMoving);
    EXPECT_GE(world.log().count(LogLevel::Warning, "No ad manager"), 1);
}

TEST(GameManagerEnd, RunOverWithAndWithoutCoins) {
    for (int coins : {0, 1}) {
        SCOPED_TRACE(coins);
        TestWorld world;
        RunFixture run(world);
        world.step();
        run.gm->gamePlayCoins = coins;
        run.gm->gamePlay->play();
        run.gm->boosterSOund->loop = true;  // an effect sound still going when the run ends
        run.gm->boosterSOund->play();
        run.gm->RevivePanel(1);
        EXPECT_EQ(run.gm->gameOverCoinText->text, std::to_string(coins));
        EXPECT_EQ(run.gm->coinCollectionParticles->isPlaying(), coins == 1);
        EXPECT_EQ(run.gm->endCoinsSound->playCount(), coins);
        // One second later the run-over panel and its sound, once, with the revive offer on
        // it; the offer's countdown lasts four seconds.
        world.stepSeconds(0.95);
        EXPECT_FALSE(run.gm->restartPanel->activeSelf());
        EXPECT_FALSE(run.gm->revivePanel->activeSelf());
        EXPECT_TRUE(run.gm->gamePlay->isPlaying());
        world.stepSeconds(0.05);
        EXPECT_TRUE(run.gm->restartPanel->activeSelf());
        EXPECT_FALSE(run.gm->gamePlay->isPlaying()) << "the run music stops";
        EXPECT_FALSE(run.gm->boosterSOund->isPlaying()) << "and the effect sounds";
        EXPECT_TRUE(run.gm->revivePanel->activeInHierarchy());
        EXPECT_EQ(run.gm->gameOverSound->playCount(), 1);
        world.stepSeconds(3.9);
        EXPECT_TRUE(run.gm->revivePanel->activeInHierarchy()) << "the countdown runs 4 s";
        world.stepSeconds(0.15);
        EXPECT_FALSE(run.gm->revivePanel->activeSelf());
        EXPECT_TRUE(run.gm->restartPanel->activeSelf());
        EXPECT_EQ(run.gm->gameOverSound->playCount(), 1) << "one run-over sound";
        // After a revive, the next end of the run goes straight to the run-over panel.
        run.gm->ReviveButton();
        run.gm->RevivePanel(1);
        world.stepSeconds(1.0);
        EXPECT_TRUE(run.gm->restartPanel->activeSelf());
        EXPECT_FALSE(run.gm->revivePanel->activeSelf());
        EXPECT_EQ(run.gm->gameOverSound->playCount(), 2);
    }
}

TEST(GameManagerEnd, TheBestScoreOnlyRises) {
    struct Case {
        float before, run, after;
    };
    for (Case c : {Case{50, 12.34f, 50}, Case{3.0f, 12.34f, 12.34f}, Case{0, 3.06f, 3.06f}}) {
        SCOPED_TRACE(c.before);
        TestWorld world;
        RunFixture run(world);
        world.step();
        stored::BestScore.set(c.before);
        stored::KilometersRecord.set(c.run);
        run.logic->passedKM = c.run;
        run.gm->RevivePanel(1);
        EXPECT_FLOAT_EQ(stored::BestScore.get(), c.after);
        char best[32];
        std::snprintf(best, sizeof best, "%04.1f km", std::round(c.after * 10) / 10);
        EXPECT_EQ(run.gm->BestScore->text, best);
        std::snprintf(best, sizeof best, "%04.1f km", std::round(c.run * 10) / 10);
        EXPECT_EQ(run.gm->totalScore->text, best);
    }
}

TEST_F(RunTest, TheReviveOfferCountsDownFourSeconds) {
    run.gm->RevivePanel(1);
    world.stepSeconds(1.0);
    ASSERT_TRUE(run.gm->revive);
    EXPECT_TRUE(run.gm->revivePanel->activeSelf());
    world.stepSeconds(4.0);
    EXPECT_FALSE(run.gm->revive);
    EXPECT_FALSE(run.gm->revivePanel->activeSelf());
    EXPECT_TRUE(run.gm->restartPanel->activeSelf());
    EXPECT_LE(run.gm->reviveFillImage->fillAmount(), 0.0f);
    // Once a run: a second end does not offer again.
    run.gm->RevivePanel(1);
    world.stepSeconds(1.0);
    EXPECT_FALSE(run.gm->revive);
}

TEST_F(RunTest, ReviveTenUnitsBackWithFullFuelAndFlyingAgain) {
    run.startRun();
    Transform& t = run.plane().root->transform();
    t.setPosition({1, 5, 250});
    run.logic->fuelSider->setValue(0.01f);
    world.step();  // fuel empty: the run ends
    ASSERT_TRUE(GameManager::isDied);
    EXPECT_FALSE(run.plane().controller->startMoving);
    run.plane().controller->stop = true;
    run.plane().detection->hurdleCollider = run.plane().detection->enemyCollider = true;
    run.plane().root->getComponent<RigidBody>()->setKinematic(true);
    run.gm->hits = 150;
    // Pushed a little past the limits by the crash: revived within them.
    PlaneController& pc = *run.plane().controller;
    t.setPosition({pc.minPositionLimit - 0.03f, t.position().y, t.position().z});
    float z = t.position().z;
    int fired = run.volleys();
    run.gm->ReviveButton();  // before the run-over panel came up
    EXPECT_FLOAT_EQ(t.position().z, z - 10);
    EXPECT_FLOAT_EQ(t.position().x, pc.minPositionLimit);
    EXPECT_FLOAT_EQ(run.logic->fuelSider->value(), run.logic->fuelSider->maxValue());
    EXPECT_EQ(run.logic->fuelFill->color, Color::grey());
    EXPECT_EQ(run.volleys(), fired + 1);
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_EQ(run.gm->hits, 0);
    EXPECT_FALSE(run.plane().detection->hurdleCollider);
    EXPECT_FALSE(run.plane().detection->enemyCollider);
    EXPECT_FALSE(run.plane().root->getComponent<RigidBody>()->isKinematic);
    world.stepSeconds(2.0);
    EXPECT_FALSE(run.gm->restartPanel->activeSelf()) << "the pending run-over panel was cancelled";
    EXPECT_GT(t.position().z, z - 10) << "the plane flies again";
}

// The giant ship at its zone's end lights the crash fire and no respawn follows to put it out:
// the revived plane flies without it.
TEST_F(RunTest, ARevivePutsOutTheCrashFire) {
    run.startRun();
    run.plane().detection->fire->setActive(true);
    run.gm->RevivePanel(1);
    GameManager::isDied = true;
    world.stepSeconds(1.1);
    run.gm->ReviveButton();
    world.step();
    EXPECT_FALSE(run.plane().detection->fire->activeInHierarchy());
}

// The run can end with the plane dynamic and drifting (the giant ship at its zone's end leaves it
// shown and flying): under the panels it turns and climbs on its own. The revived plane comes
// back as a finished respawn leaves it, level and along the track, from the revive on.
TEST_F(RunTest, ARevivedPlaneIsLevelAlongTheTrackAtFlyingHeight) {
    run.startRun();
    Transform& t = run.plane().root->transform();
    const float height = t.position().y;
    RigidBody& body = *run.plane().root->getComponent<RigidBody>();
    body.setKinematic(false);  // as after an earlier respawn
    run.logic->fuelSider->setValue(0.01f);
    world.step();  // fuel empty: the run ends
    ASSERT_TRUE(GameManager::isDied);
    t.setPosition({3, height + 0.4f, t.position().z});
    t.setRotation(Quat::fromEuler(2, -17, 4));
    body.setVelocity({0.3f, 0.05f, 0});
    body.setAngularVelocity({0, -0.13f, 0});
    world.stepSeconds(1.5);

    run.gm->ReviveButton();
    EXPECT_FLOAT_EQ(t.position().y, height);
    EXPECT_NEAR(distance(t.forward(), Vec3::forward()), 0, 1e-4) << "heading along the track";
    EXPECT_NEAR(distance(t.up(), Vec3::up()), 0, 1e-4) << "level";
    EXPECT_EQ(body.velocity(), Vec3::zero());
    EXPECT_EQ(body.angularVelocity(), Vec3::zero());
    float x = t.position().x;
    world.stepSeconds(1.0);
    EXPECT_NEAR(distance(t.forward(), Vec3::forward()), 0, 1e-4);
    EXPECT_FLOAT_EQ(t.position().x, x) << "no drift left over";
}

// Ten back can be off the widened stretch the run ended on, whose limits hold until the next
// physics step: the revived plane comes back within the normal width, not out on the wide part.
TEST_F(RunTest, ARevivedPlaneComesBackWithinTheNormalWidth) {
    run.startRun();
    PlaneController& pc = *run.plane().controller;
    Transform& t = run.plane().root->transform();
    pc.minPositionLimit = -35;  // on a widened stretch
    pc.maxpositionLimit = 35;
    t.setPosition({30, t.position().y, t.position().z});
    run.logic->fuelSider->setValue(0.01f);
    world.step();  // fuel empty: the run ends
    ASSERT_TRUE(GameManager::isDied);
    run.gm->ReviveButton();
    EXPECT_FLOAT_EQ(t.position().x, 20);
    world.step();
    EXPECT_FLOAT_EQ(t.position().x, 20);
}

TEST(GameManagerRestart, RestartWhilePausedStartsAtTimeScaleOne) {
    TestWorld world;
    RunFixture run(world);
    world.step();
    Ref<GameManager> before = GameManager::Instance;
    run.gm->Pause();
    Ref<SceneObject> pausePanel = run.gm->pausePanel;
    run.gm->Restart();
    // The load takes effect after the frame: the old scene's panel is closed by Restart itself.
    ASSERT_TRUE(pausePanel);
    EXPECT_FALSE(pausePanel->activeSelf());
    world.step();
    EXPECT_FALSE(before);
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// GameStart hands the menu's music over to the run's; the scene's start clears the enemy-set
// count a previous run left.
TEST_F(RunTest, GameStartStopsTheMenuMusicAndTheSceneStartClearsTheEnemySetCount) {
    run.gm->mainMenu->play();
    run.gm->GameStart();
    EXPECT_FALSE(run.gm->mainMenu->isPlaying());
    EXPECT_TRUE(run.gm->gamePlay->isPlaying());
    SetEnemiesWithKilometers::count = 4;
    run.gm->Restart();
    world.step(2);
    EXPECT_EQ(SetEnemiesWithKilometers::count, 0);
}

TEST_F(RunTest, Fuel40BlinksFromTenSecondsLeftAndEndsTheRunAt40Seconds) {
    run.startRun();
    ASSERT_FLOAT_EQ(run.logic->fuelSider->maxValue(), 40);
    world.stepSeconds(29.9);
    EXPECT_EQ(run.logic->fuelFill->color, Color::grey());
    EXPECT_FALSE(run.logic->isSequenceRunning("BlinkFuelBar"));
    world.stepSeconds(0.2);
    EXPECT_TRUE(run.logic->isSequenceRunning("BlinkFuelBar"));
    EXPECT_EQ(world.engine().scheduler().runningSequences(), 1u);
    world.stepSeconds(9.8);
    EXPECT_FALSE(GameManager::isDied);
    world.stepSeconds(0.1);
    EXPECT_TRUE(GameManager::isDied);
    EXPECT_FALSE(run.logic->isSequenceRunning("BlinkFuelBar"));
    EXPECT_EQ(run.logic->fuelFill->color, Color::grey());
    EXPECT_TRUE(run.gm->isCallPending("RevivePanel"));
    float km = run.logic->kilometerSlider->value();
    world.stepSeconds(1.0);
    EXPECT_FLOAT_EQ(run.logic->kilometerSlider->value(), km) << "distance stands still";
    EXPECT_TRUE(run.gm->revivePanel->activeSelf());
}

TEST_F(RunTest, TheDistanceIsStoredEveryFrameAndSlowedInTheShipZone) {
    run.startRun();
    world.stepSeconds(2.0);
    EXPECT_NEAR(stored::KilometersRecord.get(), 2.0f, 1e-3);
    EXPECT_EQ(run.logic->kilometerText->text, "2.00 km");
    GameLogic::slowKilometer = true;
    world.stepSeconds(8.0);
    EXPECT_EQ(run.logic->kilometerText->text, "4.00 km");
    SetEnemiesWithKilometers::count = 3;
    run.logic->PlayerReset();  // out of the ship zone: the enemy sets count afresh
    EXPECT_FALSE(GameLogic::slowKilometer);
    EXPECT_EQ(SetEnemiesWithKilometers::count, 0);
}

TEST(GameLogicDistance, ReachingTheBarsEndExtendsItAndPaysOnce) {
    TestWorld world;
    RunFixture run(world, {.kilometerMax = 20});
    world.step();
    EXPECT_FLOAT_EQ(stored::MaxValue.get(), 20);  // absent: the scene's, stored
    run.startRun();
    world.stepSeconds(20.0);
    EXPECT_FLOAT_EQ(run.logic->kilometerSlider->maxValue(), 40);
    EXPECT_FLOAT_EQ(stored::MaxValue.get(), 40);
    EXPECT_EQ(stored::Coins.get(), 500);
    EXPECT_EQ(run.gm->gamePlayCoins, 500);
    EXPECT_EQ(run.gm->TotalCoinsCollect->text, "500");
    world.stepSeconds(5.0);
    EXPECT_EQ(stored::Coins.get(), 500);
    EXPECT_NEAR(run.logic->kilometerSlider->value(), 25, 1e-3);
}

// A stored end the bar cannot use (not above 0, not a number, or so far out that a bonus step
// cannot move it) gives way to the scene's end: bonuses then come one step at a time.
TEST(GameLogicDistance, AStoredEndTheBarCannotUseIsTheScenesEnd) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {0.0f, -5.0f, inf, -inf, 3e38f, 6e8f}) {
        SCOPED_TRACE(bad);
        TestWorld world;
        stored::MaxValue.set(bad);
        RunFixture run(world, {.kilometerMax = 20});
        world.step();
        EXPECT_FLOAT_EQ(run.logic->kilometerSlider->maxValue(), 20);
        EXPECT_FLOAT_EQ(stored::MaxValue.get(), 20);
        run.startRun();
        world.stepSeconds(30.0);
        EXPECT_EQ(stored::Coins.get(), 500);
        EXPECT_FLOAT_EQ(stored::MaxValue.get(), 40);
        EXPECT_LE(world.log().count(LogLevel::Warning, "\"MaxValue\""), 1);
        EXPECT_EQ(world.errors(), 0);
    }
}

// The best-distance marker on the distance bar, as the scene starts: shown only when a best was
// stored before, at the bar's end and the best distance (raised to the last run's first).
TEST(GameLogicDistance, TheBestMarkerStartsAtTheStoredBestOnABarAsLongAsTheDistanceBar) {
    struct Case {
        float best, lastRun, end;
        bool shown;
        float mark, barEnd;
        const char* text;
    };
    for (Case c :
         {Case{0, 0, 0, false, 0, 20, "0.00 km"}, Case{5, 3, 40, true, 5, 40, "5.00 km"},
          Case{0, 7, 60, false, 7, 60, "7.00 km"}, Case{9, 12, 40, true, 12, 40, "12.00 km"}}) {
        SCOPED_TRACE(c.text);
        TestWorld world;
        stored::BestScore.set(c.best);
        stored::KilometersRecord.set(c.lastRun);
        stored::MaxValue.set(c.end);
        RunFixture run(world, {.kilometerMax = 20});
        world.step();
        Slider& marker = *run.logic->indicatorSlider;
        EXPECT_EQ(marker.object().activeSelf(), c.shown);
        EXPECT_FLOAT_EQ(marker.maxValue(), c.barEnd);
        EXPECT_FLOAT_EQ(marker.value(), c.mark);
        EXPECT_EQ(run.logic->indicatorText->text, c.text);
    }
}

// The best-distance sound comes only with a bonus in the very frame the fuel ran out, with this
// run past the best; a bonus in flight is silent, and the marker follows the bar's new end.
TEST(GameLogicDistance, TheBestSoundOnlyWhenTheLastDropOfFuelReachesTheBarsEnd) {
    for (bool outOfFuel : {false, true}) {
        SCOPED_TRACE(outOfFuel);
        TestWorld world;
        RunFixture run(world, {.kilometerMax = 20});
        world.step();
        run.startRun();
        stored::BestScore.set(5);
        if (outOfFuel) run.logic->fuelSider->setValue(run.logic->kilometerSlider->value() + 20);
        world.stepSeconds(20.0);
        ASSERT_FLOAT_EQ(run.logic->kilometerSlider->maxValue(), 40) << "the bonus came";
        EXPECT_FLOAT_EQ(run.logic->indicatorSlider->maxValue(), 40);
        // The run's end, in that frame before the bonus, stored the distance so far as best.
        EXPECT_NEAR(run.logic->indicatorSlider->value(), outOfFuel ? 20 - 1.0f / 60 : 5, 1e-3);
        EXPECT_EQ(GameManager::isDied, outOfFuel);
        EXPECT_EQ(run.gm->bestScoreSound->playCount(), outOfFuel ? 1 : 0);
    }
}

TEST(GameLogicDistance, CoinCountersStopAtTheLargestInteger) {
    EXPECT_EQ(addCoins(INT_MAX - 100, 500), INT_MAX);
    EXPECT_EQ(addCoins(300, -300), 0);
    TestWorld world;
    RunFixture run(world, {.kilometerMax = 1});
    world.step();
    stored::Coins.set(INT_MAX - 100);
    run.gm->gamePlayCoins = INT_MAX - 10;
    run.startRun();
    world.stepSeconds(1.0);
    EXPECT_EQ(stored::Coins.get(), INT_MAX);
    EXPECT_EQ(run.gm->gamePlayCoins, INT_MAX);
    EXPECT_EQ(run.gm->TotalCoinsCollect->text, std::to_string(INT_MAX));
}

TEST(GameLogicDistance, HeavyEnemiesFromTheFirstFrameAtOneHundred) {
    TestWorld world;
    RunFixture run(world, {.kilometerMax = 200});
    world.step();
    run.startRun();
    run.logic->kilometerSlider->setValue(99.99f - 1.0f / 60);
    world.step();
    EXPECT_FALSE(run.logic->heavyEnemies);
    world.step();
    EXPECT_TRUE(run.logic->heavyEnemies);
    EXPECT_FALSE(run.enemy->activeSelf());
    EXPECT_TRUE(run.heavy->activeSelf());
    run.heavy->setActive(false);
    world.step();
    EXPECT_FALSE(run.heavy->activeSelf()) << "switched once";
}

TEST(GameLogicDistance, ARunEndedInTheShipZoneDoesNotSlowTheNext) {
    TestWorld world;
    RunFixture run(world);
    world.step();
    GameLogic::slowKilometer = true;  // the last run ended inside the giant-ship zone
    run.gm->Restart();
    world.step();
    run.startRun();
    world.stepSeconds(4.0);
    EXPECT_NEAR(run.logic->kilometerSlider->value(), 4.0f, 1e-3);
}

struct BoosterTest : RunTest {
    void SetUp() override {
        RunTest::SetUp();
        run.startRun();
        run.plane().controller->runwayCollider = true;
        run.plane().controller->movingSpeed = 30;
    }
};

TEST_F(BoosterTest, DoublesTheSpeedForItsTimeThenRefills) {
    run.logic->EnableBooster(true);
    world.step();
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, 60);
    EXPECT_TRUE(run.plane().detection->boosterParticle->activeSelf());
    EXPECT_TRUE(run.plane().detection->boosterBullet->activeSelf());
    EXPECT_EQ(test::inFlight(*run.plane().boosterGuns[0]), 1);
    EXPECT_TRUE(run.plane().boosterGuns[0]->isCallPending("Fire"));
    EXPECT_FALSE(run.logic->boosterBtn->interactable);
    world.stepSeconds(10.0);
    EXPECT_FALSE(GameLogic::booster);
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, 30);
    EXPECT_FALSE(run.plane().boosterGuns[1]->isCallPending("Fire"));
    // A second's wait, then the bar refills at half a unit a second: twice its maximum (10).
    world.stepSeconds(0.9);
    EXPECT_FALSE(run.logic->enableButton) << "the refill waits a second";
    world.stepSeconds(0.1);
    EXPECT_TRUE(run.logic->enableButton);
    world.stepSeconds(4.0);
    EXPECT_NEAR(run.logic->boosterSlider->value(), 2.0f, 0.02f);
    world.stepSeconds(15.9);
    EXPECT_FALSE(run.logic->boosterBtn->interactable);
    world.stepSeconds(0.2);
    EXPECT_TRUE(run.logic->boosterBtn->interactable);
    EXPECT_FALSE(run.logic->boosterSlider->object().activeSelf());
}

TEST_F(BoosterTest, InTheShipZoneTheSpeedStaysTen) {
    run.plane().detection->gaintShip = true;
    run.plane().controller->movingSpeed = 10;
    run.plane().controller->beforeGaintShip = 30;
    run.logic->EnableBooster(true);
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, 10);
    world.stepSeconds(10.1);
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, 10);
}

TEST_F(BoosterTest, RefusedUnderAShieldBeforeTheControlsOrWhileRunning) {
    run.plane().detection->shield = true;
    run.logic->EnableBooster(true);
    EXPECT_FALSE(GameLogic::booster);
    run.plane().detection->shield = false;
    run.plane().controller->runwayCollider = false;
    run.logic->EnableBooster(true);
    EXPECT_FALSE(GameLogic::booster);
    run.plane().controller->runwayCollider = true;
    run.logic->EnableBooster(true);
    run.logic->EnableBooster(true);  // a second press before the next frame
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, 60);
    world.stepSeconds(10.1);
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, 30);
}

// A plane that is down stands still (a hurdle crash stops it dead): a boost then would take no
// speed as the one to come back to, and the respawned plane would stand in the air once it ends.
TEST_F(BoosterTest, RefusedWhileThePlaneIsDownSoThatItFliesOnAfterItsRespawn) {
    PlaneController& pc = *run.plane().controller;
    pc.movingSpeed = 0;  // as a hurdle crash leaves it
    pc.startMoving = false;
    run.plane().detection->RemainingLifes();
    ASSERT_TRUE(GameManager::isDied);
    world.stepSeconds(1.5);
    run.logic->EnableBooster(true);
    EXPECT_FALSE(GameLogic::booster) << "down";

    world.stepSeconds(2.0 + 10.5);  // the respawn's end, and a booster's time after the press
    ASSERT_FALSE(GameManager::isDied);
    ASSERT_FALSE(GameLogic::booster);
    Transform& t = run.plane().root->transform();
    float z = t.position().z;
    world.stepSeconds(1);
    EXPECT_NEAR(t.position().z, z + pc.storeSpeed, 0.01f) << "flying";
}

TEST_F(RunTest, HeldFireSendsAVolleyEvery14thFrameButNotWhileBoosting) {
    // Frames, not seconds: at a slower game time the volleys come every 14th frame all the same.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        run.logic->DisableShooting();
        world.step(20);  // the gun ready again
        Time::setTimeScale(scale);
        world.step();
        std::vector<int> frames;
        run.logic->EnableShooting();  // the fire button, pressed before this frame's updates
        for (int f = 0; f < 60; ++f) {
            int before = run.volleys();
            world.step();
            if (run.volleys() > before) frames.push_back(f);
        }
        EXPECT_EQ(frames, (std::vector<int>{0, 14, 28, 42, 56}));
    }
    Time::setTimeScale(1);
    // Key P holds fire the same way.
    run.logic->DisableShooting();
    run.input->press(KeyCode::P);
    world.step();
    EXPECT_TRUE(run.logic->isShooting);
    run.input->release(KeyCode::P);
    world.step();
    EXPECT_FALSE(run.logic->isShooting);

    GameLogic::booster = true;
    run.logic->EnableShooting();
    for (int f = 0; f < 30; ++f) {
        int before = run.volleys();
        world.step();
        EXPECT_LE(run.volleys(), before) << "no volley at frame " << f;
    }
}

TEST_F(RunTest, HeldFireWhilePausedSendsNothing) {
    run.logic->EnableShooting();
    world.step();
    int before = run.volleys();
    run.gm->Pause();
    world.step(120);
    EXPECT_EQ(run.volleys(), before);
}

struct SteeringTest : RunTest {
    void SetUp() override {
        RunTest::SetUp();
        run.startRun();
        run.plane().controller->touchControl = true;
        run.plane().controller->transformSpeed = 60;
    }
    Transform& t() { return run.plane().root->transform(); }
    // A drag of `axis` units of "Mouse X" in the next frame, pointer held.
    void drag(float axis) {
        run.input->drag(axis * 10);
        world.step();
    }
};

TEST_F(SteeringTest, TheDragMovesSidewaysWithinTheLimits) {
    float z = t().position().z;
    const float height = t().position().y;
    drag(0);
    EXPECT_FLOAT_EQ(t().position().x, 0);
    EXPECT_GT(t().position().z, z);
    t().setPosition({6.5f, height, t().position().z});
    run.input->pointerDown(0, 0);
    drag(2.0f);  // 2 * dt * 60 = 2 units to the right
    EXPECT_FLOAT_EQ(t().position().x, 7);
    EXPECT_FLOAT_EQ(t().position().y, height);
    // A zone narrows the limits while the plane is far out.
    t().setPosition({20, height, t().position().z});
    drag(0);
    EXPECT_FLOAT_EQ(t().position().x, 7);
    run.plane().controller->stop = true;
    z = t().position().z;
    drag(-1.0f);
    EXPECT_FLOAT_EQ(t().position().z, z);
    EXPECT_LT(t().position().x, 7);
}

// A dynamic plane (after a respawn) is pushed and turned by what it touches. In flight that is
// put right at once: it keeps its flying height and heads along the track, so the ground stays
// beneath it; where a push left it sideways, it stays.
TEST_F(SteeringTest, APushInFlightLeavesThePlaneLevelAtItsHeightAlongTheTrack) {
    RigidBody& body = *run.plane().root->getComponent<RigidBody>();
    const float height = t().position().y;
    body.setKinematic(false);
    world.step();
    const float speed = run.plane().controller->movingSpeed;
    ASSERT_GT(speed, 0);
    t().setPosition({2, 8, t().position().z});
    t().setRotation(Quat::fromEuler(-20, 60, 10));
    body.setVelocity({3, 4, -2});
    body.setAngularVelocity({1, 2, 0});
    world.step();
    const float x = t().position().x;  // where the push left it sideways
    EXPECT_NEAR(x, 2, 0.1f);
    for (int second = 0; second < 5; ++second) {
        SCOPED_TRACE(second);
        float z = t().position().z;
        world.stepSeconds(1);
        EXPECT_FLOAT_EQ(t().position().y, height);
        EXPECT_NEAR(distance(t().forward(), Vec3::forward()), 0, 1e-4);
        EXPECT_NEAR(distance(t().up(), Vec3::up()), 0, 1e-4);
        EXPECT_FLOAT_EQ(t().position().x, x);
        EXPECT_NEAR(t().position().z, z + speed, 0.01f);
    }
}

// Pushed past its limits (a contact, limits that just narrowed), a flying plane is back within
// them at the next frame, steered or not.
TEST_F(SteeringTest, AFlyingPlaneStaysWithinItsLimitsSteeredOrNot) {
    for (bool steered : {true, false}) {
        SCOPED_TRACE(steered);
        run.plane().controller->touchControl = steered;
        t().setPosition({20.5f, t().position().y, t().position().z});
        world.step();
        EXPECT_LE(t().position().x, run.plane().controller->maxpositionLimit);
        t().setPosition({-20.5f, t().position().y, t().position().z});
        world.step();
        EXPECT_GE(t().position().x, run.plane().controller->minPositionLimit);
    }
}

TEST_F(SteeringTest, TheBodyRollsWithTheDragAndLevelsOnRelease) {
    PlaneController& pc = *run.plane().controller;
    ASSERT_LT(4 * pc.rotationSpeed, pc.maxRotation);
    run.input->pointerDown(0, 0);
    drag(3.0f);
    EXPECT_FLOAT_EQ(pc.rotatingObj, 3 * pc.rotationSpeed);
    EXPECT_NEAR(run.plane().body->transform().localEulerAngles().z, 3 * pc.rotationSpeed, 1e-3);
    run.input->pointerUp();
    world.step();
    EXPECT_EQ(run.plane().body->transform().localRotation(), Quat::identity());
    run.input->pointerDown(0, 0);
    drag(1.0f);
    EXPECT_FLOAT_EQ(pc.rotatingObj, 4 * pc.rotationSpeed) << "the roll carries on from before";
    drag(10.0f);
    EXPECT_FLOAT_EQ(pc.rotatingObj, pc.maxRotation) << "clamped";
    // Paused: no motion, but the roll still follows.
    run.gm->Pause();
    Vec3 p = t().position();
    drag(-2.0f);
    EXPECT_EQ(t().position(), p);
}

// Held, the arrow keys or A and D steer as a brisk drag does (a tap only nudges: the rate
// builds up over a fifth of a second), and the body rolls while they do.
TEST_F(SteeringTest, TheArrowKeysAndADSteerAtTheRateOfABriskDrag) {
    PlaneController& pc = *run.plane().controller;
    pc.minPositionLimit = -1000;
    pc.maxpositionLimit = 1000;
    // How far one frame of a drag of the full steering rate moves the plane.
    float x = t().position().x;
    run.input->pointerDown(0, 0);
    drag(Input::steerAxis());
    const float dragStep = t().position().x - x;
    run.input->pointerUp();
    world.step();
    ASSERT_GT(dragStep, 0);
    struct Case {
        KeyCode key;
        float sign;
    };
    for (Case c : {Case{KeyCode::Right, 1}, Case{KeyCode::D, 1}, Case{KeyCode::Left, -1},
                   Case{KeyCode::A, -1}}) {
        SCOPED_TRACE(static_cast<int>(c.key));
        run.input->press(c.key);
        x = t().position().x;
        world.step();
        const float first = (t().position().x - x) * c.sign;
        EXPECT_GT(first, 0);
        EXPECT_LT(first, dragStep / 4) << "a tap nudges";
        EXPECT_NE(pc.rotatingObj, 0) << "the body rolls into the turn";
        world.step(20);
        x = t().position().x;
        world.step();
        EXPECT_NEAR((t().position().x - x) * c.sign, dragStep, 1e-3) << "the full rate";
        EXPECT_FLOAT_EQ(pc.rotatingObj, c.sign > 0 ? pc.maxRotation : pc.minRotation);
        run.input->release(c.key);
        world.step();
        x = t().position().x;
        world.step();
        EXPECT_FLOAT_EQ(t().position().x, x) << "let go, it flies straight at once";
        EXPECT_EQ(run.plane().body->transform().localRotation(), Quat::identity());
    }
    // Both ways at once steer neither way; on the runway the keys do nothing.
    run.input->press(KeyCode::Left);
    run.input->press(KeyCode::Right);
    x = t().position().x;
    world.step(10);
    EXPECT_FLOAT_EQ(t().position().x, x);
    run.input->release(KeyCode::Left);
    pc.touchControl = false;
    world.step(10);
    EXPECT_FLOAT_EQ(t().position().x, x);
}

}  // namespace
}  // namespace contrail
