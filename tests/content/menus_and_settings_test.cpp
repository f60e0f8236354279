// The menus by keys, the settings panel and the HUD's lives, in the real scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "contact/plane_detection.h"
#include "content/gameplay_hud.h"
#include "content/gameplay_scene.h"
#include "content/menu_keys.h"
#include "content/menu_scenes.h"
#include "content/scene_fade.h"
#include "content/scene_kit.h"
#include "content/scenes.h"
#include "content/settings_panel.h"
#include "content/stats_panel.h"
#include "platform/engine/time.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/input.h"
#include "platform/ui/button.h"
#include "progress/run_history.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Shared ground for the menu tests: a world with simulated SDKs and registered scenes, and helpers
// that press keys and find buttons by path. No scene is loaded here, so a test can fill the stored
// data first, as the stats tests do.
struct Menus : ::testing::Test {
    TestWorld world;
    void SetUp() override {
        world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
        registerScenes(world.engine().registry());
    }
    // The step gives the new scene its first frame. A test that must see that frame itself loads
    // the scene directly instead.
    void launch(const char* scene) {
        world.engine().loadSceneNow(scene);
        world.step();
    }
    // One frame with the key down and one after its release, so two calls in a row count as two
    // presses and not as one long hold. Whatever the key sets off has had two frames by the time
    // this returns.
    void key(KeyCode k) {
        world.input().press(k);
        world.step();
        world.input().release(k);
        world.step();
    }
    // Null has two causes: there is no active MenuKeys, or there is one but its focus is not
    // shown. Tests use null to mean that the player sees no focus.
    Button* focused() {
        MenuKeys* keys = nullptr;
        world.scene().forEachObject([&](SceneObject& o) {
            // Inactive objects are passed over; should several active ones exist, the last one
            // visited is used.
            if (auto k = o.getComponent<MenuKeys>(); k && o.activeInHierarchy()) keys = k.get();
        });
        return keys && keys->shown() ? keys->focus() : nullptr;
    }
    // Handles a missing focus, so a failed expectation reports a wrong name instead of crashing
    // the test.
    std::string focusName() {
        Button* b = focused();
        return b ? b->object().name() : "";
    }
    // "Parent/Name": the object of that name under a parent of that name.
    SceneObject* object(const std::string& path) {
        // Split at the first slash: "Menu/SettingsButton" gives parent "Menu" and name
        // "SettingsButton". The parent is needed because names repeat, as SettingsButton does
        // under Menu and PausePanel.
        std::string parent = path.substr(0, path.find('/')), name = path.substr(path.find('/') + 1);
        SceneObject* found = nullptr;
        world.scene().forEachObject([&](SceneObject& o) {
            // Only the direct parent is compared, and the first match in visiting order is kept.
            if (!found && o.name() == name && o.parent() && o.parent()->name() == parent)
                found = &o;
        });
        return found;
    }
    // Null both when the path finds no object and when the object found has no Button.
    Button* button(const std::string& path) {
        SceneObject* o = object(path);
        return o ? o->getComponent<Button>().get() : nullptr;
    }
    std::string scene() { return world.scene().name(); }
};

TEST_F(Menus, ArrowsMoveAVisibleFocusEnterPressesEscGoesBack) {
    launch(kMainMenuScene);
    EXPECT_EQ(focused(), nullptr) << "no focus shows before a key is used";
    // The first key only reveals the focus where it stands, on PlayButton; it takes the second
    // Down to move it to SettingsButton.
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "PlayButton") << "the first key shows where the focus is";
    EXPECT_TRUE(focused()->focused);
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "SettingsButton");
    key(KeyCode::Return);
    // Asserted, not expected, because the steps that follow make sense only with the panel up.
    ASSERT_TRUE(SettingsPanel::openNow && SettingsPanel::openNow->isOpen());
    // Only the panel's own buttons can be reached while it is up.
    for (Button* b : MenuKeys::reachable(world.scene()))
        EXPECT_EQ(b->object().parent()->name(), "SettingsPanel") << b->object().name();
    EXPECT_EQ(focusName(), "Music");
    key(KeyCode::Right);
    EXPECT_EQ(focusName(), "Sound");
    key(KeyCode::Return);
    // Despite its name, soundOff is true while sounds are on. One press from the starting state
    // therefore leaves it false, which means silent.
    EXPECT_FALSE(SoundsSetting::soundOff) << "Enter pressed the focused switch";
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "MusicVolumeDown") << "down goes to the nearest row";
    // Two rows further down from MusicVolumeDown, so one row lies between it and FullScreen.
    key(KeyCode::Down);
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "FullScreen");
    key(KeyCode::Escape);
    EXPECT_FALSE(SettingsPanel::openNow) << "Esc closed the settings";
    EXPECT_EQ(scene(), kMainMenuScene);
    EXPECT_EQ(focusName(), "SettingsButton") << "the focus is back where the panel was opened";
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "RateButton") << "and moves on from there";
    // A pointer that moves hides the focus again.
    world.input().moveTo(10, 10);
    // The pointer's move takes effect on the next frame, so the focus is read after a step.
    world.step();
    EXPECT_EQ(focused(), nullptr);
    EXPECT_EQ(world.errors(), 0);
}

