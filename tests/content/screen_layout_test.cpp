// The layout of the real scenes' screens, as a player sees them: the panels that show at the
// same time keep apart, and every button sits inside its panel with room between it and the
// texts around it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "content/gameplay_scene.h"
#include "content/menu_scenes.h"
#include "content/scenes.h"
#include "content/ui_style.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/input.h"
#include "platform/services/replay_file.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

constexpr Rect kCanvas{0, 0, 1280, 720};
// Less room than this between a button and a text reads as the two touching.
constexpr float kClearance = 8;

bool inside(Rect inner, Rect outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Overlapping, or closer than `gap` on both axes.
bool crowds(Rect a, Rect b, float gap) {
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

std::string show(Rect r) {
    return "{" + std::to_string(static_cast<int>(r.x)) + ", " +
           std::to_string(static_cast<int>(r.y)) + ", " +
           std::to_string(static_cast<int>(r.width)) + ", " +
           std::to_string(static_cast<int>(r.height)) + "}";
}

// Active or not: panels are built hidden.
SceneObject* named(const Scene& s, const std::string& name) {
    SceneObject* found = nullptr;
    s.forEachObject([&](SceneObject& o) {
        if (!found && o.name() == name) found = &o;
    });
    return found;
}

// A panel's area: its own image, else its backdrop's, else the whole canvas.
Rect area(const SceneObject& panel) {
    if (auto image = panel.getComponent<Image>()) return image->rect;
    for (SceneObject* child : panel.children())
        if (child->name() == "Backdrop")
            if (auto image = child->getComponent<Image>()) return image->rect;
    return kCanvas;
}

struct Widgets {
    std::vector<const Button*> buttons;
    std::vector<const Text*> texts;  // those that are no button's own
};

// Everything under `o`, hidden or not, but the subtrees named in `skip` (notes that pop up over
// the screen and cover it whole).
void collect(const SceneObject& o, const std::vector<std::string>& skip, bool inButton,
             Widgets& out) {
    for (const std::string& name : skip)
        if (o.name() == name) return;
    auto button = o.getComponent<Button>();
    if (button) out.buttons.push_back(button.get());
    inButton = inButton || button;
    if (auto text = o.getComponent<Text>(); text && !inButton) out.texts.push_back(text.get());
    for (const SceneObject* child : o.children()) collect(*child, skip, inButton, out);
}

struct Screens : ::testing::Test {
    TestWorld world;
    void SetUp() override {
        world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
        registerScenes(world.engine().registry());
    }
    void load(const char* scene) {
        world.engine().loadSceneNow(scene);
        world.step();
    }
};

TEST_F(Screens, EveryButtonSitsInsideItsPanelClearOfTheTextsAroundIt) {
    struct Screen {
        const char* scene;
        const char* panel;
        std::vector<std::string> skip;
    };
    const Screen screens[] = {
        {kConsentScene, "ConsentPanel", {}},
        {kMainMenuScene, "Menu", {}},
        {kMainMenuScene, "PromotionPanel", {}},
        {kMainMenuScene, "SettingsPanel", {}},
        {kGamePlayScene, "HUD", {}},
        {kGamePlayScene, "StartPanel", {}},
        {kGamePlayScene, "PausePanel", {}},
        {kGamePlayScene, "RunOverPanel", {"RevivePanel"}},  // a card of its own, the next row
        {kGamePlayScene, "RevivePanel", {}},
        {kGamePlayScene, "PlaneSelectionPanel", {"NotEnoughCash", "LoadingScreen"}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(std::string(screen.scene) + " / " + screen.panel);
        load(screen.scene);
        SceneObject* panel = named(world.scene(), screen.panel);
        ASSERT_TRUE(panel);
        Rect bounds = area(*panel);
        Widgets w;
        collect(*panel, screen.skip, false, w);
        ASSERT_FALSE(w.buttons.empty());
        for (const Button* b : w.buttons) {
            EXPECT_TRUE(inside(b->rect, bounds))
                << b->object().name() << " " << show(b->rect) << " overhangs " << show(bounds);
            for (const Text* t : w.texts)
                EXPECT_FALSE(crowds(b->rect, t->rect, kClearance))
                    << b->object().name() << " " << show(b->rect) << " touches '" << t->text << "' "
                    << show(t->rect);
        }
    }
}

// The main menu is one column with one step between its rows, WATCH BEST RUN among them while a
// best run is kept, and QUIT in its row while none is.
TEST_F(Screens, TheMainMenuKeepsOneStepBetweenItsRows) {
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "a best run kept" : "none kept");
        Replays::setBestRunKept(kept);
        load(kMainMenuScene);
        world.step();
        std::vector<std::string> rows = {"PlayButton", "SettingsButton", "RateButton",
                                         "WatchBestButton", "QuitButton"};
        if (!kept) rows.erase(rows.begin() + 3);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            SceneObject* above = named(world.scene(), rows[i - 1]);
            SceneObject* below = named(world.scene(), rows[i]);
            ASSERT_TRUE(above && below && below->activeInHierarchy()) << rows[i];
            Rect a = above->getComponent<Button>()->rect, b = below->getComponent<Button>()->rect;
            EXPECT_EQ(b.y - (a.y + a.height), style::gap) << rows[i - 1] << " to " << rows[i];
            // Pairs: SETTINGS and STATS, RATE US and MORE GAMES.
            if (rows[i] != "RateButton" && rows[i] != "SettingsButton") {
                EXPECT_EQ(b.x + b.width / 2, 640) << rows[i] << " centred";
            }
            Rect caption = below->child(0).getComponent<Text>()->rect;
            EXPECT_EQ(caption.y, b.y) << rows[i] << "'s caption goes with it";
        }
    }
}

