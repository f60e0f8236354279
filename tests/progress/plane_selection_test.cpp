// The plane-selection screen, in the game-play scene it ships in: paging and the view, buying
// planes, picking the plane for the run, the way back, the background load and the save file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "content/plane_catalog.h"
#include "content/plane_selection.h"
#include "platform/services/audio_system.h"
#include "progress/save_data.h"
#include "progress/stored_keys.h"
#include "progress/tavo_player_selection.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// The miniature game-play scene with a third plane, a start screen with the button that opens
// the selection panel, and the panel itself. `tweak` changes the screen before it starts.
struct SelectionScene {
    // `change` is stored in `tweak` before the constructor body runs, because `loadScene` calls
    // `build`, and `build` calls `tweak`. A test that passes a change sees it applied once the
    // constructor returns.
    explicit SelectionScene(std::function<void(Tavo_PlayerSelection&)> change = {})
        : tweak(std::move(change)) {
        world.loadScene(
            "GamePlay", [this](Scene& s) { build(s); }, 4);
        world.step();
    }

    // Runs on every load of GamePlay, not just the first: `Restart` in a test brings the scene
    // back through here. It assigns `startPanel`, `openButton` and `ui` anew, so the helpers below
    // work after a reload, while a reference a test took before the reload does not.
    void build(Scene& s) {
        // The fixture has to build its two planes, `gm` and `upgrades` first, since the lines
        // below clone one plane and append to the lists of the other two.
        run.build(s);
        SceneObject& third = s.clone(*run.planes[1].root);
        third.setName("Kestrel");
        run.gm->players.push_back(third);
        // A copy, so the catalog itself keeps its entry. Only the name and the object change; the
        // rest of Kestrel's specs are Hornet's.
        auto specs = planeCatalog()[1];
        specs.PlaneName = "Kestrel";
        specs.planeObj = third;
        // The third plane must stand at the same index, 2, in `gm->players` and in
        // `upgrades->planes`, because picking a plane uses one index for both.
        run.upgrades->planes.push_back(specs);
        startPanel = &s.create("StartPanel");
        openButton = &s.create("PlanesButton", startPanel).addComponent<Button>();
        ui = buildPlaneSelectionPanel(s, *run.gm, *run.upgrades, *startPanel, *openButton);
        // Comes after the panel is built, so a change can edit the finished `Players` list, and
        // before the constructor's `step`, so the screen runs its first frame with the changed
        // values.
        if (tweak) tweak(*ui.selection);
    }

    // The step after the click gives the screen one frame to bring its buttons and bars up to date
    // before a test looks at them.
    void open() {
        ASSERT_TRUE(openButton->click());
        world.step();
    }
    // These helpers look through `ui` at each call instead of keeping a pointer, so they follow
    // the panel that the latest `build` made.
    Tavo_PlayerSelection& sel() { return *ui.selection; }
    const Selection_Elements& widgets() { return ui.selection->Selection_UI; }
    SceneObject* notEnoughCash() { return ui.notEnoughCash; }
    bool playShown() { return ui.play->object().activeSelf(); }
    bool buyShown() { return ui.buy->object().activeSelf(); }
    std::string price() { return ui.buy->object().child(0).getComponent<Text>()->text; }
    // The purchase mark is a saved string under the plane's name: "Unlocked" once bought, and
    // empty as long as it is not.
    std::string mark(const char* plane) { return Preferences::getString(plane); }

    std::function<void(Tavo_PlayerSelection&)> tweak;
    TestWorld world;
    // `run` is made from `world`, so it must stay declared after it. The fixture's own scene
    // building is off, because `build` calls `run.build` inside the load that adds the third plane
    // and the panel.
    RunFixture run{world, {.build = false}};
    SceneObject* startPanel = nullptr;
    Button* openButton = nullptr;
    PlaneSelectionPanel ui;
};