// Opened by a click, the settings closed by Esc also give the focus back to SETTINGS.
TEST_F(Menus, AfterSettingsOpenedByAClickEscLeavesTheFocusOnSettings) {
    launch(kMainMenuScene);
    Button* settings = button("Menu/SettingsButton");
    // The button's rect and click are used below, so the test has to stop here if it is not found.
    ASSERT_TRUE(settings);
    const Rect r = settings->rect;
    // Pressed and released in one frame, as a quick click is: the panel is up in that frame.
    world.input().pointerDown(r.x + r.width / 2, r.y + r.height / 2);
    world.input().pointerUp();
    settings->click();  // what the click system does with them
    // The first frame to run after the click, with the press and the release both already in the
    // input.
    world.step();
    ASSERT_TRUE(SettingsPanel::openNow && SettingsPanel::openNow->isOpen());
    key(KeyCode::Escape);
    EXPECT_FALSE(SettingsPanel::openNow);
    // The focus was not showing, so this Down reveals it in place. Had its position been lost, it
    // would begin on PlayButton, as on a fresh menu.
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "SettingsButton");
}

TEST_F(Menus, EscGoesBackFromEveryScreenOfTheRun) {
    launch(kGamePlayScene);
    key(KeyCode::Down);
    EXPECT_EQ(focusName(), "StartButton") << "the start screen's focus begins on START";
    ASSERT_TRUE(button("StartPanel/PlanesButton"));
    // Clicked directly rather than reached by keys, as this test is about the way back and not
    // about moving the focus.
    button("StartPanel/PlanesButton")->click();
    world.step();
    ASSERT_TRUE(GameManager::Instance->playerSelectionPanel->activeSelf());
    // Two Escs undo two levels one at a time: the first closes the planes panel and stays in the
    // scene, the second leaves for the main menu.
    key(KeyCode::Escape);
    EXPECT_FALSE(GameManager::Instance->playerSelectionPanel->activeSelf()) << "planes: back";
    key(KeyCode::Escape);
    EXPECT_EQ(scene(), kMainMenuScene) << "start screen: back to the menu";

    // The last Esc ended in the main menu, so the game-play scene is loaded afresh for the part in
    // flight.
    launch(kGamePlayScene);
    key(KeyCode::Space);
    // Lets the run get well under way, so that the keys below meet a plane in flight and not the
    // start screen.
    world.stepSeconds(5);
    key(KeyCode::Down);
    EXPECT_EQ(focused(), nullptr) << "in flight the keys do not work the menus";
    key(KeyCode::Backspace);
    EXPECT_FALSE(GameManager::Instance->pausePanel->activeSelf()) << "only Esc pauses";
    key(KeyCode::Escape);
    ASSERT_TRUE(GameManager::Instance->pausePanel->activeSelf());
    button("PausePanel/SettingsButton")->click();
    world.step();
    EXPECT_FALSE(GameManager::Instance->pausePanel->activeSelf()) << "one modal panel at a time";
    // The pause panel is hidden while the settings are up, so the stopped clock must not depend on
    // that panel being visible.
    EXPECT_EQ(Time::timeScale(), 0) << "still paused";
    // Again one level per Esc: settings to pause, then pause to flight. If one press closed both,
    // the run would resume behind the player's back.
    key(KeyCode::Escape);
    EXPECT_TRUE(GameManager::Instance->pausePanel->activeSelf()) << "settings: back to pause";
    key(KeyCode::Escape);
    EXPECT_FALSE(GameManager::Instance->pausePanel->activeSelf()) << "pause: resumed";

    world.stepSeconds(4);  // past the ad the resume shows
    // Leaves a trace of fuel, so the run ends through the game's own course over the next 1.5
    // seconds and not by a direct call.
    GameLogic::Instance->fuelSider->setValue(0.001f);
    world.stepSeconds(1.5);
    ASSERT_TRUE(GameManager::Instance->isRunOver());
    key(KeyCode::Escape);
    EXPECT_EQ(scene(), kMainMenuScene) << "the run's end: back to the menu";
    // The time scale is shared by the scenes, so a run that left it at 0 would freeze the menu.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(Menus, TheSettingsPanelStoresWhatItSets) {
    launch(kMainMenuScene);
    button("Menu/SettingsButton")->click();
    world.step();
    // Each click takes off 0.1, so three clicks from the full volume of 1 leave 0.7.
    for (int i = 0; i < 3; ++i) button("SettingsPanel/MusicVolumeDown")->click();
    EXPECT_FLOAT_EQ(stored::MusicVolume.get(1), 0.7f);
    // Ten clicks already reach 0; the two extra ones check the lower limit.
    for (int i = 0; i < 12; ++i) button("SettingsPanel/EffectsVolumeDown")->click();
    EXPECT_FLOAT_EQ(stored::EffectsVolume.get(1), 0.0f) << "stops at silent";
    // Also shows that nothing below 0 was kept behind the limit: a hidden -0.2 would come back as
    // -0.1, not 0.1.
    button("SettingsPanel/EffectsVolumeUp")->click();
    EXPECT_FLOAT_EQ(stored::EffectsVolume.get(1), 0.1f);
    Ref<SceneObject> tune = world.scene().find("MenuMusic");
    ASSERT_TRUE(tune);
    // The stored value reaches the playing tune during a frame, so the volume is compared after a
    // step.
    world.step();
    EXPECT_FLOAT_EQ(tune->getComponent<AudioSource>()->groupVolume, 0.7f);

    // The switches live for the program run only; full screen and reduced motion are stored.
    struct Case {
        // One row per switch: the button's name, a function that reads the present value, and the
        // value it starts with. The lambdas capture nothing, so they fit a plain function pointer.
        const char* button;
        int (*now)();
        int def;
    };
    // In this table 1 stands for ON throughout, including musicOff and vibrationOff, whose names
    // say the opposite. Those two start at 1, the stored ones at 0.
    for (Case c : {Case{"Music", [] { return int(SoundsSetting::musicOff); }, 1},
                   Case{"Vibration", [] { return int(SoundsSetting::vibrationOff); }, 1},
                   Case{"FullScreen", [] { return stored::FullScreen.get(0); }, 0},
                   Case{"ReducedMotion", [] { return stored::ReducedMotion.get(0); }, 0}}) {
        SCOPED_TRACE(c.button);
        Button* b = button(std::string("SettingsPanel/") + c.button);
        ASSERT_TRUE(b);
        // The caption is a text on the button's first child; reordering the children would break
        // this lookup.
        Ref<Text> caption = b->object().child(0).getComponent<Text>();
        EXPECT_NE(caption->text.find(c.def ? "ON" : "OFF"), std::string::npos) << caption->text;
        b->click();
        // Switches hold 0 or 1, so 1 - def is the other state: Music goes from 1 to 0 and
        // FullScreen from 0 to 1. No step comes between the click and the checks, so the value and
        // the caption must both change within the click.
        EXPECT_EQ(c.now(), 1 - c.def);
        EXPECT_NE(caption->text.find(c.def ? "OFF" : "ON"), std::string::npos) << caption->text;
    }
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(Menus, ButtonsClickUnderTheSoundSwitch) {
    launch(kMainMenuScene);
    ASSERT_TRUE(kit::ClickSound::instance);
    // Reads the running total of plays afresh at each call, so the expected numbers below add up
    // over the whole test: 1, 1, 1, 2, 3.
    auto clicks = [] { return kit::ClickSound::instance->source->playCount(); };
    auto press = [&](const char* path) {
        button(path)->click();
        world.step();
    };
    press("Menu/SettingsButton");
    EXPECT_EQ(clicks(), 1);
    // The order matters in both directions: the switch has to change before the click sound is
    // decided on, or turning the sound off would click and turning it on would not.
    press("SettingsPanel/Sound");
    EXPECT_FALSE(SoundsSetting::soundOff);
    EXPECT_EQ(clicks(), 1) << "the press that turns the sound off is silent";
    press("SettingsPanel/MusicVolumeDown");
    EXPECT_EQ(clicks(), 1) << "silent with the sound off";
    press("SettingsPanel/Sound");
    EXPECT_EQ(clicks(), 2) << "the press that turns it on is heard";
    world.engine().loadSceneNow(kGamePlayScene);
    world.step();
    ASSERT_TRUE(kit::ClickSound::instance) << "kept across the load";
    press("StartPanel/PlanesButton");
    // Three, not one: the count carries on from before the load, so the same source is still in
    // use.
    EXPECT_EQ(clicks(), 3);
}

TEST_F(Menus, EveryScreenFadesInFromBlack) {
    for (const char* name : {kMainMenuScene, kGamePlayScene}) {
        SCOPED_TRACE(name);
        // Loaded without launch, whose step would use up the first frame of the fade before it
        // could be looked at.
        world.engine().loadSceneNow(name);
        Ref<SceneFade> fade = world.scene().findObjectOfType<SceneFade>();
        ASSERT_TRUE(fade);
        // Starts above the highest alpha of 1, so the first frame passes the comparison whatever
        // the veil begins with.
        float before = 2;
        for (int frame = 0; frame < 10; ++frame) {
            world.step();
            ASSERT_TRUE(fade->object().activeSelf());
            // Strictly less on each of the ten frames, so a veil that stands still for one frame
            // fails.
            EXPECT_LT(fade->veil->color.a, before) << "frame " << frame;
            before = fade->veil->color.a;
        }
        // Still visible after ten frames, which rules out a veil that vanishes almost at once.
        EXPECT_GT(before, 0.1f);
        // A full fade's length on top of the ten frames already run, so the end is surely passed.
        world.stepSeconds(SceneFade::kSeconds);
        EXPECT_FALSE(fade->object().activeSelf()) << "gone once faded";
        // A veil that is invisible but still blocks presses would leave the screen's buttons dead.
        EXPECT_FALSE(fade->veil->blocksPresses);
    }
}

TEST_F(Menus, TheHudShowsTheLivesLeft) {
    launch(kGamePlayScene);
    SceneObject* lives = object("HUD/Lives");
    ASSERT_TRUE(lives);
    auto& shown = *lives->getComponent<LivesShown>();
    ASSERT_EQ(shown.icons.size(), 9u);  // three icons of three parts
    // Counts icon parts, not lives: a part is lit when its colour is exactly the live one. Each
    // life lights three parts, so 3 lives give 9, 1 gives 3 and 0 gives none.
    auto lit = [&] {
        return std::count_if(shown.icons.begin(), shown.icons.end(),
                             [&](const Ref<Image>& i) { return i->color == shown.live; });
    };
    EXPECT_EQ(lit(), 9);
    // Set directly, without a collision; the step after it lets the HUD read the new number.
    PlaneDetection::Instance->lifes = 1;
    world.step();
    EXPECT_EQ(lit(), 3);
    PlaneDetection::Instance->lifes = 0;
    world.step();
    EXPECT_EQ(lit(), 0);
}

// The STATS panel draws the runs kept: a bar each, the longest the tallest and marked, the
// endings' shares filling the bar between them; Esc closes it.
TEST_F(Menus, StatsDrawTheRunsKeptWithTheBestMarked) {
    const RunRecord runs[] = {{10, 5, "crash", "2027-01-01"},
                              {40, 20, "fuel", "2027-01-02"},
                              {20, 0, "crash", "2027-01-03"},
                              {30, 8, "left", "2027-01-04"}};
    // Added before the scene loads and the panel opens, so that the panel finds them when it
    // draws.
    for (const RunRecord& r : runs) RunHistory::add(r);
    launch(kMainMenuScene);
    button("Menu/StatsButton")->click();
    world.step();
    ASSERT_TRUE(StatsPanel::openNow && StatsPanel::openNow->isOpen());
    StatsPanel& stats = *StatsPanel::openNow;
    int shown = 0;
    // Adds 1 for each active bar. Bars without a run stay inactive, so the sum is the number of
    // runs drawn.
    for (auto& bar : stats.bars) shown += bar->object().activeSelf();
    EXPECT_EQ(shown, 4);
    float tallest = 0;
    for (int i = 0; i < 4; ++i) tallest = std::max(tallest, stats.bars[i]->rect.height);
    EXPECT_EQ(stats.bars[1]->rect.height, tallest);
    // Heights are in proportion to the first number of the record: 10 against the longest run's 40
    // is a quarter. Half a unit of tolerance leaves room for rounding.
    EXPECT_NEAR(stats.bars[0]->rect.height, tallest / 4, 0.5f);
    // y is a bar's top edge and grows downwards, so y plus height is its foot; bars of different
    // heights must share it.
    EXPECT_EQ(stats.bars[0]->rect.y + stats.bars[0]->rect.height,
              stats.bars[1]->rect.y + stats.bars[1]->rect.height)
        << "the bars stand on one line";
    EXPECT_EQ(stats.bars[1]->color, style::accent) << "the best run is marked";
    EXPECT_NE(stats.bars[2]->color, style::accent);
    EXPECT_NE(stats.bestMark->text.find("40.00"), std::string::npos);
    // The second numbers of the four records added up: 5 + 20 + 0 + 8 = 33.
    EXPECT_EQ(stats.coinsTotal->text, "COINS EARNED  33");
    EXPECT_FALSE(stats.coinBars[2]->object().activeSelf()) << "no coins, no bar";
    // Two crashes of four, one out of fuel, none past a ship, one left.
    EXPECT_EQ(stats.shareTexts[0]->text, "CRASH  50%");
    // The shares keep a fixed order, crash, fuel, ship, left, and an ending that did not occur
    // keeps its place with 0%.
    EXPECT_EQ(stats.shareTexts[1]->text, "FUEL  25%");
    EXPECT_EQ(stats.shareTexts[2]->text, "SHIP  0%");
    EXPECT_FALSE(stats.shares[2]->object().activeSelf());
    EXPECT_NEAR(stats.shares[0]->rect.width, 2 * stats.shares[1]->rect.width, 0.01f);
    // From the left edge of the first share to the right edge of the last is 2 + 1 + 0 + 1 = 4
    // quarters, so the shares leave no gap and do not overlap.
    EXPECT_NEAR(stats.shares[3]->rect.x + stats.shares[3]->rect.width - stats.shares[0]->rect.x,
                4 * stats.shares[1]->rect.width, 0.01f);
    // While the panel is up, the menu's buttons behind it must be out of the keys' reach.
    for (Button* b : MenuKeys::reachable(world.scene()))
        EXPECT_EQ(b->object().parent()->name(), "StatsPanel") << b->object().name();
    key(KeyCode::Escape);
    EXPECT_FALSE(StatsPanel::openNow);
    EXPECT_EQ(scene(), kMainMenuScene);
}

TEST_F(Menus, StatsWithNoRunsSayHowToGetSome) {
    // Text that cannot be read as a list must count as having no runs, and must not stop the panel
    // from opening.
    stored::RunHistory.set("not a list");
    launch(kMainMenuScene);
    button("Menu/StatsButton")->click();
    world.step();
    StatsPanel& stats = *StatsPanel::openNow;
    EXPECT_TRUE(stats.empty->object().activeInHierarchy());
    for (auto& bar : stats.bars) EXPECT_FALSE(bar->object().activeSelf());
    EXPECT_EQ(stats.summary->text, "NO RUNS YET");
    // Exactly one warning: the unreadable text is reported, but not again on later reads or
    // frames.
    EXPECT_EQ(world.log().count(LogLevel::Warning, "RunHistory"), 1);
}

}  // namespace
}  // namespace contrail
