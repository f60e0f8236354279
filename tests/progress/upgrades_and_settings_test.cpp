// Plane upgrades, the output switches, the scene utilities and the plane content's keys.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <set>
#include <variant>

#include "content/plane_catalog.h"
#include "platform/engine/shared_state.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"
#include "progress/scene_utilities.h"
#include "progress/stored_keys.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// A world with a run scene in it. The world is declared first because the run is built from it,
// and members are destroyed in reverse order, so the world also outlives the run.
struct UpgradeTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    // One step lets the scene's objects wake and start, so each test begins with the store seeded
    // and the upgrades applied.
    void SetUp() override { world.step(); }
    // The live track of plane 0, whose name in the store is "Sparrow". It is a reference, so a
    // test can change prices in place.
    PlayerUpgradeManager::fullSpecs& track(int i) { return run.upgrades->planes[0].specs[i]; }
    Ref<Text> label(int i) {
        // The order must match the tracks in specs: 0 speed, 1 fuel, 2 fever, 3 shield. That lets
        // one index serve both label and track.
        Ref<Text> labels[] = {run.upgrades->speedBtnText, run.upgrades->fuelBtnText,
                              run.upgrades->feverBtnText, run.upgrades->shieldBtnText};
        return labels[i];
    }
    bool interactable(int i) {
        // The button sits on the parent of its price label, so it is reached through the label.
        return label(i)->object().parent()->getComponent<Button>()->interactable;
    }
};

TEST_F(UpgradeTest, AFreshStoreIsSeededFromTheScene) {
    for (int i = 0; i < 4; ++i) {
        const auto& t = track(i);
        EXPECT_EQ(t.upgradedLevel, 0);
        // The scene's value goes under two keys: the current value, which purchases raise, and the
        // default. On a fresh store both are equal.
        EXPECT_FLOAT_EQ(Preferences::getFloat(stored::upgradeValueKey("Sparrow", t.upgradeName)),
                        t.Value);
        EXPECT_FLOAT_EQ(Preferences::getFloat(stored::upgradeDefaultKey("Sparrow", t.upgradeName)),
                        t.Value);
        EXPECT_EQ(label(i)->text, std::to_string(t.Amount[0]));
        EXPECT_TRUE(interactable(i));
        // Every plane's scene values, not only the selected plane's.
        const auto& other = run.upgrades->planes[1].specs[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(
            Preferences::getFloat(stored::upgradeDefaultKey("Hornet", other.upgradeName)),
            other.Value);
    }
    // Applied before the first frame: speeds, a full tank and a full booster bar.
    EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, track(0).Value);
    // Steering speed follows flying speed with a fixed 20 on top, so a speed of 30 steers at 50.
    EXPECT_FLOAT_EQ(run.plane().controller->transformSpeed, track(0).Value + 20);
    EXPECT_FLOAT_EQ(run.logic->fuelSider->value(), track(1).Value);
    EXPECT_FLOAT_EQ(run.logic->boosterSlider->maxValue(), track(2).Value);
    EXPECT_FLOAT_EQ(run.plane().detection->shieldTime, track(3).Value);
}

// A track bought to the top shows its last price, not interactable; the shield's is its fourth.
TEST_F(UpgradeTest, ATrackAtTheTopShowsItsLastPriceTheShieldItsFourth) {
    // The prices all differ, so the label's text shows which entry was picked. At level 3 the
    // speed track has run out of its three prices and falls back to index 2, while the shield has
    // a fourth at index 3.
    track(0).Amount = {11, 12, 13};
    track(3).Amount = {21, 22, 23, 24};
    for (const char* name : {"Speed", "Shield"})
        Preferences::setInt(stored::upgradeLevelKey("Sparrow", name), 3);
    // Reads the levels just stored and redraws labels and buttons, without a purchase or a reload.
    run.upgrades->UpragedeLevelValues();
    EXPECT_EQ(label(0)->text, "13");
    EXPECT_EQ(label(3)->text, "24");
    EXPECT_FALSE(interactable(0));
    EXPECT_FALSE(interactable(3));
    EXPECT_TRUE(interactable(1));
}