TEST(PlaneSelection, OpeningTheScreenShowsTheFirstPlaneWithItsMusic) {
    SelectionScene scene;
    EXPECT_FALSE(scene.ui.panel->activeSelf());
    // Paused on purpose beforehand: the check that the listener is not paused would otherwise pass
    // even if opening the screen did nothing about it.
    AudioListener::setPause(true);
    scene.open();
    EXPECT_FALSE(scene.startPanel->activeSelf());
    EXPECT_TRUE(scene.ui.panel->activeSelf());
    EXPECT_EQ(Tavo_PlayerSelection::Instance.get(), &scene.sel());
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_TRUE(scene.run.gm->playerSelectionSound->isPlaying());
    EXPECT_FALSE(scene.run.gm->mainMenu->isPlaying());
    EXPECT_EQ(scene.run.ads().back(), AdsManager::Placements::onpause);
    // The content: one plane per plane of the run, the first one free.
    ASSERT_EQ(scene.sel().Players.size(), 3u);
    // The screen's list runs parallel to the run's planes, so entry 2 must point at the very
    // object in `gm->players[2]`, the cloned one.
    EXPECT_EQ(scene.sel().Players[1].Name, "Hornet");
    EXPECT_EQ(scene.sel().Players[2].playerPlane.get(), scene.run.gm->players[2].get());
    EXPECT_TRUE(scene.playShown());
    EXPECT_FALSE(scene.buyShown());
}

TEST(PlaneSelection, PagingShowsEachPlaneItsRatingsPriceAndArrows) {
    SelectionScene scene;
    scene.open();
    struct Step {
        void (Tavo_PlayerSelection::*action)();  // null: as opened
        int index;
        bool play;
        const char* price;  // on the buy button when it shows
        bool prev, next;
    };
    // Walks to the last plane and back, so both ends and the middle are met: index 0 has only the
    // next arrow, index 2 only the previous one, and index 1 is reached from either side.
    const Step steps[] = {
        {nullptr, 0, true, "", false, true},
        {&Tavo_PlayerSelection::Next, 1, false, "1500", true, true},
        {&Tavo_PlayerSelection::Next, 2, false, "3000", true, false},
        {&Tavo_PlayerSelection::Previous, 1, false, "1500", true, true},
        {&Tavo_PlayerSelection::Previous, 0, true, "", false, true},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.index);
        if (st.action) (scene.sel().*st.action)();
        // `Next` and `Previous` change the index, and the play and buy buttons follow in the frame
        // after, so the checks need this step.
        scene.world.step();
        const auto& players = scene.sel().Players;
        for (std::size_t i = 0; i < players.size(); ++i)
            EXPECT_EQ(players[i].PlayerObject->activeSelf(), static_cast<int>(i) == st.index);
        const PlayerAttributes& p = players[static_cast<std::size_t>(st.index)];
        const auto& w = scene.widgets();
        // Ratings go from 0 to 100 and fills from 0 to 1, while the sliders take the rating as it
        // is. The cast comes before the division so that a rating of 55 gives 0.55 and not the
        // whole number 0.
        EXPECT_FLOAT_EQ(w.Speed_Bar->fillAmount(), static_cast<float>(p.Speed) / 100);
        EXPECT_FLOAT_EQ(w.Fuel_Bar->fillAmount(), static_cast<float>(p.Fuel) / 100);
        EXPECT_FLOAT_EQ(w.Fever_Bar->fillAmount(), static_cast<float>(p.Booster) / 100);
        EXPECT_FLOAT_EQ(w.Shield_Bar->fillAmount(), static_cast<float>(p.Shield) / 100);
        EXPECT_FLOAT_EQ(w.Speed->value(), static_cast<float>(p.Speed));
        EXPECT_FLOAT_EQ(w.Shield->value(), static_cast<float>(p.Shield));
        EXPECT_EQ(scene.playShown(), st.play);
        EXPECT_EQ(scene.buyShown(), !st.play);
        if (!st.play) {
            EXPECT_EQ(scene.price(), st.price);
        }
        EXPECT_EQ(w.PrevBtn->activeSelf(), st.prev);
        EXPECT_EQ(w.NextBtn->activeSelf(), st.next);
    }
    // The better plane rates higher than the first one everywhere.
    const auto& a = scene.sel().Players[0];
    const auto& b = scene.sel().Players[1];
    EXPECT_GT(b.Speed, a.Speed);
    EXPECT_GT(b.Fuel, a.Fuel);
    EXPECT_GT(b.Booster, a.Booster);
    EXPECT_GT(b.Shield, a.Shield);
}

