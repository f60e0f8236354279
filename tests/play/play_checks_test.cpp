// The frame checks themselves: a sound start of a run passes them, and each fault they stand
// for, staged on the real game-play scene, is reported under its own name. The summary's
// figures: each life lost is counted under its cause and each ending has its own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>

#include "app/play_checks.h"
#include "app/play_session.h"
#include "app/play_state.h"
#include "contact/plane_detection.h"
#include "content/gameplay_hud.h"
#include "content/gameplay_scene.h"
#include "content/scenes.h"
#include "platform/engine/time.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layer.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// The real game-play scene, five seconds into a run, checked after every frame.
struct CheckedRun {
    TestWorld world{7};
    PlayReader reader;
    PlayChecker checker;
    // Raised by the scene-loaded handler and copied into the state by check().
    int loads = 0;

    explicit CheckedRun(std::size_t keptDigests = PlayChecker::kKeptDigests)
        : checker{"fixture", 7, keptDigests} {
        sdk::SimulatedOptions ads;
        ads.visible = true;
        world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(ads));
        registerScenes(world.engine().registry());
        world.engine().addSceneLoadedHandler([this](const Scene&) {
            ++loads;
            reader.sceneLoaded();
            checker.sceneLoaded();
        });
        world.engine().loadSceneNow(kGamePlayScene);
        step(30);
        GameManager::Instance->GameStart();
        step(5 * 60);
    }
    void check() {
        PlayState s = reader.read(world.engine());
        s.loads = loads;
        checker.afterFrame(world.engine(), s, {}, world.log().entries());
        world.log().clear();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.step();
            check();
        }
    }
    std::string kinds() const {
        std::string out;
        for (const Violation& v : checker.violations()) out += (out.empty() ? "" : ", ") + v.kind;
        return out;
    }
    SceneObject& plane() { return PlaneController::Instance->object(); }
};

// A fault put into a sound run, and the kind of violation it must bring.
struct StagedFault {
    const char* kind;
    std::function<void(CheckedRun&)> stage;
};

// Each fault, staged on a run of its own that the checks passed until then, is reported under
// its kind, with its player, seed and frame.
void expectEachReported(std::span<const StagedFault> cases) {
    for (const StagedFault& c : cases) {
        SCOPED_TRACE(c.kind);
        CheckedRun run;
        ASSERT_EQ(run.checker.violationCount(), 0) << run.kinds();
        c.stage(run);
        run.check();
        ASSERT_GE(run.checker.violationCount(), 1);
        EXPECT_NE(run.kinds().find(c.kind), std::string::npos) << run.kinds();
        for (const Violation& v : run.checker.violations()) {
            if (v.kind != c.kind) continue;
            EXPECT_NE(v.describe().find("fixture seed 7, frame "), std::string::npos);
        }
    }
}

