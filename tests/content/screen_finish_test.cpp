// What the screens show a player beyond their working parts: the levels of the upgrades, one
// name for each upgrade on every screen, and the like.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact/gaint_ship_controller.h"
#include "contact/plane_detection.h"
#include "content/flight_feel.h"
#include "content/gameplay_scene.h"
#include "content/menu_scenes.h"
#include "content/scenes.h"
#include "content/upgrade_shop.h"
#include "platform/physics/collider.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/audio_source.h"
#include "platform/services/camera.h"
#include "platform/services/device.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/trail.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progress/player_upgrade_manager.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "support/test_world.h"
#include "weapons/enemy_bullet_pooling.h"
#include "weapons/muzzle_flash.h"
#include "weapons/player_bullet_script.h"

namespace contrail {
namespace {

using test::TestWorld;

struct Finish : ::testing::Test {
    TestWorld world;
    void SetUp() override {
        world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
        registerScenes(world.engine().registry());
    }
    void load(const char* scene) {
        world.engine().loadSceneNow(scene);
        world.step();
    }
    SceneObject* named(const std::string& name, const std::string& parent = "") {
        SceneObject* found = nullptr;
        world.scene().forEachObject([&](SceneObject& o) {
            if (!found && o.name() == name &&
                (parent.empty() || (o.parent() && o.parent()->name() == parent)))
                found = &o;
        });
        return found;
    }
    // Every text of the scene, shown or not, that a player could read.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        world.scene().forEachObject([&](SceneObject& o) {
            if (auto t = o.getComponent<Text>()) out.push_back(t->text);
        });
        return out;
    }
};

// Each upgrade button shows its level as lit pips and its price by a coin; at the last level
// the price gives way to MAX.
TEST_F(Finish, UpgradeButtonsShowTheirLevelAndMaxAtTheTop) {
    stored::Coins.set(100000);
    load(kGamePlayScene);
    SceneObject* booster = named("Fever", "UpgradeButtons");
    ASSERT_TRUE(booster);
    auto pipsLit = [&] {
        int lit = 0;
        for (SceneObject* c : booster->children())
            if (c->name() == "Pip" && c->getComponent<Image>()->color.r > 0.5f) ++lit;
        return lit;
    };
    auto shows = [&](const char* name) {
        for (SceneObject* c : booster->children())
            if (c->name() == name) return c->activeInHierarchy();
        return false;
    };
    Ref<Text> price = booster->child(0).getComponent<Text>();
    EXPECT_EQ(pipsLit(), 0);
    EXPECT_TRUE(shows("CoinIcon"));
    EXPECT_FALSE(shows("Max"));
    for (int level = 1; level <= 3; ++level) {
        ASSERT_TRUE(booster->getComponent<Button>()->click());
        world.step();
        EXPECT_EQ(pipsLit(), level);
    }
    EXPECT_TRUE(shows("Max"));
    EXPECT_FALSE(shows("CoinIcon"));
    EXPECT_FALSE(price->enabled()) << "the price gives way to MAX";
    EXPECT_FALSE(booster->getComponent<Button>()->interactable);
    EXPECT_EQ(world.errors(), 0);
}