TEST(PlaneSelection, OnePlaneShowsNeitherArrow) {
    // Only the screen's list is cut to one entry; the run still has its three planes. With index 0
    // both first and last, neither arrow has anywhere to lead.
    SelectionScene scene([](Tavo_PlayerSelection& s) { s.Players.resize(1); });
    scene.open();
    EXPECT_FALSE(scene.widgets().PrevBtn->activeSelf());
    EXPECT_FALSE(scene.widgets().NextBtn->activeSelf());
    EXPECT_EQ(scene.world.errors(), 0);
}

TEST(PlaneSelection, RatingsOutsideTheScaleClampTheirBars) {
    SelectionScene scene([](Tavo_PlayerSelection& s) {
        s.Players[0].Speed = 150;
        s.Players[0].Fuel = 100;
        s.Players[0].Booster = 55;
        s.Players[0].Shield = -20;
    });
    scene.open();
    const auto& w = scene.widgets();
    struct Case {
        Ref<Image> bar;
        Ref<Slider> slider;
        float fill;
    };
    // One value above the scale, one on its edge, one inside and one below. Speed 150 fills the
    // bar to 1 and sets the slider to 100, Booster 55 gives 0.55 and 55, and Shield -20 gives 0
    // for both.
    for (const Case& c : {Case{w.Speed_Bar, w.Speed, 1}, Case{w.Fuel_Bar, w.Fuel, 1},
                          Case{w.Fever_Bar, w.Fever, 0.55f}, Case{w.Shield_Bar, w.Shield, 0}}) {
        EXPECT_FLOAT_EQ(c.bar->fillAmount(), c.fill);
        EXPECT_FLOAT_EQ(c.slider->value(), c.fill * 100);
    }
}

TEST(PlaneSelection, BuyingTakesThePriceOnlyWhenTheBalanceCoversIt) {
    struct Case {
        int coins;
        bool bought;
        int after;
    };
    // Hornet costs 1500. One coin less is refused and leaves 1499, the exact price is enough and
    // leaves 0, and 4000 leaves 2500.
    for (const Case& c : {Case{1499, false, 1499}, Case{1500, true, 0}, Case{4000, true, 2500}}) {
        SCOPED_TRACE(c.coins);
        SelectionScene scene;
        stored::Coins.set(c.coins);
        scene.open();
        scene.sel().Next();
        scene.world.step();
        ASSERT_TRUE(scene.buyShown());
        ASSERT_TRUE(scene.ui.buy->click());
        // Checked with no step after the click: the coins, the saved mark, `Locked` and both
        // buttons must all have changed by the time `click` returns.
        EXPECT_EQ(stored::Coins.get(), c.after);
        EXPECT_EQ(scene.notEnoughCash()->activeSelf(), !c.bought);
        EXPECT_EQ(scene.mark("Hornet"), c.bought ? "Unlocked" : "");
        EXPECT_EQ(scene.sel().Players[1].Locked, !c.bought);
        EXPECT_EQ(scene.playShown(), c.bought);
        EXPECT_EQ(scene.buyShown(), !c.bought);
        if (c.bought) {
            EXPECT_EQ(scene.run.gm->TotalCoinsCollect->text, std::to_string(c.after));
        }
        // Nothing else is unlocked along with it.
        EXPECT_EQ(scene.mark("Kestrel"), "");
    }
}