// The reader counts live enemies and shots and finds the SDK's dialogs from a list it keeps
// between frames: whatever changes which objects those are (made, cloned, renamed, re-tagged,
// moved under a parent, destroyed) is seen in the next read as a full walk would see it.
TEST(PlayReading, CountsFollowEveryChangeOfTheScenesObjects) {
    // A bare world without the game's scene, so the counts come only from the objects made here.
    TestWorld world;
    PlayReader reader;
    Scene& scene = world.scene();
    SceneObject& enemy = world.create("Jet");
    enemy.setTag("Enemy");
    SceneObject& holder = world.create("Shots");
    SceneObject& bullet = world.create("PlayerBullet", &holder);
    SceneObject& other = world.create("Rock");
    SceneObject& plain = world.create("Cloud");
    // The whole expectation is repeated after each change, so a change that upsets one of the
    // other figures is noticed too.
    struct Expect {
        int enemies, projectiles;
        bool consent, ad;
    };
    // Steps the world before reading. The same reader serves all the reads, since it is the list
    // it keeps from earlier frames that is being tested.
    auto read = [&](const char* after, Expect e) {
        world.step();
        PlayState s = reader.read(world.engine());
        EXPECT_EQ(s.enemies, e.enemies) << after;
        EXPECT_EQ(s.projectiles, e.projectiles) << after;
        auto has = [&](const char* name) {
            return std::any_of(s.modals.begin(), s.modals.end(),
                               [&](const ModalPanel& m) { return m.name == name; });
        };
        EXPECT_EQ(has("consent dialog"), e.consent) << after;
        EXPECT_EQ(has("full-screen ad"), e.ad) << after;
    };
    read("the start", {1, 1, false, false});
    // Enemies are counted by tag: the rock keeps its name and still counts.
    other.setTag("Enemy");
    read("a re-tag", {2, 1, false, false});
    scene.clone(bullet, &holder);
    read("a clone", {2, 2, false, false});
    // Shots go by name, so the renamed cloud is a third projectile while the enemies stay at two.
    plain.setName("EnemyBullet");
    read("a rename", {2, 3, false, false});
    SceneObject& consent = world.create("SdkConsent");
    read("a dialog made", {2, 3, true, false});
    // A dialog counts only as a root object; the same object under a parent is not reported.
    consent.setParent(&holder);
    read("the dialog under a parent", {2, 3, false, false});
    consent.setParent(nullptr);
    consent.setName("SdkFullScreen");
    read("the dialog a root again, renamed", {2, 3, false, true});
    // Switching the parent off takes out the bullet and its clone, 3 down to 1. What remains is
    // the renamed cloud, which is not under the holder.
    holder.setActive(false);
    read("the shots' holder off", {2, 1, false, true});
    // The jet goes and the re-tagged rock remains, hence one enemy.
    scene.destroy(enemy);
    read("an enemy destroyed", {1, 1, false, true});
    scene.destroy(consent);
    read("the dialog destroyed", {1, 1, false, false});
}

TEST(PlayChecks, ASoundRunPassesThem) {
    CheckedRun run;
    // Without this, a plane that had not taken off could pass for a sound run.
    ASSERT_TRUE(PlaneController::Instance->startMoving) << "flying";
    EXPECT_EQ(run.checker.violationCount(), 0) << run.kinds();
    EXPECT_EQ(run.checker.digests().size(), 5u) << "one digest a second (330 frames)";
}

// However long a session runs, its digests take bounded room: the list stops at its cap, and the
// session's digest still takes in every second.
TEST(PlayChecks, TheSessionDigestTakesInEverySecondInBoundedRoom) {
    std::vector<std::uint64_t> all;
    std::uint64_t whole = 0;
    {
        CheckedRun run;
        all = run.checker.digests();
        whole = run.checker.sessionDigest();
        EXPECT_EQ(run.checker.digestCount(), 5);
    }
    ASSERT_EQ(all.size(), 5u);
    std::uint64_t folded = 1469598103934665603ull;
    for (std::uint64_t d : all)
        for (int i = 0; i < 8; ++i) folded = (folded ^ ((d >> (8 * i)) & 0xff)) * 1099511628211ull;
    EXPECT_EQ(whole, folded);
    CheckedRun capped(2);
    EXPECT_EQ(capped.checker.digests(), std::vector<std::uint64_t>(all.begin(), all.begin() + 2));
    EXPECT_EQ(capped.checker.digestCount(), 5);
    EXPECT_EQ(capped.checker.sessionDigest(), whole);
}

