// The real scenes, driven through their buttons as a player would: from launch through consent
// and the menu to a run, the pause menu's way back to the menu, and the plane selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "contact/plane_detection.h"
#include "content/gameplay_scene.h"
#include "content/menu_scenes.h"
#include "content/scenes.h"
#include "content/video_button.h"
#include "platform/engine/time.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/audio_source.h"
#include "platform/services/files.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/save_data.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "progress/tavo_player_selection.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

struct SceneFlow : ::testing::Test {
    TestWorld world;
    void SetUp() override {
        world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
        registerScenes(world.engine().registry());
    }
    void launch(const char* scene = firstSceneName()) {
        world.engine().loadSceneNow(scene);
        world.step();
    }
    // Clicks the active button on the object of that name; false when there is none.
    bool press(const std::string& name) {
        bool pressed = false;
        world.scene().forEachObject([&](SceneObject& o) {
            if (pressed || o.name() != name || !o.activeInHierarchy()) return;
            if (auto b = o.getComponent<Button>()) pressed = b->click();
        });
        world.step();
        return pressed;
    }
    std::string scene() { return world.scene().name(); }
};

TEST_F(SceneFlow, FromLaunchThroughConsentAndTheMenuToAFlightAndBack) {
    launch();
    EXPECT_EQ(scene(), kSplashScene) << "the title card is seen first";
    ASSERT_TRUE(world.scene().find("Title"));
    world.stepSeconds(SplashCard::kSeconds - 0.2);
    EXPECT_EQ(scene(), kSplashScene) << "for a moment";
    world.stepSeconds(0.3);
    EXPECT_EQ(scene(), kConsentScene) << "the splash screen's loader goes on to consent";
    ASSERT_TRUE(press("YesButton"));
    world.stepSeconds(3);  // the form loads, shows and (headless) is answered
    ASSERT_EQ(scene(), kMainMenuScene);
    ASSERT_TRUE(press("PlayButton"));
    ASSERT_EQ(scene(), kGamePlayScene);
    ASSERT_TRUE(press("StartButton"));
    world.stepSeconds(5);
    ASSERT_TRUE(PlaneController::Instance);
    EXPECT_TRUE(PlaneController::Instance->startMoving) << "flying after the countdown";

    ASSERT_TRUE(press("PauseButton"));
    EXPECT_EQ(Time::timeScale(), 0);
    ASSERT_TRUE(press("MenuButton"));
    world.step();
    EXPECT_EQ(scene(), kMainMenuScene);
    EXPECT_EQ(Time::timeScale(), 1) << "the menu runs in normal time";
    EXPECT_EQ(world.errors(), 0);
}

// WATCH A VIDEO pressed before a video is ready counts: the button says one is loading, and the
// video plays as soon as it is, while the offer is up. Pressed again, or never, nothing doubles.
TEST_F(SceneFlow, AVideoPressedBeforeItIsReadyPlaysWhenItIs) {
    launch();
    world.stepSeconds(SplashCard::kSeconds + 0.1);
    ASSERT_TRUE(press("YesButton"));
    world.stepSeconds(3);
    ASSERT_TRUE(press("PlayButton"));
    ASSERT_TRUE(press("StartButton"));
    world.stepSeconds(5);
    GameLogic::Instance->fuelSider->setValue(0.001f);
    world.stepSeconds(1.1);  // out of fuel: the offer, the video asked for as it opens
    ASSERT_TRUE(GameManager::Instance->revivePanel->activeInHierarchy());
    auto* ads = dynamic_cast<sdk::SimulatedAds*>(sdk::Ads::current());
    ASSERT_NE(ads, nullptr);
    ASSERT_FALSE(ads->isLoaded(sdk::AdType::RewardedVideo)) << "still loading";
    ASSERT_TRUE(press("VideoButton"));
    Ref<SceneObject> button = world.scene().find("VideoButton");
    EXPECT_EQ(button->child(0).getComponent<Text>()->text, VideoButton::kLoading);
    auto videosShown = [&] {
        const std::string shown = "show(" + std::to_string(sdk::AdType::RewardedVideo) + ")";
        return std::count(ads->calls().begin(), ads->calls().end(), shown);
    };
    ASSERT_EQ(videosShown(), 0);
    world.stepSeconds(2);
    EXPECT_EQ(videosShown(), 1) << "the video plays once it is ready, once";
    EXPECT_EQ(button->child(0).getComponent<Text>()->text, VideoButton::kReady);
}