// `Buy` has to read the stored balance at the moment of the purchase. A balance remembered from
// opening the screen would be 2000 and would wrongly cover the 1500, although the upgrades have
// already taken 1200 of it.
TEST(PlaneSelection, BuyingReadsTheBalanceLeftByUpgradesAndRuns) {
    SelectionScene scene;
    stored::Coins.set(2000);
    scene.open();
    // Two speed levels bought on the start screen leave 800.
    scene.run.upgrades->PurchaseUpgrade(0);
    scene.run.upgrades->PurchaseUpgrade(0);
    ASSERT_EQ(stored::Coins.get(), 800);
    scene.sel().Next();
    scene.sel().Buy();
    EXPECT_TRUE(scene.notEnoughCash()->activeSelf());
    EXPECT_EQ(stored::Coins.get(), 800);
    EXPECT_EQ(scene.mark("Hornet"), "");
    // A run's earnings, stored meanwhile, count as well.
    stored::Coins.set(1600);
    scene.sel().Buy();
    EXPECT_EQ(stored::Coins.get(), 100);
    EXPECT_EQ(scene.mark("Hornet"), "Unlocked");
}

// No coins are stored, so each `Buy` is refused and shows the note. It is still there after 1.0 s
// and gone after 1.6 s, which puts its lifetime between the two.
TEST(PlaneSelection, TheNotEnoughCoinsNoteClosesAfterAMomentOrOnAClick) {
    SelectionScene scene;
    scene.open();
    scene.sel().Next();
    SceneObject& note = *scene.notEnoughCash();
    scene.sel().Buy();
    scene.world.stepSeconds(1.0);
    EXPECT_TRUE(note.activeSelf());
    scene.world.stepSeconds(0.6);
    EXPECT_FALSE(note.activeSelf());

    scene.sel().Buy();
    scene.world.stepSeconds(1.0);
    ASSERT_TRUE(note.getComponent<Button>()->click());
    EXPECT_FALSE(note.activeSelf());
    // Shown again, it keeps its full moment: the wait of the showing before is gone.
    scene.sel().Buy();
    // The showing before was closed 1.0 s into its wait. Were that wait still running, it would
    // end within these 0.6 s and take the new note with it.
    scene.world.stepSeconds(0.6);
    EXPECT_TRUE(note.activeSelf());
    scene.world.stepSeconds(1.0);
    EXPECT_FALSE(note.activeSelf());
}

TEST(PlaneSelection, APlaneBoughtInAnEarlierStartIsOfferedToFly) {
    SelectionScene scene;
    stored::Coins.set(1500);
    scene.open();
    scene.sel().Next();
    scene.sel().Buy();
    // A reference to the panel object itself, since `ui.panel` is reassigned by the rebuild. It
    // turns empty when the old scene goes, which proves that the restart really happened.
    Ref<SceneObject> before = *scene.ui.panel;
    scene.run.gm->Restart();  // a new start of the scene: `Locked` comes from the content again
    scene.world.step();
    ASSERT_FALSE(before);
    scene.open();
    scene.sel().Next();
    // The fresh content still says locked here, so the play button shown after the next step can
    // only come from the saved mark.
    ASSERT_TRUE(scene.sel().Players[1].Locked);
    scene.world.step();
    EXPECT_TRUE(scene.playShown());
    EXPECT_FALSE(scene.buyShown());
    EXPECT_EQ(stored::Coins.get(), 0);
    // The one next to it was not bought.
    scene.sel().Next();
    scene.world.step();
    EXPECT_TRUE(scene.buyShown());
}