// The notes at the edge of the screen (a link that did not open, progress that cannot be saved)
// come up over whatever is there: they cover no button of any screen, hidden or not.
TEST_F(Screens, TheNoticesCoverNoButton) {
    for (const char* scene : {kConsentScene, kMainMenuScene, kGamePlayScene}) {
        SCOPED_TRACE(scene);
        load(scene);
        std::vector<const Button*> buttons;
        world.scene().forEachObject([&](SceneObject& o) {
            if (auto b = o.getComponent<Button>()) buttons.push_back(b.get());
        });
        ASSERT_GE(buttons.size(), 3u);
        for (const char* notice : {"LinkNotice", "SaveNotice"}) {
            SceneObject* root = named(world.scene(), notice);
            ASSERT_TRUE(root) << notice;
            SceneObject* box = named(world.scene(), notice);
            for (SceneObject* child : root->children())
                if (child->name() == "Box") box = child;
            auto image = box->getComponent<Image>();
            ASSERT_TRUE(image) << notice;
            for (const Button* b : buttons)
                EXPECT_FALSE(crowds(image->rect, b->rect, 0))
                    << notice << " " << show(image->rect) << " covers " << b->object().name() << " "
                    << show(b->rect);
        }
    }
}

// The HUD stays up under every panel of the run: a panel may cover one of its widgets whole, but
// never cut across it.
TEST_F(Screens, NoPanelCutsAcrossTheHud) {
    load(kGamePlayScene);
    std::vector<std::pair<const SceneObject*, Rect>> hud;  // what shows from the scene's start
    SceneObject* root = named(world.scene(), "HUD");
    ASSERT_TRUE(root);
    world.scene().forEachObject([&](SceneObject& o) {
        if (!o.isDescendantOf(*root) || !o.activeInHierarchy()) return;
        if (auto t = o.getComponent<Text>(); t && !t->text.empty()) hud.emplace_back(&o, t->rect);
        if (auto b = o.getComponent<Button>()) hud.emplace_back(&o, b->rect);
        if (auto sl = o.getComponent<Slider>()) hud.emplace_back(&o, sl->rect);
        if (auto i = o.getComponent<Image>()) hud.emplace_back(&o, i->rect);
    });
    ASSERT_GE(hud.size(), 10u);
    for (const char* name :
         {"StartPanel", "PausePanel", "RunOverPanel", "RevivePanel", "PlaneSelectionPanel"}) {
        SceneObject* panel = named(world.scene(), name);
        ASSERT_TRUE(panel) << name;
        Rect bounds = area(*panel);
        for (const auto& [widget, r] : hud)
            EXPECT_TRUE(!crowds(r, bounds, 0) || inside(r, bounds))
                << name << " " << show(bounds) << " cuts across " << widget->name() << " "
                << show(r);
    }
}