// The giant ship at its zone's end ends a run with lives left on the HUD: the offer and the
// run-over panel say why the run ended, whichever way it did.
TEST_F(SceneFlow, TheRevivePanelSaysWhyTheRunEnded) {
    struct Case {
        const char* why;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"OUT OF FUEL", [] { GameLogic::Instance->fuelSider->setValue(0.001f); }},
        {"THE GIANT SHIP GOT THROUGH",
         [] {
             PlaneController::Instance->stop = true;
             GameManager::Instance->RevivePanel(1);
             GameManager::isDied = true;
             PlaneDetection::Instance->RemainingLifes();
         }},
        {"NO LIVES LEFT",
         [] {
             PlaneDetection::Instance->lifes = 0;
             PlaneDetection::Instance->RemainingLifes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        launch(kGamePlayScene);
        ASSERT_TRUE(press("StartButton"));
        world.stepSeconds(5);
        c.end();
        world.stepSeconds(1.2);
        ASSERT_TRUE(GameManager::Instance->revivePanel->activeInHierarchy());
        Ref<SceneObject> why = world.scene().find("EndReason");
        ASSERT_TRUE(why);
        EXPECT_EQ(why->getComponent<Text>()->text, c.why);
    }
}

// With one mouse the left button steers and the right one fires: held, the guns fire while a
// drag steers; released, they stop; beneath a panel it fires nothing.
TEST_F(SceneFlow, TheRightMouseButtonFiresWhileTheLeftSteers) {
    launch(kGamePlayScene);
    ASSERT_TRUE(press("StartButton"));
    world.stepSeconds(5);
    world.input().buttonDown(1);
    world.step();
    EXPECT_TRUE(GameLogic::Instance->isShooting);
    world.input().pointerDown(700, 300);  // the left button steers meanwhile
    world.input().drag(40);
    world.step();
    world.input().pointerUp();
    world.step();
    EXPECT_TRUE(GameLogic::Instance->isShooting) << "the right button still holds fire";
    world.input().buttonUp(1);
    world.step();
    EXPECT_FALSE(GameLogic::Instance->isShooting);
    GameManager::Instance->Pause();
    world.step();
    world.input().buttonDown(1);
    world.step();
    EXPECT_FALSE(GameLogic::Instance->isShooting) << "beneath the pause panel";
    world.input().buttonUp(1);
    world.step();
}

TEST_F(SceneFlow, TheMenusMusicPlaysUntilItsSwitchTurnsItOff) {
    launch(kMainMenuScene);
    Ref<SceneObject> tune = world.scene().find("MenuMusic");
    ASSERT_TRUE(tune);
    EXPECT_TRUE(tune->getComponent<AudioSource>()->isPlaying());
    ASSERT_TRUE(press("SettingsButton"));
    ASSERT_TRUE(press("Music"));
    EXPECT_FALSE(SoundsSetting::musicOff) << "music off";
    EXPECT_FALSE(tune->activeInHierarchy());
}

TEST_F(SceneFlow, APlaneBoughtOnTheStartScreenIsTheOneThatFlies) {
    stored::Coins.set(2000);
    launch(kGamePlayScene);
    ASSERT_TRUE(press("PlanesButton"));
    ASSERT_TRUE(press("NextButton"));
    ASSERT_TRUE(press("BuyButton"));
    EXPECT_EQ(stored::Coins.get(), 500);
    ASSERT_TRUE(press("PlayButton"));
    EXPECT_EQ(stored::Player.get(), 1);
    ASSERT_TRUE(press("StartButton"));
    world.stepSeconds(5);
    SceneObject& flying = PlaneController::Instance->object();
    EXPECT_TRUE(flying.activeInHierarchy());
    EXPECT_GT(flying.transform().position().z, 10);
    EXPECT_EQ(world.errors(), 0);
}

// The screen starts on its first plane whichever is selected, keeps the plane it showed last
// while the scene lasts, and marks the selected one.
TEST_F(SceneFlow, ThePlanesPanelStartsOnTheFirstPlaneAndMarksTheSelectedOne) {
    auto onShow = [&] {
        int shown = -1, count = 0;
        const auto& players = Tavo_PlayerSelection::Instance->Players;
        for (std::size_t i = 0; i < players.size(); ++i)
            if (players[i].PlayerObject->activeInHierarchy()) {
                shown = static_cast<int>(i);
                ++count;
            }
        return count == 1 ? shown : -1;
    };
    auto marked = [&] {
        int count = 0;
        world.scene().forEachObject([&](SceneObject& o) {
            if (o.name() == "SelectedMark" && o.activeInHierarchy()) ++count;
        });
        return count;
    };
    Preferences::setString("Hornet", "Unlocked");
    stored::Player.set(1);
    launch(kGamePlayScene);
    ASSERT_TRUE(press("PlanesButton"));
    ASSERT_TRUE(Tavo_PlayerSelection::Instance);
    EXPECT_EQ(onShow(), 0) << "not the stored plane";
    EXPECT_EQ(marked(), 0) << "the plane on show is not the selected one";
    ASSERT_TRUE(press("NextButton"));
    EXPECT_EQ(marked(), 1);
    ASSERT_TRUE(press("PrevButton"));
    ASSERT_TRUE(press("PlayButton"));
    EXPECT_EQ(stored::Player.get(), 0);
    ASSERT_TRUE(press("PlanesButton"));
    EXPECT_EQ(onShow(), 0);
    EXPECT_EQ(marked(), 1) << "the plane picked last";
    ASSERT_TRUE(press("NextButton"));
    EXPECT_EQ(marked(), 0);
    ASSERT_TRUE(press("BackButton"));
    ASSERT_TRUE(press("PlanesButton"));
    EXPECT_EQ(onShow(), 1) << "the plane it showed last";
    EXPECT_EQ(world.errors(), 0);
}

// A modal panel takes every press on the screen but on its own buttons: nothing of the game
// beneath it (the HUD's pause and fire buttons) reacts.
TEST_F(SceneFlow, AModalPanelTakesEveryPressButOnItsOwnButtons) {
    launch(kGamePlayScene);
    ASSERT_TRUE(press("StartButton"));
    world.stepSeconds(5);
    auto hudButtons = [&] {
        std::vector<Button*> out;
        for (const char* name : {"PauseButton", "FireButton"})
            if (Ref<SceneObject> o = world.scene().find(name))
                if (auto b = o->getComponent<Button>()) out.push_back(b.get());
        return out;
    };
    ASSERT_FALSE(hudButtons().empty());
    auto centre = [](const Button& b) {
        return std::pair{b.rect.x + b.rect.width / 2, b.rect.y + b.rect.height / 2};
    };
    for (Button* b : hudButtons()) {
        auto [x, y] = centre(*b);
        ASSERT_EQ(Button::at(world.scene(), x, y), b) << "in flight " << b->object().name();
    }

    GameManager::Instance->Pause();
    world.step();
    for (Button* b : hudButtons()) {
        auto [x, y] = centre(*b);
        EXPECT_EQ(Button::at(world.scene(), x, y), nullptr) << "paused " << b->object().name();
    }
    EXPECT_EQ(Button::at(world.scene(), 640, 325)->object().name(), "ResumeButton");
    world.input().pointerDown(120, 676);  // held on the fire button, beneath the panel
    world.step(3);
    EXPECT_FALSE(GameLogic::Instance->isShooting) << "the fire button beneath the panel";
    world.input().pointerUp();
    world.step();
    // Esc and a press on the fire button in one frame: the press was made on the panel, which
    // the player saw; resuming under it does not make it a press on the fire button.
    world.input().press(KeyCode::Escape);
    world.input().pointerDown(120, 676);
    world.step();
    world.input().release(KeyCode::Escape);
    ASSERT_FALSE(GameManager::Instance->pausePanel->activeSelf()) << "Esc resumed";
    world.step(3);
    EXPECT_FALSE(GameLogic::Instance->isShooting) << "a press made on the panel";
    world.input().pointerUp();
    world.stepSeconds(4);  // past the ad the resume shows

    GameLogic::Instance->fuelSider->setValue(0.001f);
    world.stepSeconds(1.5);  // out of fuel: the run-over panel with the revive offer on it
    ASSERT_TRUE(GameManager::Instance->revivePanel->activeInHierarchy());
    EXPECT_TRUE(GameManager::Instance->restartPanel->activeInHierarchy());
    for (Button* b : hudButtons()) {
        auto [x, y] = centre(*b);
        EXPECT_EQ(Button::at(world.scene(), x, y), nullptr) << "offer " << b->object().name();
    }
    EXPECT_EQ(Button::at(world.scene(), 1000, 280), nullptr) << "the offer's empty part";
    EXPECT_EQ(Button::at(world.scene(), 1100, 420)->object().name(), "VideoButton");
    EXPECT_EQ(Button::at(world.scene(), 500, 510)->object().name(), "RestartButton");
}

// B is the booster button's key: it boosts where a click on the button would, and not while the
// button waits for its refill or lies beneath a panel (under the revive offer, a boost brought
// the giant ship just left back to life, warning and all).
TEST_F(SceneFlow, TheBoosterKeyDoesWhatAClickOnTheBoosterButtonWould) {
    launch(kGamePlayScene);
    ASSERT_TRUE(press("StartButton"));
    for (int i = 0; i < 60 * 30 && !PlaneController::Instance->runwayCollider; ++i) world.step();
    ASSERT_TRUE(PlaneController::Instance->runwayCollider) << "the controls are handed over";
    auto pressB = [&] {
        world.input().press(KeyCode::B);
        world.step();
        world.input().release(KeyCode::B);
        world.step();
        return GameLogic::booster;
    };
    GameManager::Instance->Pause();
    world.step();
    EXPECT_FALSE(pressB()) << "paused";
    GameManager::Instance->Resume();
    world.stepSeconds(4);  // past the ad the resume shows
    ASSERT_TRUE(pressB()) << "in flight";
    world.stepSeconds(10.5);
    ASSERT_FALSE(GameLogic::booster) << "spent";
    ASSERT_FALSE(GameLogic::Instance->boosterBtn->interactable);
    EXPECT_FALSE(pressB()) << "while it refills";
    world.stepSeconds(21);
    ASSERT_TRUE(GameLogic::Instance->boosterBtn->interactable) << "refilled";

    GameLogic::Instance->fuelSider->setValue(0.001f);
    world.stepSeconds(1.5);  // out of fuel: the revive offer
    ASSERT_TRUE(GameManager::Instance->revivePanel->activeInHierarchy());
    EXPECT_FALSE(pressB()) << "under the revive offer";
}

TEST_F(SceneFlow, EveryNotEnoughCoinsNoteClosesByItself) {
    // The upgrade's note on the start screen, and the plane panel's on a plane too dear.
    const std::vector<std::vector<std::string>> presses = {
        {"Speed"}, {"PlanesButton", "NextButton", "BuyButton"}};
    for (const auto& steps : presses) {
        SCOPED_TRACE(steps.front());
        stored::Coins.set(0);
        launch(kGamePlayScene);
        for (const auto& name : steps) ASSERT_TRUE(press(name)) << name;
        Ref<SceneObject> note = world.scene().find("NotEnoughCash");
        ASSERT_TRUE(note) << "the note shows";
        world.stepSeconds(2);
        EXPECT_FALSE(note->activeSelf());
    }
}

// Opening the planes panel loads the save file, and makes it on a first launch; an edited one
// is reset there, and each later opening loads it again.
TEST_F(SceneFlow, OpeningThePlanesPanelLoadsTheSaveFile) {
    const std::string path = (world.dataDir() / "SavedGame.json").string();
    launch(kGamePlayScene);
    EXPECT_FALSE(files::exists(path));
    ASSERT_TRUE(press("PlanesButton"));
    EXPECT_EQ(world.log().count(LogLevel::Info, "New Game Creation Successful --> " + path), 1);
    ASSERT_TRUE(SaveData::Instance);
    const std::optional<std::string> made = files::readText(path);
    ASSERT_TRUE(made);
    EXPECT_NE(made->find("\"hashOfSaveData\": \""), std::string::npos) << *made;

    ASSERT_TRUE(press("BackButton"));
    std::string edited = *made;
    edited.replace(edited.find("\"Coins\": 0"), 10, "\"Coins\": 9");
    ASSERT_TRUE(files::writeTextAtomic(path, edited));
    ASSERT_TRUE(press("PlanesButton"));
    EXPECT_EQ(world.log().count(LogLevel::Warning, "Resetting your progress"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "Game Load Successful --> " + path), 1);
    EXPECT_EQ(files::readText(path), made);
    EXPECT_EQ(world.errors(), 0);
}

}  // namespace
}  // namespace contrail