TEST(PlayChecks, EachStagedFaultIsReportedByName) {
    const StagedFault cases[] = {
        {"flight/hidden", [](CheckedRun& r) { r.plane().child(0).setActive(false); }},
        {"flight/frozen", [](CheckedRun&) { PlaneController::Instance->startMoving = false; }},
        {"flight/still",  // flying, but with no speed left
         [](CheckedRun& r) {
             PlaneController::Instance->movingSpeed = 0;
             r.world.step(40);
         }},
        {"flight/heading",
         [](CheckedRun& r) { r.plane().transform().setRotation(Quat::fromEuler(0, 8, 0)); }},
        {"flight/heading",  // climbing
         [](CheckedRun& r) { r.plane().transform().setRotation(Quat::fromEuler(-10, 0, 0)); }},
        {"flight/limits",
         [](CheckedRun& r) {
             PlaneController::Instance->minPositionLimit = -35;
             PlaneController::Instance->maxpositionLimit = 35;
             Vec3 p = r.plane().transform().position();
             r.plane().transform().setPosition({30, p.y, p.z});
         }},
        {"flight/ground",
         [](CheckedRun& r) {
             Vec3 p = r.plane().transform().position();
             r.plane().transform().setPosition({p.x, p.y, -400});
         }},
        {"warning/no ship",
         [](CheckedRun&) { GameManager::Instance->buzzerImage->object().setActive(true); }},
        {"modal/two",
         [](CheckedRun&) {
             GameManager::Instance->pausePanel->setActive(true);
             GameManager::Instance->restartPanel->setActive(true);
         }},
        {"store/best", [](CheckedRun&) { stored::BestScore.set(stored::BestScore.get() - 1); }},
        {"store/coins", [](CheckedRun&) { stored::Coins.set(-5); }},
        {"store/hud coins",
         [](CheckedRun&) { GameManager::Instance->TotalCoinsCollect->text = "999"; }},
        {"store/hud distance",
         [](CheckedRun&) { GameLogic::Instance->kilometerText->text = "77.00 km"; }},
        {"log/Something broke", [](CheckedRun&) { Log::error("Something broke"); }},
        {"log/Something odd", [](CheckedRun&) { Log::warning("Something odd"); }},
    };
    expectEachReported(cases);
}

// The rules referee: each figure put wrong on the real game-play scene in flight, with nothing
// frozen or hidden, is reported under its rule.
TEST(RulesReferee, EachStagedFaultIsReportedByItsRule) {
    auto lifeIcons = [](CheckedRun& r) -> std::vector<Ref<Image>>& {
        return r.world.scene().findObjectsOfType<LivesShown>().at(0)->icons;
    };
    const StagedFault cases[] = {
        {"rules/speed",  // the zone's speed out of the zone
         [](CheckedRun& r) {
             PlaneController::Instance->movingSpeed = 10;
             r.step(10);
         }},
        {"rules/speed",  // a boost that does not double it
         [](CheckedRun& r) {
             PlaneController::Instance->runwayCollider = true;
             GameLogic::Instance->EnableBooster(true);
             PlaneController::Instance->movingSpeed /= 2;
             r.step(80);
         }},
        {"rules/distance",
         [](CheckedRun& r) {
             auto& bar = *GameLogic::Instance->kilometerSlider;
             bar.setValue(bar.value() + 0.5f);
             r.step();
         }},
        {"rules/distance",  // a quarter rate out of any zone
         [](CheckedRun& r) {
             GameLogic::slowKilometer = true;
             r.step();
         }},
        {"rules/fuel",
         [](CheckedRun& r) {
             auto& fuel = *GameLogic::Instance->fuelSider;
             fuel.setValue(fuel.value() - 3);
             r.step();
         }},
        {"rules/fire", [](CheckedRun&) { PlaneDetection::Instance->fire->setActive(true); }},
        {"rules/wreck", [](CheckedRun& r) { r.plane().child(1).setActive(true); }},
        {"rules/lives",
         [&](CheckedRun& r) {
             for (auto& icon : lifeIcons(r)) icon->color = Color{0.3f, 0.3f, 0.3f, 0.6f};
             r.step(2);
         }},
        {"rules/run end", [](CheckedRun& r) { GameManager::Instance->RevivePanel(1), r.step(); }},
        {"rules/coins",
         [](CheckedRun&) { GameManager::Instance->PayCoins(7, GameManager::CoinsFor::Hits); }},
        {"rules/stored coins", [](CheckedRun&) { stored::Coins.set(stored::Coins.get() + 3); }},
    };
    expectEachReported(cases);
}