TEST(PlaneSelection, PlayPicksThePlaneOnShowForTheRun) {
    for (bool music : {true, false}) {
        SCOPED_TRACE(music);
        SelectionScene scene;
        // With this flag true the click on play starts `mainMenu` once more, with false it does
        // not; the play count below tells the two apart.
        SoundsSetting::musicOff = music;
        // Exactly the prices of both planes, 1500 and 3000, so that the third one can be bought
        // and picked.
        stored::Coins.set(4500);
        scene.open();
        scene.sel().Next();
        scene.sel().Buy();
        scene.sel().Next();
        scene.sel().Buy();
        scene.world.step();
        ASSERT_TRUE(scene.playShown());
        int menuPlays = scene.run.gm->mainMenu->playCount();
        ASSERT_TRUE(scene.ui.play->click());
        EXPECT_EQ(stored::Player.get(), 2);
        EXPECT_EQ(scene.run.logic->player.get(), scene.sel().Players[2].playerPlane.get());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(scene.run.gm->players[static_cast<std::size_t>(i)]->activeSelf(), i == 2);
        EXPECT_EQ(scene.run.upgrades->planeIndex, 2);
        EXPECT_EQ(scene.run.gm->mainMenu->playCount(), menuPlays + (music ? 1 : 0));
        EXPECT_FALSE(scene.run.gm->playerSelectionSound->isPlaying());
        // Back on the start screen, ready to fly.
        EXPECT_FALSE(scene.ui.panel->activeSelf());
        EXPECT_TRUE(scene.startPanel->activeSelf());
        EXPECT_EQ(scene.world.errors(), 0);
    }
}

TEST(PlaneSelection, ThePlanePickedLastFliesAlsoWhenItWasShownBefore) {
    SelectionScene scene;
    stored::Coins.set(1500);
    scene.open();
    scene.sel().Next();
    scene.sel().Buy();
    ASSERT_TRUE(scene.ui.play->click());  // the second plane
    scene.world.step();
    scene.open();
    // Picking the second plane switched the first one off, so this choice has to switch on an
    // object that has already been active once, and not one shown for the first time.
    scene.sel().Previous();
    ASSERT_TRUE(scene.ui.play->click());  // and back to the first, which was shown at the start
    scene.world.step();
    test::PlaneRig& first = scene.run.planes[0];
    // Both `Instance` references moved to the second plane's parts with the first pick, and must
    // come back with this one.
    EXPECT_EQ(PlaneController::Instance.get(), first.controller);
    EXPECT_EQ(PlaneDetection::Instance.get(), first.detection);
    float z = first.root->transform().position().z;
    scene.run.startRun();
    scene.world.stepSeconds(1);
    EXPECT_GT(first.root->transform().position().z, z + 1) << "the plane on show flies";
}

TEST(PlaneSelection, BackClosesThePanelInItsOwnSceneAndLoadsAnyOther) {
    SelectionScene scene;
    scene.open();
    // Stays set only while the scene lives on, so it tells a panel that was merely hidden from one
    // that was rebuilt by a reload.
    Ref<SceneObject> panel = *scene.ui.panel;
    ASSERT_TRUE(scene.ui.back->click());
    scene.world.step();
    EXPECT_TRUE(panel);  // no reload
    EXPECT_FALSE(scene.ui.panel->activeSelf());
    EXPECT_TRUE(scene.startPanel->activeSelf());
    EXPECT_TRUE(scene.run.gm->mainMenu->isPlaying());
    EXPECT_FALSE(scene.run.gm->playerSelectionSound->isPlaying());

    for (Scenes target : {Scenes::SplashScreen, Scenes::MainMenu, Scenes::LevelSelection,
                          Scenes::PlayerSelection}) {
        std::string name(sceneName(target));
        SCOPED_TRACE(name);
        // Each target needs an entry in the registry before the click can load it; one empty
        // object is enough, as only the scene's name is checked.
        scene.world.engine().registry().add(name, static_cast<int>(target),
                                            [](Scene& s) { s.create("menu"); });
        scene.sel().PreviousScene = target;
        scene.open();
        ASSERT_TRUE(scene.ui.back->click());
        scene.world.step();
        EXPECT_EQ(scene.world.scene().name(), name);
        // The target scene has no panel, so GamePlay is loaded again for the next round, which
        // then sets `PreviousScene` on the newly built screen.
        scene.world.engine().loadSceneNow("GamePlay");
        scene.world.step();
    }
}