// The scene's erase flag empties the whole store as the manager wakes, before it reads anything.
TEST_F(UpgradeTest, TheEraseFlagEmptiesTheStoreBeforeTheManagerReadsIt) {
    // Fills the store with several sorts of entry: fixed keys, a plane's name key, and an upgrade
    // level and value. An erase that covered one sort alone would be noticed.
    stored::Coins.set(700);
    stored::BestScore.set(12);
    Preferences::setString("Hornet", "Unlocked");
    Preferences::setInt(stored::upgradeLevelKey("Sparrow", "Fuel"), 2);
    Preferences::setFloat(stored::upgradeValueKey("Sparrow", "Fuel"), 60);
    const float before = track(1).Value;  // the scene's: the manager woke on a fresh store
    run.upgrades->deletAllPrefs = true;
    // Wakes the manager a second time by hand, now with the flag set. Had it read the store before
    // erasing it, the fuel track would hold level 2 and value 60.
    run.upgrades->wake();
    EXPECT_FALSE(stored::Coins.exists());
    EXPECT_FALSE(stored::BestScore.exists());
    EXPECT_FALSE(Preferences::hasKey("Hornet"));
    EXPECT_EQ(track(1).upgradedLevel, 0) << "read after the erase";
    EXPECT_FLOAT_EQ(track(1).Value, before) << "not the erased 60";
    // The key is there again because the same wake, finding the store empty, seeds it from the
    // scene.
    EXPECT_FLOAT_EQ(Preferences::getFloat(stored::upgradeValueKey("Sparrow", "Fuel")), before);
}

TEST_F(UpgradeTest, PurchasesTable) {
    const int price0 = track(0).Amount[0];
    // One attempt at a purchase and what it should leave behind. The rows run in order on the same
    // track, so each starts from the level the row before it reached.
    struct Step {
        int coins;  // balance before the attempt
        int index;  // track
        int level;  // level after
        bool bought;
        bool interactable;  // button after
    };
    const float base = track(0).Value;
    const int step = track(0).increamentValue;
    const auto& amounts = track(0).Amount;
    // The balance must exceed the price, so each successful row brings the price plus 1 and is
    // left with 1 coin.
    const Step steps[] = {
        {price0, 0, 0, false, true},  // equal to the price is not enough
        {amounts[0] + 1, 0, 1, true, true},  {amounts[1] + 1, 0, 2, true, true},
        {amounts[2] + 1, 0, 3, true, false}, {1000000, 0, 3, false, false},  // already at the top
    };
    int bought = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.coins);
        // Hides the notice left by the row before, so that if it shows below, this attempt raised
        // it.
        run.upgrades->notEnughCash->setActive(false);
        stored::Coins.set(s.coins);
        run.upgrades->PurchaseUpgrade(s.index);
        bought += s.bought;
        EXPECT_EQ(track(0).upgradedLevel, s.level);
        EXPECT_EQ(Preferences::getInt(stored::upgradeLevelKey("Sparrow", "Speed")), s.level);
        // The value grows by a fixed step per level: with a start of 30 and steps of 5, it goes
        // 35, 40, 45.
        EXPECT_FLOAT_EQ(track(0).Value, base + static_cast<float>(step * s.level));
        EXPECT_EQ(interactable(0), s.interactable);
        // The notice is for lack of coins alone. At the top level an attempt with 1000000 coins is
        // refused without it.
        EXPECT_EQ(run.upgrades->notEnughCash->activeSelf(), !s.bought && s.level < 3);
        if (s.bought) {
            // s.level is the level after the purchase, so the price paid is one entry back:
            // reaching level 1 cost amounts[0].
            int price = amounts[s.level - 1];
            EXPECT_EQ(stored::Coins.get(), s.coins - price);
            EXPECT_EQ(run.gm->TotalCoinsCollect->text, std::to_string(s.coins - price));
            // The label moves on to the next price, and at level 3 it stays on index 2, the last
            // one, since amounts[3] need not exist for this track.
            EXPECT_EQ(label(0)->text, std::to_string(amounts[std::min(s.level, 2)]));
            // The bought speed takes effect at once, steering too.
            EXPECT_FLOAT_EQ(run.plane().controller->movingSpeed, track(0).Value);
            EXPECT_FLOAT_EQ(run.plane().controller->transformSpeed, track(0).Value + 20);
        } else {
            EXPECT_EQ(stored::Coins.get(), s.coins);
        }
    }
    EXPECT_EQ(bought, 3);
}