// The upgrade the stored keys call "Fever" reads "Booster" on every screen of the run.
TEST_F(Finish, TheBoosterHasOneNameOnEveryScreen) {
    load(kGamePlayScene);
    int booster = 0;
    for (const std::string& t : texts()) {
        EXPECT_EQ(t.find("Fever"), std::string::npos) << t;
        EXPECT_EQ(t.find("FEVER"), std::string::npos) << t;
        if (t == "Booster") ++booster;
    }
    EXPECT_GE(booster, 2) << "the start screen's shop and the plane screen's stats";
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// The volumes say their step ("7/10") as they change, and the vibration switch says why nothing
// is felt while no gamepad that rumbles is connected.
TEST_F(Finish, TheSettingsShowTheVolumesStepAndWhyVibrationIsNotFelt) {
    load(kMainMenuScene);
    SceneObject* open = named("SettingsButton", "Menu");
    ASSERT_TRUE(open);
    open->getComponent<Button>()->click();
    world.step();
    auto value = [&](int row) {
        int seen = 0;
        std::string out;
        for (SceneObject* c : named("SettingsPanel")->children())
            if (c->name() == "Value" && seen++ == row) out = c->getComponent<Text>()->text;
        return out;
    };
    EXPECT_EQ(value(0), "10/10") << "music at full";
    for (int i = 0; i < 3; ++i) {
        named("MusicVolumeDown", "SettingsPanel")->getComponent<Button>()->click();
        world.step();
    }
    EXPECT_EQ(value(0), "7/10");
    EXPECT_EQ(value(1), "10/10") << "effects untouched";
    for (int i = 0; i < 12; ++i) {
        named("EffectsVolumeDown", "SettingsPanel")->getComponent<Button>()->click();
        world.step();
    }
    EXPECT_EQ(value(1), "0/10") << "silent, and no lower";

    SceneObject* hint = named("VibrationHint", "SettingsPanel");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->activeInHierarchy()) << "no gamepad here";
    named("BackButton", "SettingsPanel")->getComponent<Button>()->click();
    world.step();
    Device::pretendCanVibrate(true);
    open->getComponent<Button>()->click();
    world.step();
    EXPECT_FALSE(hint->activeInHierarchy()) << "a pad that rumbles: nothing to explain";
    EXPECT_EQ(world.errors(), 0);
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// Behind the splash card and the main menu the game's own world is drawn: the camera looks at a
// plane over ground that keeps passing beneath it.
TEST_F(Finish, TheSplashAndTheMenuFlyThePlaneOverTheGreen) {
    for (const char* scene : {kSplashScene, kMainMenuScene}) {
        SCOPED_TRACE(scene);
        load(scene);
        Ref<Camera> camera = Camera::main(world.scene());
        ASSERT_TRUE(camera);
        SceneObject* plane = named("Plane", "Flyover");
        SceneObject* ground = named("Ground", "Flyover");
        ASSERT_TRUE(plane && ground);
        EXPECT_TRUE(plane->getComponent<MeshRenderer>());
        // The plane is in front of the camera.
        Vec3 toPlane = plane->transform().position() - camera->object().transform().position();
        EXPECT_GT(dot(toPlane, camera->object().transform().forward()), 5);
        float before = ground->transform().position().z;
        world.stepSeconds(0.5);
        EXPECT_LT(ground->transform().position().z, before) << "the ground passes";
    }
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

bool within(Rect in, Rect out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
}
bool overlap(Rect a, Rect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The ad service's form follows the game's consent panel as one flow: in its place and at its
// size, a title and a short text over two answers, each inside the form and clear of the texts.
TEST(ConsentFlow, TheServicesFormStandsWhereTheGamesPanelStood) {
    TestWorld world;
    sdk::SimulatedOptions o;
    o.visible = true;
    world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    registerScenes(world.engine().registry());
    world.engine().loadSceneNow(kConsentScene);
    world.step();
    Ref<SceneObject> panel = world.scene().find("ConsentPanel");
    ASSERT_TRUE(panel);
    Rect games;
    for (SceneObject* c : panel->children())
        if (c->name() == "Backdrop") games = c->getComponent<Image>()->rect;
    Ref<SceneObject> yes = world.scene().find("YesButton");
    ASSERT_TRUE(yes && yes->getComponent<Button>()->click());
    world.stepSeconds(0.2);
    Ref<SceneObject> form = world.scene().find("SdkConsent");
    ASSERT_TRUE(form);
    Rect card = form->child(0).getComponent<Image>()->rect;
    EXPECT_EQ(card.x, games.x);
    EXPECT_EQ(card.y, games.y);
    EXPECT_EQ(card.width, games.width);
    EXPECT_EQ(card.height, games.height);
    std::vector<const Text*> texts;
    std::vector<const Button*> answers;
    for (SceneObject* c : form->children()) {
        if (auto t = c->getComponent<Text>()) texts.push_back(t.get());
        if (auto b = c->getComponent<Button>()) answers.push_back(b.get());
    }
    ASSERT_GE(texts.size(), 2u) << "a title and a text";
    ASSERT_EQ(answers.size(), 2u);
    for (const Button* b : answers) {
        EXPECT_TRUE(within(b->rect, card)) << b->object().name();
        for (const Text* t : texts) {
            EXPECT_TRUE(within(t->rect, card)) << t->text;
            EXPECT_FALSE(overlap(b->rect, t->rect)) << b->object().name() << " / " << t->text;
        }
    }
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// While a giant ship's zone is on, the HUD shows the hits it has left of its 50, and a blinking
// sign once it is a few seconds from its zone's end; both go with the zone.
TEST_F(Finish, TheGiantShipShowsItsHealthAndWhenItIsGettingAway) {
    load(kGamePlayScene);
    Ref<SceneObject> ship = named("GiantShip", "GiantShipGroup");
    ASSERT_TRUE(ship);
    SceneObject* shown = named("Shown", "ShipHealth");
    ASSERT_TRUE(shown);
    world.step();
    EXPECT_FALSE(shown->activeInHierarchy()) << "no ship, no bar";

    ship->parent()->setActive(true);
    auto controller = ship->getComponent<GaintShipController>();
    controller->setEnabled(true);
    PlaneDetection::Instance->gaintShip = true;
    controller->hits = 12;
    world.step();
    ASSERT_TRUE(shown->activeInHierarchy());
    EXPECT_EQ(named("HitsLeft", "Shown")->getComponent<Text>()->text, "38 / 50");
    EXPECT_EQ(named("HealthBar", "Shown")->getComponent<Slider>()->value(), 38);

    SceneObject* escaping = named("Escaping", "Shown");
    int lit = 0;
    for (int i = 0; i < 30; ++i) {
        world.step();
        lit += escaping->activeSelf();
    }
    EXPECT_EQ(lit, 0) << "far from its zone's end";
    SceneObject* end = nullptr;
    for (SceneObject* c : ship->parent()->children())
        if (c->hasTag("ShipAreaEnd")) end = c;
    ASSERT_TRUE(end);
    Vec3 p = ship->transform().position();
    p.z = end->transform().position().z - 8 - controller->speed * 3;  // three seconds off
    ship->transform().setPosition(p);
    for (int i = 0; i < 30; ++i) {
        world.step();
        lit += escaping->activeSelf();
    }
    EXPECT_GT(lit, 5) << "about to reach it: the sign blinks";
    EXPECT_LT(lit, 30);

    PlaneDetection::Instance->gaintShip = false;
    world.step();
    EXPECT_FALSE(shown->activeInHierarchy()) << "out of the zone";
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// The end of a run: the revive offer counts its seconds down in large; the run-over panel
// celebrates a new best (a banner and its fanfare) but not a poorer run, and says where the
// run's coins came from.
TEST_F(Finish, TheEndOfARunCountsDownAndCelebratesANewBest) {
    for (float bestBefore : {0.0f, 1000.0f}) {
        SCOPED_TRACE(bestBefore);
        stored::BestScore.set(bestBefore);
        load(kGamePlayScene);
        ASSERT_TRUE(named("StartButton")->getComponent<Button>()->click());
        world.stepSeconds(5);
        GameManager& gm = *GameManager::Instance;
        gm.PayCoins(5, GameManager::CoinsFor::Pickups);
        gm.PayCoins(1, GameManager::CoinsFor::Hits);
        gm.PayCoins(1, GameManager::CoinsFor::Hits);
        GameLogic::Instance->fuelSider->setValue(0.01f);
        world.stepSeconds(1.5);
        ASSERT_TRUE(gm.revivePanel->activeSelf());
        Text& seconds = *named("Seconds", "ReviveCountdown")->getComponent<Text>();
        std::vector<std::string> counted{seconds.text};
        for (int i = 0; i < 5 * 60 && gm.revivePanel->activeSelf(); ++i) {
            world.step();
            if (gm.revivePanel->activeSelf() && seconds.text != counted.back())
                counted.push_back(seconds.text);
        }
        EXPECT_EQ(counted.back(), "1");
        EXPECT_GE(counted.size(), 3u) << "the seconds count down";
        ASSERT_TRUE(gm.restartPanel->activeSelf());
        world.step();
        SceneObject* banner = named("NewBest", "RunOverExtras");
        AudioSource& fanfare = *named("RunOverExtras")->getComponent<AudioSource>();
        EXPECT_EQ(banner->activeSelf(), bestBefore == 0);
        EXPECT_EQ(fanfare.playCount(), bestBefore == 0 ? 1 : 0);
        EXPECT_EQ(named("Breakdown", "RunOverExtras")->getComponent<Text>()->text,
                  "Distance 0   Hits 2   Ships 0   Pickups 5");
        world.stepSeconds(2);
        EXPECT_EQ(fanfare.playCount(), bestBefore == 0 ? 1 : 0) << "once";
    }
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// In flight: streaks rush past the camera and the view widens while boosting (neither under
// reduced motion); the contrails end in the air between the plane and the camera.
TEST_F(Finish, FlightFeelsFastAndTheContrailsStayBehindThePlane) {
    for (int reduced : {0, 1}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        stored::ReducedMotion.set(reduced);
        load(kGamePlayScene);
        ASSERT_TRUE(named("StartButton")->getComponent<Button>()->click());
        world.stepSeconds(7);
        Ref<Camera> camera = Camera::main(world.scene());
        ASSERT_TRUE(camera);
        auto* feel = camera->object().getComponent<FlightFeel>().get();
        ASSERT_TRUE(feel && feel->flying());
        auto streaksShown = [&] {
            int n = 0;
            for (const auto& s : feel->streaks) n += s->enabled();
            return n;
        };
        EXPECT_EQ(streaksShown() > 0, reduced == 0);
        EXPECT_FLOAT_EQ(camera->fieldOfView, 60);

        // The contrails: every point of them lies ahead of the camera.
        const float cameraZ = camera->object().transform().position().z;
        int points = 0;
        world.scene().forEachObject([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            auto t = o.getComponent<Trail>();
            if (!t) return;
            for (int i = 0; i < t->pointCount(); ++i, ++points) {
                EXPECT_GT(t->point(i).at.z, cameraZ + 4) << o.name();
            }
        });
        EXPECT_GT(points, 0);

        GameLogic::booster = true;
        const int cruising = streaksShown();
        world.stepSeconds(1);
        if (reduced) {
            EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
            EXPECT_EQ(streaksShown(), 0);
        } else {
            EXPECT_GT(camera->fieldOfView, 68) << "wider while boosting";
            EXPECT_GT(streaksShown(), cruising) << "more streaks";
        }
        GameLogic::booster = false;
    }
}

// A shot that strikes an enemy flashes its model bright for a moment; an enemy's gun flashes at
// each of its shots.
TEST_F(Finish, AnEnemyStruckFlashesAndItsGunFlashesWhenItFires) {
    load(kGamePlayScene);
    ASSERT_TRUE(named("StartButton")->getComponent<Button>()->click());
    world.stepSeconds(5);
    SceneObject* enemy = nullptr;
    world.scene().forEachObject([&](SceneObject& o) {
        if (!enemy && o.hasTag("Enemy") && o.getComponent<HitFlash>()) enemy = &o;
    });
    ASSERT_TRUE(enemy);
    Collider* shot = nullptr;
    world.scene().forEachObject([&](SceneObject& o) {
        if (!shot && o.getComponent<PlayerBulletScript>()) shot = o.getComponent<Collider>().get();
    });
    ASSERT_TRUE(shot);
    MeshRenderer& part = *enemy->child(0).getComponent<MeshRenderer>();
    EXPECT_EQ(part.material.r, 1);
    enemy->getComponent<HitFlash>()->onOverlapBegin(*shot);
    EXPECT_GT(part.material.r, 1) << "bright";
    world.stepSeconds(0.2);
    EXPECT_EQ(part.material.r, 1) << "and back";

    SceneObject& gun = enemy->child(1).child(0);
    auto pool = gun.getComponent<EnemyBulletPooling>();
    auto flash = gun.getComponent<MuzzleFlash>();
    ASSERT_TRUE(pool && flash);
    world.step();
    EXPECT_FALSE(flash->flash->enabled());
    pool->Fire();
    world.step();
    EXPECT_TRUE(flash->flash->enabled()) << "the shot's flash";
    pool->CancleFire();
    world.stepSeconds(0.3);
    EXPECT_FALSE(flash->flash->enabled());
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// The plane screen puts each track's value beside its bar, the upgraded one beside the base, and
// MAX by a track at its last level.
TEST_F(Finish, ThePlaneScreenShowsUpgradedValuesAndMax) {
    IntPref{stored::upgradeLevelKey("Sparrow", "Speed")}.set(1);
    IntPref{stored::upgradeLevelKey("Sparrow", "Fuel")}.set(3);
    load(kGamePlayScene);
    ASSERT_TRUE(named("PlanesButton", "StartPanel")->getComponent<Button>()->click());
    world.step(2);
    SceneObject* stats = named("PlaneStats");
    ASSERT_TRUE(stats && stats->activeInHierarchy());
    std::vector<std::string> values, maxed;
    for (SceneObject* c : stats->children()) {
        if (c->name() == "Value") values.push_back(c->getComponent<Text>()->text);
        if (c->name() == "Max") maxed.push_back(c->activeSelf() ? "MAX" : "");
    }
    EXPECT_EQ(values, (std::vector<std::string>{"30 \u2192 35", "40 \u2192 70", "10", "5"}));
    EXPECT_EQ(maxed, (std::vector<std::string>{"", "MAX", "", ""}));
}

}  // namespace
}  // namespace contrail