// Starts the screen's LevelStart inside a frame, as a button of the scene would, and records
// the fill bar at the end of every frame, the frame that switches scenes included.
struct LoadProbe : ComponentOf<LoadProbe> {
    Ref<Tavo_PlayerSelection> screen;
    // The vector belongs to the test, because the probe is destroyed together with its scene and
    // the values are read after the switch.
    std::vector<std::pair<int, float>>* seen = nullptr;  // frame, fill bar
    int frame = 0;
    void update() override {
        if (++frame == 1) screen->startSequence("LevelStart", screen->LevelStart());
    }
    void afterUpdate() override {
        float v = screen->Selection_UI.FillBar->value();
        // Frames with an empty bar are left out, so the first entry marks the frame in which the
        // fill began.
        if (v > 0) seen->emplace_back(frame, v);
    }
};

TEST(PlaneSelection, LevelStartWaitsThreeSecondsThenFillsTheBarToTheSwitch) {
    int firstFill[2] = {};
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits);
        SelectionScene scene;
        scene.open();
        scene.sel().LoadingSequence = waits;
        std::vector<std::pair<int, float>> seen;
        auto& probe = scene.world.create("probe").addComponent<LoadProbe>();
        probe.screen = scene.sel();
        probe.seen = &seen;
        Ref<SceneObject> panel = *scene.ui.panel;
        // Steps until the old panel is gone, which means the scene has switched. The limit of 600
        // frames, 10 s, ends the loop if the load never finishes.
        for (int i = 0; i < 600 && panel; ++i) scene.world.step();
        ASSERT_FALSE(panel) << "the run scene never came";
        EXPECT_EQ(scene.world.scene().name(), "GamePlay");
        ASSERT_GE(seen.size(), 3u);
        firstFill[waits] = seen.front().first;
        // The bar follows the load, and stands full from 90 % on, in the switching frame.
        for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
            EXPECT_LT(seen[i].second, 0.9f);
            EXPECT_LT(seen[i].second, seen[i + 1].second);
            EXPECT_EQ(seen[i].first + 1, seen[i + 1].first);
        }
        EXPECT_FLOAT_EQ(seen.back().second, 1.0f);
    }
    // Both runs spend the same frames on starting the load, so the difference leaves just the
    // wait: 180 frames at 60 a second.
    EXPECT_EQ(firstFill[1] - firstFill[0], 180);  // 3 s of frames
}

TEST(PlaneSelection, AMissingCoinLabelNeverTakesTheCoinsForNothing) {
    SelectionScene scene;
    stored::Coins.set(2000);
    scene.open();
    scene.sel().Next();
    scene.run.gm->TotalCoinsCollect = {};
    // The exception comes from updating the label, after the 1500 coins are taken and the plane is
    // marked. The order matters: a throw between those two would cost the player coins without
    // giving the plane.
    EXPECT_THROW(scene.sel().Buy(), MissingSceneReference);
    EXPECT_EQ(stored::Coins.get(), 500);
    EXPECT_EQ(scene.mark("Hornet"), "Unlocked");
}

TEST(PlaneSelection, InitializeGameStartsTheSaveRecordAfreshFromTheFile) {
    SelectionScene scene;
    scene.sel().InitializeGame();
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_TRUE(std::filesystem::exists(scene.world.dataDir() / "SavedGame.json"));
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_TRUE(SaveData::Instance->hashOfSaveData.has_value());
    // Holding the old record keeps it alive, so the comparison below is between two existing
    // objects and cannot be misled by a reused address.
    auto first = SaveData::Instance;
    first->Coins = 7;  // in memory only
    scene.sel().InitializeGame();
    EXPECT_NE(SaveData::Instance, first);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    // The 7 coins never reached the file, so the second load finds the same content and the same
    // hash.
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, first->hashOfSaveData);
}

}  // namespace
}  // namespace contrail