TEST_F(UpgradeTest, AFuelPurchaseRefillsTheLargerTank) {
    // A nearly empty tank makes the refill visible. Raising the maximum alone would leave the fuel
    // at 3.
    run.logic->fuelSider->setValue(3);
    stored::Coins.set(10000);
    run.upgrades->PurchaseUpgrade(1);
    EXPECT_FLOAT_EQ(run.logic->fuelSider->maxValue(), track(1).Value);
    EXPECT_FLOAT_EQ(run.logic->fuelSider->value(), run.logic->fuelSider->maxValue());
}

TEST_F(UpgradeTest, AMissingLabelNeverTakesTheCoinsForNothing) {
    // An empty reference makes the purchase throw when it comes to write the label, part of the
    // way through its work.
    run.upgrades->speedBtnText = {};
    stored::Coins.set(10000);
    EXPECT_THROW(run.upgrades->PurchaseUpgrade(0), MissingSceneReference);  // aborts at the label
    // By the time of the throw the coins are gone, but the new level and value are stored as well.
    // Any change to the order inside PurchaseUpgrade has to keep those writes ahead of the label.
    EXPECT_EQ(stored::Coins.get(), 10000 - track(0).Amount[0]);
    EXPECT_EQ(Preferences::getInt(stored::upgradeLevelKey("Sparrow", "Speed")), 1);
    EXPECT_FLOAT_EQ(Preferences::getFloat(stored::upgradeValueKey("Sparrow", "Speed")),
                    track(0).Value);
}

TEST_F(UpgradeTest, LevelsPersistPerPlaneAcrossAReload) {
    stored::Coins.set(10000);
    run.upgrades->PurchaseUpgrade(3);
    run.gm->Restart();
    world.step();
    // The restart loads the scene anew, so the manager is looked up through Instance rather than
    // through the fixture's pointer to the earlier one.
    EXPECT_EQ(PlayerUpgradeManager::Instance->planes[0].specs[3].upgradedLevel, 1);
    EXPECT_EQ(PlayerUpgradeManager::Instance->planes[1].specs[3].upgradedLevel, 0);
}