// A run played on, with the booster and a pickup, meets every rule.
TEST(RulesReferee, ABoostAndARefuelPassIt) {
    CheckedRun run;
    PlaneController::Instance->runwayCollider = true;
    GameLogic::Instance->EnableBooster(true);
    run.step(4 * 60);
    auto& fuel = *GameLogic::Instance->fuelSider;
    fuel.setValue(std::min(fuel.maxValue(), fuel.value() + fuel.maxValue() / 2));
    run.step(60);
    EXPECT_EQ(run.checker.violationCount(), 0) << run.kinds();
}

TEST(PlayChecks, AFaultThatLastsIsReportedOnceWhereItBegan) {
    CheckedRun run;
    run.plane().child(0).setActive(false);
    // Thirty more checks see the same hidden part of the plane, yet the count has to stay at one.
    run.step(30);
    EXPECT_EQ(run.checker.violationCount(), 1) << run.kinds();
}

TEST(PlayChecks, TheRunOverPanelFreezesTheFiguresAndPlaysItsSoundOnce) {
    struct Case {
        const char* kind;
        std::function<void(CheckedRun&)> stage;
    };
    const Case cases[] = {
        {"run over/distance",
         [](CheckedRun&) {
             auto& bar = *GameLogic::Instance->kilometerSlider;
             bar.setValue(bar.value() + 1);
         }},
        {"run over/km", [](CheckedRun&) { stored::KilometersRecord.set(55); }},
        {"run over/best", [](CheckedRun&) { stored::BestScore.set(stored::BestScore.get() + 3); }},
        {"run over/respawn",
         [](CheckedRun&) {
             PlaneDetection& pd = *PlaneDetection::Instance;
             pd.startSequence("ResetPlayer", pd.ResetPlayer());
         }},
        {"run over/sound", [](CheckedRun&) { GameManager::Instance->gameOverSound->play(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CheckedRun run;
        // The run ends as the game ends it, out of fuel: the plane down, then a second later
        // the revive offer, then, when it runs out, the run-over panel with its sound.
        GameLogic::Instance->fuelSider->setValue(0.01f);
        run.step(62);
        ASSERT_TRUE(GameManager::Instance->revivePanel->activeInHierarchy());
        run.step(5 * 60);
        ASSERT_TRUE(GameManager::Instance->restartPanel->activeInHierarchy());
        ASSERT_EQ(run.checker.violationCount(), 0) << run.kinds();
        c.stage(run);
        run.check();
        // The figure that moves breaks the referee's rule for it as well.
        ASSERT_GE(run.checker.violationCount(), 1);
        EXPECT_EQ(run.checker.violations().front().kind, c.kind) << run.kinds();
    }
}

TEST(PlayChecks, AClickBeneathAModalPanelIsReported) {
    CheckedRun run;
    GameManager::Instance->Pause();
    run.step();
    Scene& scene = run.world.scene();
    // The HUD's pause button, as a click that went through the panel would find it.
    Ref<SceneObject> pauseButton = scene.find("PauseButton");
    ASSERT_TRUE(pauseButton);
    Button* beneath = pauseButton->getComponent<Button>().get();
    ASSERT_NE(beneath, nullptr);
    // The button is passed in directly, because Button::at() might not return one that lies
    // beneath a panel. The last argument tells whether the press ended as a click.
    run.checker.clicked(scene, 1220, 30, beneath, true);
    Button* resume = Button::at(scene, 640, 325);
    ASSERT_NE(resume, nullptr);
    run.checker.clicked(scene, 640, 325, resume, true);    // on the panel: fine
    run.checker.clicked(scene, 1220, 30, beneath, false);  // slid off: no click
    // Of the three calls only the first counts; the click on the panel's own button and the press
    // that slid off add nothing.
    ASSERT_EQ(run.checker.violationCount(), 1) << run.kinds();
    EXPECT_EQ(run.checker.violations()[0].kind, "modal/click beneath the PausePanel");
}

TEST(PlayChecks, AFullScreenAdIsOnTopAndHoldsTheGameStill) {
    CheckedRun run;
    auto& ads = run.world.engine().system<sdk::SimulatedSdks>()->ads();
    ads.makeLoaded(3);
    ads.show(3);
    // Ten frames with the ad showing bring no violation, so the two expected at the end come from
    // the faults staged below.
    run.step(10);
    EXPECT_EQ(run.checker.violationCount(), 0) << run.kinds();

    SceneObject& late = run.world.create("LateLabel");
    late.addComponent<Text>().text = "on top";
    late.addComponent<UiLayer>().order = 1 << 20;  // a layer over the ad's
    // Checked before the world moves on, so the label over the ad is reported first, by itself.
    run.check();
    run.world.engine().setSuspended(false);  // as if the ad let the game run on beneath it
    Time::setTimeScale(1);
    run.step();
    // Compared as a whole text: the two faults in the order staged. The label is still over the ad
    // in the second check but is not reported again.
    EXPECT_EQ(run.kinds(), "ad/order, ad/time");
}

// The summary's figures from consecutive states.
TEST(RunFigures, EachLifeLostCountsUnderItsCauseAndEachEndingHasItsName) {
    struct Case {
        const char* name;
        std::function<void(PlayState&)> change;
        const char* cause;  // counted in crashes, or null
        int lost;
        const char* ended;
    };
    auto crash = [](PlayState& s) {
        s.died = true;
        --s.lives;
    };
    auto end = [](PlayState& s) {
        s.died = true;
        s.endPending = true;
    };
    const Case cases[] = {
        {"hurdle", [&](PlayState& s) { crash(s), s.hurdleCrash = true; }, "hurdle", 1, "time"},
        {"collision", [&](PlayState& s) { crash(s), s.enemyCrash = true; }, "collision", 1, "time"},
        {"enemy fire", [&](PlayState& s) { crash(s), s.hits = 200; }, "enemyFire", 1, "time"},
        {"last life to fire", [&](PlayState& s) { end(s), s.hits = 201; }, "enemyFire", 1,
         "enemyFire"},
        {"last life to a hurdle", [&](PlayState& s) { end(s), s.hurdleCrash = true; }, "hurdle", 1,
         "hurdle"},
        {"giant ship", [&](PlayState& s) { end(s), --s.lives, s.stopped = true; }, "giantShip", 1,
         "giantShip"},
        // Sunk in the step it reached its zone's end: the plane is no longer held at the frame's
        // end, and the run is over all the same.
        {"giant ship sunk as it got through", [&](PlayState& s) { end(s), --s.lives; }, "giantShip",
         1, "giantShip"},
        {"fuel", [&](PlayState& s) { end(s), s.fuel = 0; }, nullptr, 0, "fuel"},
        {"restart", [](PlayState& s) { s.loads++, s.started = false; }, nullptr, 0, "left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSummary summary;
        RunFigures figures(summary);
        PlayState s;
        s.run = true;
        s.lives = 2;
        s.fuel = 10;
        figures.afterFrame(s);
        s.started = true;
        figures.afterFrame(s);
        ASSERT_EQ(summary.runs, 1);
        c.change(s);
        figures.afterFrame(s);
        figures.afterFrame(s);  // a state that lasts counts once
        EXPECT_EQ(summary.livesLost, c.lost);
        for (const char* cause : kLossCauses)
            EXPECT_EQ(summary.crashes[cause], c.cause && std::string(cause) == c.cause ? 1 : 0)
                << cause;
        EXPECT_EQ(summary.ended, c.ended);
    }
}

}  // namespace
}  // namespace contrail