// The end of a run, reached by running out of fuel: one panel at a time, first the revive offer
// (a pause there would bring a second one), then the run-over panel once the offer runs out.
TEST_F(Screens, TheEndOfARunShowsOnePanelAtATime) {
    load(kGamePlayScene);
    Ref<SceneObject> start = named(world.scene(), "StartButton");
    ASSERT_TRUE(start->getComponent<Button>()->click());
    world.stepSeconds(5);
    GameLogic::Instance->fuelSider->setValue(0.01f);
    world.stepSeconds(1.5);
    GameManager& gm = *GameManager::Instance;
    ASSERT_TRUE(gm.revivePanel->activeSelf()) << "the revive offer is up";

    auto panelsUp = [&] {
        std::vector<std::string> up;
        for (const char* name :
             {"StartPanel", "PausePanel", "RunOverPanel", "RevivePanel", "PlaneSelectionPanel"}) {
            SceneObject* panel = named(world.scene(), name);
            EXPECT_TRUE(panel) << name;
            if (panel && panel->activeInHierarchy()) up.push_back(name);
        }
        return up;
    };
    Ref<SceneObject> pause = named(world.scene(), "PauseButton");
    pause->getComponent<Button>()->click();
    world.step();
    // The offer is a card of the run-over panel, beside its own card, never over it.
    EXPECT_EQ(panelsUp(), (std::vector<std::string>{"RunOverPanel", "RevivePanel"}));
    ASSERT_EQ(gm.revivePanel->parent(), gm.restartPanel.get());
    const Rect over = area(*gm.restartPanel), offer = area(*gm.revivePanel);
    EXPECT_TRUE(offer.x >= over.x + over.width || offer.x + offer.width <= over.x ||
                offer.y >= over.y + over.height || offer.y + offer.height <= over.y);
    world.stepSeconds(4.5);
    EXPECT_EQ(panelsUp(), std::vector<std::string>{"RunOverPanel"});
    EXPECT_EQ(world.errors(), 0);
}

// The run's hints name the controls of the device last used, and change as the player picks
// up the other one.
TEST(ControlHints, TheHintsNameTheControlsOfTheDeviceInHand) {
    struct Source : ScriptedInput {
        InputDevice device = InputDevice::KeyboardMouse;
        InputDevice lastDevice() const override { return device; }
    };
    TestWorld world;
    world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
    registerScenes(world.engine().registry());
    auto source = std::make_shared<Source>();
    world.engine().system<InputSystem>()->setSource(source);
    world.engine().loadSceneNow(kGamePlayScene);
    world.step();
    auto texts = [&] {
        std::string all;
        for (const char* name : {"StartPanel", "PausePanel", "FireButton", "BoosterButton"})
            world.scene().forEachObject([&](SceneObject& o) {
                if (!o.isDescendantOf(*named(world.scene(), name))) return;
                if (auto t = o.getComponent<Text>()) all += t->text + "\n";
            });
        return all;
    };
    std::string keys = texts();
    EXPECT_NE(keys.find("arrow keys"), std::string::npos) << keys;
    EXPECT_NE(keys.find("START  (Space)"), std::string::npos) << keys;
    EXPECT_NE(keys.find("RESUME  (Esc)"), std::string::npos) << keys;
    EXPECT_NE(keys.find("(hold P)"), std::string::npos) << keys;
    source->device = InputDevice::Gamepad;
    world.step();
    std::string pad = texts();
    EXPECT_NE(pad.find("left stick"), std::string::npos) << pad;
    EXPECT_NE(pad.find("START  (Y)"), std::string::npos) << pad;
    EXPECT_NE(pad.find("RESUME  (Start)"), std::string::npos) << pad;
    EXPECT_NE(pad.find("FIRE  (hold A)"), std::string::npos) << pad;
    EXPECT_NE(pad.find("BOOST  (X)"), std::string::npos) << pad;
    EXPECT_EQ(pad.find("arrow keys"), std::string::npos) << pad;
    // On a touch screen the buttons name no keys.
    source->device = InputDevice::Touch;
    world.step();
    std::string touch = texts();
    EXPECT_NE(touch.find("drag a finger"), std::string::npos) << touch;
    for (const char* keyName : {"(hold", "(B)", "(Space)", "(Esc)", "arrow keys"})
        EXPECT_EQ(touch.find(keyName), std::string::npos) << keyName << " in\n" << touch;
    source->device = InputDevice::KeyboardMouse;
    world.step();
    EXPECT_EQ(texts(), keys);
}

}  // namespace
}  // namespace contrail