// Only what the game cannot use is repaired (a damaged store, a hand edit, an older or newer
// game): a level outside 0..3, a speed faster than the plane can fly. Each is stored repaired,
// with one warning. A value that is not finite counts as never stored, and the scene value is
// seeded. Any other value is read as stored, below the track's start or past its top, and is
// never written back.
TEST(UpgradeStore, LevelsAndValuesOutsideTheTrackAreBroughtBack) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* key;
        // The type held here decides whether the key is written as an int or a float, and the one
        // in read decides which checks apply: levels are ints, values are floats.
        std::variant<int, float> stored;
        std::variant<int, float> read;  // what the store and the track hold after the wake
        int warnings;
    };
    // Sparrow's speed track: 30, steps of 5, three levels (up to 45); its fuel track starts at 40.
    const Case cases[] = {
        {"SparrowSpeedUpgradedLevel", -1, 0, 1},  {"SparrowSpeedUpgradedLevel", INT_MIN, 0, 1},
        {"SparrowSpeedUpgradedLevel", 7, 3, 1},   {"SparrowSpeedUpgradedLevel", 2, 2, 0},
        {"SparrowSpeedValue", inf, 30.0f, 1},     {"SparrowSpeedValue", -inf, 30.0f, 1},
        {"SparrowSpeedValue", 3e38f, 45.0f, 1},   {"SparrowSpeedValue", 165.5f, 45.0f, 1},
        {"SparrowSpeedValue", 165.0f, 165.0f, 0}, {"SparrowSpeedValue", 46.0f, 46.0f, 0},
        {"SparrowSpeedValue", 10.0f, 10.0f, 0},   {"SparrowSpeedValue", 40.0f, 40.0f, 0},
        {"SparrowSpeedValue", -3.0f, 30.0f, 0},  // 0 or less: not stored yet
        {"SparrowFuelValue", 3e38f, 3e38f, 0},   // a tank that never runs dry: usable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.warnings));
        TestWorld world;
        // The store has to be damaged before the run is built, because the manager reads it as it
        // wakes.
        if (auto* i = std::get_if<int>(&c.stored)) Preferences::setInt(c.key, *i);
        if (auto* f = std::get_if<float>(&c.stored)) Preferences::setFloat(c.key, *f);
        RunFixture run(world);
        world.step();
        // The key's name picks the track: keys containing "Fuel" check index 1, and the rest are
        // about speed, index 0.
        const bool fuel = std::string(c.key).find("Fuel") != std::string::npos;
        const auto& track = run.upgrades->planes[0].specs[fuel ? 1 : 0];
        if (auto* i = std::get_if<int>(&c.read)) {
            EXPECT_EQ(Preferences::getInt(c.key), *i);
            EXPECT_EQ(track.upgradedLevel, *i);
        }
        if (auto* f = std::get_if<float>(&c.read)) {
            EXPECT_FLOAT_EQ(Preferences::getFloat(c.key), *f);
            EXPECT_FLOAT_EQ(track.Value, *f);
            // Follows the value past the store and the track to where it takes effect: the size of
            // the tank, or the plane's speed.
            EXPECT_FLOAT_EQ(
                fuel ? run.logic->fuelSider->maxValue() : run.plane().controller->movingSpeed, *f);
        }
        // Later reads (a plane chosen, a run started) find the same value: no more warnings.
        run.gm->SelectedCar();
        run.startRun();
        world.stepSeconds(1);
        EXPECT_GT(run.plane().controller->movingSpeed, 0);
        // The limit holds in flight for every row. The table straddles it: 165 is flown as stored,
        // while 165.5 is brought back to 45, the track's top.
        EXPECT_LE(run.plane().controller->movingSpeed, PlayerUpgradeManager::kFastestSpeed);
        // The quotes around the key make the match exact, and the count covers the whole run, so a
        // repair repeated on a later read would show up here.
        EXPECT_EQ(world.log().count(LogLevel::Warning, std::string("\"") + c.key + "\""),
                  c.warnings);
        EXPECT_EQ(world.errors(), 0);
    }
}

TEST(SoundsSettingTest, SwitchesActOnTheScenesAudioAndCarryAcrossScenes) {
    TestWorld world;
    // Despite their names, these flags are true while the output is on: MusicBtn(false) below
    // makes musicOff false and silences the music.
    EXPECT_TRUE(SoundsSetting::musicOff && SoundsSetting::soundOff && SoundsSetting::vibrationOff);
    RunFixture run(world);
    world.step();
    EXPECT_EQ(Device::vibrationCount(), 1) << "vibration on at start vibrates once";
    run.sounds->MusicBtn(false);
    EXPECT_FALSE(SoundsSetting::musicOff);
    EXPECT_FALSE(run.gm->gamePlay->object().activeSelf());
    run.gm->GameStart();
    // Starting the game must not bring the music back while its switch is off.
    EXPECT_FALSE(run.gm->gamePlay->isPlaying());
    run.sounds->MusicBtn(true);
    EXPECT_TRUE(run.gm->gamePlay->object().activeSelf());
    run.sounds->VibrationBtn(false);
    // Switching vibration off gives no buzz, so the count stays at the one from the start.
    EXPECT_EQ(Device::vibrationCount(), 1);
    run.sounds->SoundBtn(false);
    run.gm->Restart();
    world.step(2);
    // The lines below go through Instance, so the test stops here if the reloaded scene has none.
    ASSERT_TRUE(SoundsSetting::Instance);
    // The sound switch was off before the restart and the new scene's button sounds obey it. Music
    // had been switched back on, and audios[0] stays active.
    EXPECT_FALSE(SoundsSetting::Instance->btnAudios[0]->object().activeSelf());
    EXPECT_TRUE(SoundsSetting::Instance->audios[0]->object().activeSelf());
}

// Every program start begins with the three outputs on, whatever the last run chose; only the
// volumes carry over. A switch value an older build stored is left alone and never read.
TEST(SoundsSettingTest, SwitchesStartOnAtEveryProgramStartAndOnlyTheVolumesAreStored) {
    TestWorld world;
    const IntPref leftByOlderBuild{"MusicOn"};
    {
        // The inner scope ends this run before the second one is built in the same world, as when
        // a program closes and is started again.
        RunFixture run(world);
        world.step();
        run.sounds->MusicBtn(false);
        run.sounds->SoundBtn(false);
        run.sounds->VibrationBtn(false);
        run.sounds->SetMusicVolume(0.25f);
        run.sounds->SetEffectsVolume(2.0f);  // clamped
        world.step();
    }
    leftByOlderBuild.set(0);
    // Plays the part of a new program start: the shared switches go back to their defaults, while
    // the world's store keeps the volumes.
    SharedState::resetAll();
    // Taken after the reset, so the check for one more buzz holds whatever the reset does to the
    // counter.
    int vibrations = Device::vibrationCount();
    RunFixture again(world);
    world.step();
    EXPECT_TRUE(SoundsSetting::musicOff);
    EXPECT_TRUE(SoundsSetting::soundOff);
    EXPECT_TRUE(SoundsSetting::vibrationOff);
    EXPECT_EQ(Device::vibrationCount(), vibrations + 1) << "vibration on: one buzz at start";
    EXPECT_TRUE(again.gm->gamePlay->object().activeSelf());
    EXPECT_TRUE(again.sounds->btnAudios[0]->object().activeSelf());
    EXPECT_FLOAT_EQ(SoundsSetting::musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(SoundsSetting::effectsVolume, 1.0f);
    // The stored volume must reach the audio source itself, not just the setting.
    EXPECT_FLOAT_EQ(again.gm->gamePlay->groupVolume, 0.25f);
    // The default of 1 tells the two outcomes apart: a deleted key would read 1, the untouched one
    // reads 0.
    EXPECT_EQ(leftByOlderBuild.get(1), 0) << "ignored, not deleted";
}

TEST(SoundsSettingTest, StoredValuesOutOfShapeReadAsTheDefaults) {
    TestWorld world;
    // Stored before the scene is built, so the settings meet it on their first read. The value -3
    // lies below the volume range and comes out as 0.
    stored::MusicVolume.set(-3);
    RunFixture run(world);
    world.step();
    EXPECT_FLOAT_EQ(SoundsSetting::musicVolume, 0.0f);
}

TEST(SceneUtilitiesTest, TheLoaderOpensTheConsentSceneUntilConsentIsDealtWith) {
    // -1 stands for a key never stored, since the write below is skipped for it; 0 and 1 are
    // stored as they are.
    for (int result : {-1, 0, 1}) {
        SCOPED_TRACE(result);
        TestWorld world;
        std::string opened;
        for (const char* name : {"GDPR", "MainMenu"})
            world.engine().registry().add(name, name[0] == 'G' ? 5 : 1,
                                          [&opened, name](Scene&) { opened = name; });
        if (result >= 0) stored::result_gdpr.set(result);
        world.add<loading>("loader");
        world.step();
        // Just a stored 1 leads on to the menu. An absent result and a stored 0 both open the
        // consent scene.
        EXPECT_EQ(opened, result == 1 ? "MainMenu" : "GDPR");
    }
}

TEST(SceneUtilitiesTest, FillImageRaisesTheFillOnceAfterASecond) {
    for (float start : {0.5f, 1.0f}) {
        TestWorld world;
        auto& obj = world.create("bar");
        obj.addComponent<Image>().setFillAmount(start);
        obj.addComponent<FillImage>();
        // The component has to start before its second begins to count.
        world.step();  // start
        world.stepSeconds(1.0);
        EXPECT_FLOAT_EQ(obj.getComponent<Image>()->fillAmount(), start == 1 ? 1.0f : 0.75f);
        // Three more seconds must change nothing: a bar that went from 0.5 to 0.75 isn't raised
        // again, and a full one stays at 1.
        world.stepSeconds(3.0);
        EXPECT_FLOAT_EQ(obj.getComponent<Image>()->fillAmount(), start == 1 ? 1.0f : 0.75f);
        EXPECT_EQ(world.log().count(LogLevel::Info, "FillImage Script"), 1);
    }
}

TEST(SceneUtilitiesTest, LoadSceneStartsABackgroundLoadOfIndexTwo) {
    TestWorld world;
    // The scene is registered under index 2 because the loader asks by index; the name serves to
    // recognise it afterwards.
    world.engine().registry().add("LevelSelection", 2, [](Scene& s) { s.create("levels"); });
    world.add<loadScene>("loader");
    // The load runs in the background, so it gets 30 frames to finish rather than one.
    world.step(30);
    EXPECT_EQ(world.scene().name(), "LevelSelection");
}

TEST(PlaneContent, EveryBuiltKeyIsUniqueAndNoFixedKey) {
    auto planes = planeCatalog();
    ASSERT_GE(planes.size(), 2u);
    std::set<std::string> keys(stored::fixedKeys().begin(), stored::fixedKeys().end());
    // The size before any built key goes in. Each insert below also raises the built count, so a
    // key that collides leaves the set smaller than the sum of the two.
    const std::size_t fixed = keys.size();
    std::size_t built = 0;
    for (const auto& plane : planes) {
        // Stops the test before the loop indexes four tracks in a plane that has fewer.
        ASSERT_EQ(plane.specs.size(), 4u);
        const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
        for (int i = 0; i < 4; ++i) {
            const auto& t = plane.specs[i];
            EXPECT_EQ(t.upgradeName, names[i]);
            // The shield needs a fourth price because that is the one it shows at the top level;
            // the other tracks show their third.
            EXPECT_GE(t.Amount.size(), i == 3 ? 4u : 3u);
            EXPECT_LT(t.Amount[0], 1000) << "two runs' distance bonuses buy the first step";
            for (const std::string& k :
                 {stored::upgradeLevelKey(plane.PlaneName, t.upgradeName),
                  stored::upgradeValueKey(plane.PlaneName, t.upgradeName),
                  stored::upgradeDefaultKey(plane.PlaneName, t.upgradeName)}) {
                keys.insert(k);
                ++built;
            }
        }
        keys.insert(stored::planeNameKey(plane.PlaneName));
        ++built;
    }
    // Each plane adds 4 tracks * 3 keys + 1 name = 13, so two planes must enlarge the set by 26.
    EXPECT_EQ(keys.size(), fixed + built);
}

}  // namespace
}  // namespace contrail
